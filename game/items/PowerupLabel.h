#pragma once
// PowerupLabel: the white badge with the lane's letter that sits on a powerup, so
// the player sees which word would walk through it.
#include "engine/core/Component.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/TextLayout.h"

namespace lexiclaw
{

class PowerupLabel : public engine::Component, public engine::Drawable
{
  public:
    engine::Vec2 offset{34.f, -34.f};
    float size = 46.f;

    void OnEnable() override;
    void OnDisable() override { UnregisterDrawable(); }
    void Draw(engine::Renderer& renderer) override;

  private:
    engine::TextLayout m_text;
};

} // namespace lexiclaw
