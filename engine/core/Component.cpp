/*
 * Connects a component to its object and to the current engine's scheduler. Enabling goes through
 * GameObject, while routines start only on a live component.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/RoutineScheduler.h"

namespace engine
{

namespace
{
// Both parameters are taken by value because the coroutine frame outlives the call that made it.
Routine InvokeRoutine(std::function<void()> fn, float delay)
{
    co_await Wait(delay);
    fn();
}
} // namespace

Component::~Component() = default;

Transform& Component::transform() const
{
    return m_owner->transform();
}

void Component::SetEnabled(bool value)
{
    if (m_enabled == value) return;
    m_enabled = value;
    // On an inactive object only the flag changes; no activation runs here.
    if (!m_owner || !m_owner->activeInHierarchy()) return;
    if (value)
        GameObject::Activate(*this);
    else
        GameObject::Deactivate(*this);
}

bool Component::isActiveAndEnabled() const
{
    return m_live;
}

RoutineId Component::StartRoutine(Routine routine)
{
    Engine* e = Engine::Current();
    if (!e || !m_live) return 0; // like a disabled behaviour: nothing starts
    return e->routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineId id)
{
    if (Engine* e = Engine::Current()) e->routines().Stop(id);
}

void Component::StopAllRoutines()
{
    // With no routines counted, the scheduler is not asked at all.
    if (m_routineCount == 0) return;
    if (Engine* e = Engine::Current()) e->routines().StopAll(this);
}

RoutineId Component::Invoke(std::function<void()> fn, float delaySeconds)
{
    return StartRoutine(InvokeRoutine(std::move(fn), delaySeconds));
}

} // namespace engine
