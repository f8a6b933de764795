#pragma once
#include "engine/physics/Collider2D.h"

namespace engine
{

/// A circle; the radius grows with the larger of the object's x and y scale.
class CircleCollider2D : public Collider2D
{
  public:
    CircleCollider2D() = default;
    explicit CircleCollider2D(float r) : radius(r) {}

    /// Canvas units.
    float radius = 50.f;

  protected:
    ColliderShape LocalShape() const override
    {
        ColliderShape s;
        s.kind = ColliderShape::Kind::Circle;
        s.center = offset;
        s.radius = radius;
        return s;
    }
};

} // namespace engine
