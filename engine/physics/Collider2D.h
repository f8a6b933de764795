#pragma once
// Colliders: the shapes a game object occupies in the 2D physics world. A collider
// belongs to the nearest enabled Rigidbody2D on its object or on a parent (so a
// crowd's trigger may sit on a child object); without one it gets a static body of
// its own. Sizes and offsets are in canvas units, before the object's scale.
//
// The public fields may be changed at any time; the physics world picks the
// change up before its next step (or its next query) without treating it as a
// new contact.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

class b2Body;
class b2Fixture;

namespace engine
{

class Physics2D;
class Rigidbody2D;

/// The shape a collider asks for, relative to the body that carries it, in canvas
/// units and degrees.
struct ColliderShape
{
    enum class Kind
    {
        Circle,
        Box
    };
    Kind kind = Kind::Circle;
    Vec2 center{};
    float radius = 0.f; ///< circles
    Vec2 halfSize{};    ///< boxes
    float angle = 0.f;  ///< boxes
    bool operator==(const ColliderShape&) const = default;
};

class Collider2D : public Component
{
  public:
    ~Collider2D() override;

    /// A trigger reports contacts (OnTriggerEnter2D) and never pushes anything.
    bool isTrigger = false;
    /// Centre of the shape in the object's local space.
    Vec2 offset{};

    /// The body this collider moves with, or nullptr for a static collider.
    Rigidbody2D* attachedRigidbody() const { return m_rigidbody; }
    /// True while the collider is part of the physics world (active and enabled).
    bool isInWorld() const { return m_fixture != nullptr; }

    void OnEnable() override;
    void OnDisable() override;

  protected:
    /// The shape in the object's local space (before scale), as the subclass sees it.
    virtual ColliderShape LocalShape() const = 0;

  private:
    friend class Physics2D;
    friend class Rigidbody2D;
    Physics2D* m_physics = nullptr;
    Rigidbody2D* m_rigidbody = nullptr;
    b2Body* m_ownBody = nullptr; ///< a static body of its own, when no rigidbody carries it
    b2Fixture* m_fixture = nullptr;
    ColliderShape m_builtShape{};
    size_t m_index = 0; ///< place in the world's collider list
};

} // namespace engine
