#pragma once
// Makes a board object (a world-space object, not UI) reachable by the pointer: a
// circle or box around the object's world position. Its pointer handlers (the
// interfaces of PointerEvents.h, on this object or above it) get the events when no
// UI element is under the pointer.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine::ui
{

class PickShape : public Component
{
  public:
    enum class Shape
    {
        Circle,
        Box,
    };
    Shape shape = Shape::Circle;
    float radius = 50.f;     ///< circle, world units
    Vec2 size{100.f, 100.f}; ///< box, world units (scaled by the object's scale)
    Vec2 offset;             ///< from the object's position
    /// Higher wins where shapes overlap; equal: the later created.
    int order = 0;

    void Awake() override;
    bool Contains(Vec2 worldPoint) const;
};

} // namespace engine::ui
