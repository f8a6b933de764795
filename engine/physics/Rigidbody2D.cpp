/*
 * Keeps a body's settings and movement requests and hands them to the physics world it is
 * registered with. Enabling the component registers it; disabling or destroying it takes it out
 * again, and setters called in between just store their values. While a dynamic body has a Box2D
 * body, its velocity is read from there; otherwise m_velocity is the source. Move requests are
 * only recorded here, for a later physics step.
 */
#include "engine/physics/Rigidbody2D.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics2D.h"

#include <box2d/box2d.h>

namespace engine
{

Rigidbody2D::~Rigidbody2D()
{
    if (m_physics) m_physics->RemoveRigidbody(*this);
}

void Rigidbody2D::OnEnable()
{
    Engine* engine = Engine::Current();
    if (!engine)
    {
        Log::Error("[Rigidbody2D.OnEnable] no engine is running; the body stays out of the physics world");
        return;
    }
    Physics2D::Get(*engine).AddRigidbody(*this);
}

void Rigidbody2D::OnDisable()
{
    if (m_physics) m_physics->RemoveRigidbody(*this);
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type)
{
    if (type == m_type) return;
    // Read before m_type changes: velocity() picks its source by type, and for a dynamic body
    // m_velocity may lag behind what Box2D has made of it.
    Vec2 v = velocity();
    m_type = type;
    m_velocity = type == RigidbodyType2D::Static ? Vec2{} : v;
    if (m_physics) m_physics->UpdateBodySettings(*this);
    // Box2D moves a dynamic body itself, so it must know the velocity we drove.
    if (m_body && type == RigidbodyType2D::Dynamic) SetVelocity(m_velocity);
}

Vec2 Rigidbody2D::velocity() const
{
    if (m_type == RigidbodyType2D::Dynamic && m_body)
    {
        b2Vec2 v = m_body->GetLinearVelocity();
        return {v.x * Physics2D::kUnitsPerMeter, v.y * Physics2D::kUnitsPerMeter};
    }
    return m_type == RigidbodyType2D::Static ? Vec2{} : m_velocity;
}

void Rigidbody2D::SetVelocity(Vec2 v)
{
    if (m_type == RigidbodyType2D::Static) return;
    // Stored for a dynamic body too, so that a velocity set before the Box2D body exists can still
    // be read back.
    m_velocity = v;
    if (m_type == RigidbodyType2D::Dynamic && m_body)
        m_body->SetLinearVelocity({v.x / Physics2D::kUnitsPerMeter, v.y / Physics2D::kUnitsPerMeter});
}

void Rigidbody2D::SetGravityScale(float scale)
{
    m_gravityScale = scale;
    if (m_physics) m_physics->UpdateBodySettings(*this);
}

void Rigidbody2D::SetFreezeRotation(bool freeze)
{
    m_freezeRotation = freeze;
    if (m_physics) m_physics->UpdateBodySettings(*this);
}

Vec2 Rigidbody2D::position() const
{
    return transform().position();
}

void Rigidbody2D::MovePosition(Vec2 target)
{
    m_hasMoveTarget = true;
    m_moveTarget = target;
}

void Rigidbody2D::MoveTowards(Vec2 target, float speed)
{
    m_towardsActive = true;
    m_towardsTarget = target;
    // A negative speed counts as 0, so the body cannot run away from its target.
    m_towardsSpeed = speed < 0.f ? 0.f : speed;
}

void Rigidbody2D::StopMoving()
{
    m_towardsActive = false;
    m_hasMoveTarget = false;
}

} // namespace engine
