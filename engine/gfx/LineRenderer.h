#pragma once
// Draws a polyline of constant width and colour: a drag trail, a path, a rope.
#include "engine/core/Component.h"
#include "engine/gfx/Renderer.h"

#include <vector>

namespace engine
{

class LineRenderer : public Component, public Drawable
{
  public:
    /// Points in the object's local space, or world space when `useWorldSpace`.
    std::vector<Vec2> points;
    bool useWorldSpace = false;
    float width = 12.f; ///< canvas units
    Color color = Color::White();
    bool loop = false; ///< joins the last point back to the first

    void SetPositions(std::vector<Vec2> p) { points = std::move(p); }
    int positionCount() const { return int(points.size()); }

    void OnEnable() override { RegisterDrawable(); }
    void OnDisable() override { UnregisterDrawable(); }
    void Draw(Renderer& renderer) override;
};

} // namespace engine
