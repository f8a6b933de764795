#pragma once
#include "engine/physics/Collider2D.h"

namespace engine
{

/// An axis-aligned box in the object's local space; it turns with the object.
class BoxCollider2D : public Collider2D
{
  public:
    BoxCollider2D() = default;
    explicit BoxCollider2D(Vec2 s) : size(s) {}

    /// Full width and height in canvas units.
    Vec2 size{100.f, 100.f};

  protected:
    ColliderShape LocalShape() const override
    {
        ColliderShape s;
        s.kind = ColliderShape::Kind::Box;
        s.center = offset;
        s.halfSize = size * 0.5f;
        return s;
    }
};

} // namespace engine
