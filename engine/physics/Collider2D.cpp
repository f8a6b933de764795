/*
 * Enters a collider into the running engine's physics world on enable and removes it on disable or
 * destruction; removal clears m_physics, so destruction after a disable does nothing more.
 */
#include "engine/physics/Collider2D.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics2D.h"

namespace engine
{

Collider2D::~Collider2D()
{
    if (m_physics) m_physics->RemoveCollider(*this);
}

void Collider2D::OnEnable()
{
    Engine* engine = Engine::Current();
    if (!engine)
    {
        Log::Error("[Collider2D.OnEnable] no engine is running; the collider stays out of the physics world");
        return;
    }
    Physics2D::Get(*engine).AddCollider(*this);
}

void Collider2D::OnDisable()
{
    if (m_physics) m_physics->RemoveCollider(*this);
}

} // namespace engine
