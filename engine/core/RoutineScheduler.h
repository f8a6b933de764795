#pragma once
// Runs the routines started by components; one per engine.
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

#include <memory>
#include <vector>

namespace engine
{

class Component;
struct TimeState;

class RoutineScheduler
{
  public:
    explicit RoutineScheduler(const TimeState& time);
    ~RoutineScheduler();

    RoutineId Start(Component* owner, Routine routine);
    void Stop(RoutineId id);
    void StopAll(Component* owner);
    /// Resumes routines waiting for the physics step that began after they waited.
    void ResumePhysics();
    /// Resumes routines waiting for a frame, for time or for a condition.
    void ResumeFrame();
    size_t Count() const { return m_states.size(); }
    /// Real seconds until some routine must resume: 0 for one waiting on the next
    /// frame or physics step, the time left for a timed wait (scaled time at the
    /// current time scale), infinity when none waits for either. A routine waiting
    /// on a condition counts as not due: whoever sleeps must poll it now and then.
    double SecondsUntilDue() const;
    void Clear();

    struct State;

  private:
    void Resume(State& s);
    void Compact();
    const TimeState& m_time;
    std::vector<std::unique_ptr<State>> m_states;
    RoutineId m_nextId = 0;
    bool m_needsCompact = false;
};

} // namespace engine
