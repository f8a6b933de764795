/*
 * Answers time queries from the current engine's TimeState, switching the scaled clock and delta
 * to their fixed-step values while a fixed step runs.
 */
#include "engine/core/Time.h"

#include "engine/core/Engine.h"

namespace engine
{

TimeState& Time::State()
{
    // Shared fallback for calls made with no current engine: a time scale set on it stays here and
    // does not carry over to an engine.
    static TimeState detached;
    Engine* e = Engine::Current();
    return e ? e->time() : detached;
}

float Time::deltaTime()
{
    return State().inFixedStep ? State().fixedDeltaTime : State().deltaTime;
}
float Time::unscaledDeltaTime()
{
    return State().unscaledDeltaTime;
}
float Time::fixedDeltaTime()
{
    return State().fixedDeltaTime;
}
float Time::time()
{
    return float(State().inFixedStep ? State().fixedTime : State().time);
}
float Time::unscaledTime()
{
    return float(State().unscaledTime);
}
double Time::timeAsDouble()
{
    return State().inFixedStep ? State().fixedTime : State().time;
}
double Time::unscaledTimeAsDouble()
{
    return State().unscaledTime;
}
float Time::timeScale()
{
    return State().timeScale;
}
void Time::SetTimeScale(float scale)
{
    State().timeScale = scale < 0.f ? 0.f : scale;
}
uint64_t Time::frameCount()
{
    return State().frameCount;
}

} // namespace engine
