#pragma once
// A body that moves its object in the 2D physics world and carries the colliders
// on its object and on its children.
//
//  - Dynamic: moved by Box2D (velocity, gravity, pushes); its position and rotation
//    are written back to the Transform after each physics step.
//  - Kinematic: moved by us (velocity, MovePosition, MoveTowards) or by game code
//    and tweens through the Transform; nothing pushes it.
//  - Static: does not move on its own; it follows its Transform if game code moves it.
//
// Positions are canvas units, velocities canvas units per second.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <vector>

class b2Body;

namespace engine
{

class Collider2D;
class Physics2D;

enum class RigidbodyType2D
{
    Dynamic,
    Kinematic,
    Static
};

class Rigidbody2D : public Component
{
  public:
    explicit Rigidbody2D(RigidbodyType2D type = RigidbodyType2D::Dynamic) : m_type(type) {}
    ~Rigidbody2D() override;

    RigidbodyType2D bodyType() const { return m_type; }
    void SetBodyType(RigidbodyType2D type);

    /// Canvas units per second. A static body ignores it.
    Vec2 velocity() const;
    void SetVelocity(Vec2 v);
    /// Multiplies the world's gravity for a dynamic body.
    float gravityScale() const { return m_gravityScale; }
    void SetGravityScale(float scale);
    /// Keeps a dynamic body from turning when pushed.
    bool freezeRotation() const { return m_freezeRotation; }
    void SetFreezeRotation(bool freeze);

    /// World position of the body (its object's position).
    Vec2 position() const;

    /// Puts the body at `target` (world, canvas units) in the next physics step;
    /// contacts on the way there are found in that step.
    void MovePosition(Vec2 target);
    /// Moves the body toward `target` by `speed` canvas units per second of
    /// physics time, every physics step until it arrives (or StopMoving).
    void MoveTowards(Vec2 target, float speed);
    void StopMoving();
    bool isMovingTowards() const { return m_towardsActive; }

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class Physics2D;
    friend class Collider2D;
    RigidbodyType2D m_type;
    Vec2 m_velocity{};
    float m_gravityScale = 1.f;
    bool m_freezeRotation = false;
    bool m_hasMoveTarget = false;
    Vec2 m_moveTarget{};
    bool m_towardsActive = false;
    Vec2 m_towardsTarget{};
    float m_towardsSpeed = 0.f;

    Physics2D* m_physics = nullptr;
    b2Body* m_body = nullptr;
    std::vector<Collider2D*> m_colliders; ///< attached colliders, in attach order
    Vec2 m_syncedPosition{};              ///< where the body was last put / read back
    float m_syncedRotation = 0.f;
    size_t m_index = 0; ///< place in the world's body list
};

} // namespace engine
