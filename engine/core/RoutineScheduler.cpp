/*
 * Runs suspended coroutines from the frame and physics passes and records what each one is waiting
 * for. A co_await on a wait ends in SuspendCurrent, which finds the running State through the
 * thread-local pointers set by Resume and stores the handle, the wait and a stamp in it.
 * ResumeFrame and ResumePhysics test that record later and resume the same handle. Stopping only
 * marks an entry; Compact frees it at the end of a pass, so loops and running coroutines keep
 * their State.
 */
#include "engine/core/RoutineScheduler.h"

#include "engine/core/Assert.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <limits>

namespace engine
{

struct RoutineScheduler::State
{
    RoutineId id = 0;
    Routine root;
    Component* owner = nullptr; // cleared through StopAll before the owner dies
    // The innermost suspended frame. It differs from root while root awaits a sub-routine, and
    // resuming goes straight to it.
    std::coroutine_handle<> current;
    detail::WaitRequest wait;
    uint64_t stamp = 0; // frame or fixed step at which the wait began
    bool running = false;
    bool finished = false;
};

namespace
{
// A routine whose component is about to be destroyed does not run again.
bool OwnerDying(const Component* c)
{
    // A routine without an owner gives false here and keeps running.
    return c && (c->isDestroyPending() || c->gameObject().isDestroyPending());
}
thread_local RoutineScheduler::State* t_current = nullptr;
thread_local const TimeState* t_time = nullptr;
} // namespace

void Routine::promise_type::unhandled_exception()
{
    // Returning normally lets the frame go on to final_suspend, so Resume finds a root Done, while
    // a sub-routine passes control back to its awaiter.
    Log::Error("[Routine.Run] a timed sequence threw; it was stopped");
}

namespace detail
{
void SuspendCurrent(std::coroutine_handle<> h, WaitRequest request)
{
    auto* s = t_current;
    // Only the scheduler resumes a routine, so a wait always has one running.
    LEXICLAW_ASSERT(s, "a routine awaited outside the scheduler; it will never resume");
    if (!s) return;
    s->current = h;
    const TimeState& t = *t_time;
    // wakeAt arrives as a duration and becomes a point on the matching clock: Wait(0.5f) at time
    // 5.0 is due at 5.5.
    if (request.kind == WaitKind::Scaled) request.wakeAt += t.time;
    if (request.kind == WaitKind::Realtime) request.wakeAt += t.unscaledTime;
    s->stamp = request.kind == WaitKind::PhysicsStep ? t.fixedStepCount : t.frameCount;
    s->wait = std::move(request);
}
} // namespace detail

WaitAwaiter Wait(float seconds)
{
    return {{detail::WaitKind::Scaled, double(seconds), {}}};
}
WaitAwaiter WaitRealtime(float seconds)
{
    return {{detail::WaitKind::Realtime, double(seconds), {}}};
}
WaitAwaiter NextFrame()
{
    return {{detail::WaitKind::Frame, 0, {}}};
}
WaitAwaiter NextPhysicsStep()
{
    return {{detail::WaitKind::PhysicsStep, 0, {}}};
}
WaitAwaiter Until(std::function<bool()> predicate)
{
    return {{detail::WaitKind::Until, 0, std::move(predicate)}};
}

RoutineScheduler::RoutineScheduler(const TimeState& time) : m_time(time) {}
RoutineScheduler::~RoutineScheduler()
{
    Clear();
}

void RoutineScheduler::Clear()
{
    for (auto& s : m_states)
        if (s->owner) --s->owner->m_routineCount;
    m_states.clear();
}

void RoutineScheduler::Resume(State& s)
{
    // A running routine may call Start, which nests Resume. Putting the outer pair back lets the
    // outer routine's next co_await land in its own State.
    auto* prevState = t_current;
    auto* prevTime = t_time;
    t_current = &s;
    t_time = &m_time;
    s.running = true;
    s.wait = {};
    auto h = s.current;
    h.resume();
    s.running = false;
    t_current = prevState;
    t_time = prevTime;
    if (s.root.Done()) s.finished = true;
    // Stop may have set this during the resume. It also cleared owner, so the count does not drop
    // twice.
    if (s.finished)
    {
        if (s.owner)
        {
            --s.owner->m_routineCount;
            s.owner = nullptr;
        }
        m_needsCompact = true;
    }
}

RoutineId RoutineScheduler::Start(Component* owner, Routine routine)
{
    if (!routine.Valid() || routine.Done()) return 0;
    auto state = std::make_unique<State>();
    State& s = *state;
    s.id = ++m_nextId;
    s.owner = owner;
    // Read before the move below, which empties routine.
    s.current = routine.Handle();
    s.root = std::move(routine);
    // Counted before Resume, which takes the count back if the routine ends without waiting.
    if (owner) ++owner->m_routineCount;
    m_states.push_back(std::move(state));
    RoutineId id = s.id;
    Resume(s); // runs up to the first wait, like any call
    return id;
}

void RoutineScheduler::Stop(RoutineId id)
{
    // The frame is not destroyed here, since a routine may stop itself: its code then runs on to
    // its next wait and is not resumed after that.
    for (auto& s : m_states)
        if (s->id == id && !s->finished)
        {
            s->finished = true;
            if (s->owner)
            {
                --s->owner->m_routineCount;
                s->owner = nullptr;
            }
            m_needsCompact = true;
        }
}

void RoutineScheduler::StopAll(Component* owner)
{
    for (auto& s : m_states)
        if (s->owner == owner && !s->finished)
        {
            s->finished = true;
            LEXICLAW_ASSERT(owner->m_routineCount > 0, "a component runs more routines than it counts");
            --owner->m_routineCount;
            s->owner = nullptr;
            m_needsCompact = true;
        }
}

void RoutineScheduler::ResumePhysics()
{
    // n is fixed up front, so routines started during the pass, which land at the end, are first
    // looked at in a later one.
    for (size_t i = 0, n = m_states.size(); i < n; ++i)
    {
        State& s = *m_states[i];
        if (s.finished || s.running || s.wait.kind != detail::WaitKind::PhysicsStep || OwnerDying(s.owner))
            continue;
        if (m_time.fixedStepCount > s.stamp) Resume(s);
    }
    Compact();
}

void RoutineScheduler::ResumeFrame()
{
    for (size_t i = 0, n = m_states.size(); i < n; ++i)
    {
        State& s = *m_states[i];
        // A wait costs at least one frame: Wait(0) made in frame 10 has stamp 10 and resumes in
        // frame 11 at the earliest.
        if (s.finished || s.running || m_time.frameCount <= s.stamp || OwnerDying(s.owner)) continue;
        bool ready = false;
        switch (s.wait.kind)
        {
        case detail::WaitKind::Scaled:
            ready = m_time.time >= s.wait.wakeAt - 1e-9;
            break;
        case detail::WaitKind::Realtime:
            ready = m_time.unscaledTime >= s.wait.wakeAt - 1e-9;
            break;
        case detail::WaitKind::Frame:
            ready = true;
            break;
        case detail::WaitKind::Until:
            // An empty predicate counts as true; calling an empty std::function would throw.
            ready = !s.wait.predicate || s.wait.predicate();
            break;
        case detail::WaitKind::PhysicsStep:
        case detail::WaitKind::None:
            break;
        }
        if (ready) Resume(s);
    }
    Compact();
}

double RoutineScheduler::SecondsUntilDue() const
{
    double due = std::numeric_limits<double>::infinity();
    for (const auto& sp : m_states)
    {
        const State& s = *sp;
        if (s.finished) continue;
        switch (s.wait.kind)
        {
        case detail::WaitKind::Scaled:
            // Scaled time is turned into real time: 3 seconds left at scale 0.5 are 6 real
            // seconds. At scale 0 the wait adds nothing, which also avoids the division by zero.
            if (m_time.timeScale > 0.f)
                due = std::min(due, std::max(0.0, s.wait.wakeAt - m_time.time) / double(m_time.timeScale));
            break;
        case detail::WaitKind::Realtime:
            due = std::min(due, std::max(0.0, s.wait.wakeAt - m_time.unscaledTime));
            break;
        case detail::WaitKind::Frame:
        case detail::WaitKind::PhysicsStep:
            return 0;
        case detail::WaitKind::Until:
        case detail::WaitKind::None:
            break;
        }
    }
    return due;
}

void RoutineScheduler::Compact()
{
    if (!m_needsCompact) return;
    // An entry kept below because it is running is not forgotten: Resume sets the flag again once
    // that call returns.
    m_needsCompact = false;
    // A stopped routine that is still on the call stack is freed on a later pass.
    std::erase_if(m_states, [](const std::unique_ptr<State>& s) { return s->finished && !s->running; });
}

} // namespace engine
