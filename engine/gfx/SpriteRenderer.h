#pragma once
// Draws one sprite at its object's transform: world position (through the
// renderer's camera), rotation and scale. `size` is the sprite's size at scale 1,
// canvas units.
#include "engine/core/Component.h"
#include "engine/gfx/Renderer.h"

#include <string>

namespace engine
{

class SpriteRenderer : public Component, public Drawable
{
  public:
    SpriteRenderer() = default;
    explicit SpriteRenderer(std::string spriteName, Vec2 spriteSize = {100.f, 100.f})
        : sprite(std::move(spriteName)), size(spriteSize)
    {
    }

    std::string sprite; ///< art name under data/art/, without ".svg"
    Vec2 size{100.f, 100.f};
    Color color = Color::White();
    bool flipX = false;
    bool flipY = false;
    FillSpec fill;
    /// False: `transform().position()` is a canvas point and the camera is ignored.
    bool worldSpace = true;

    void OnEnable() override { RegisterDrawable(); }
    void OnDisable() override { UnregisterDrawable(); }
    void Draw(Renderer& renderer) override;
};

} // namespace engine
