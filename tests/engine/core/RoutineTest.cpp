// Timed step sequences: waits in scaled and real time, frames, physics steps,
// conditions, nesting, and ending with their component.
#include "engine/core/Routine.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Jobs.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Time.h"
#include "engine/core/Tween.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>

using namespace engine;
using testing_support::HeadlessWorld;

namespace
{

// Drives coroutine bodies from a component and checks when each kind of wait lets them go on.
// StartRoutine runs a body up to its first wait; the tests then step the headless world by hand
// and read the counters between steps. The bodies report through raw pointers to the test's
// locals, which must therefore outlive the last step. The time scale is set through static calls,
// not on a world, so a test that changes it puts it back to 1.
Routine Ticker(int* count, float seconds)
{
    for (;;)
    {
        // The wait comes before the count, so starting the routine leaves the counter alone, and
        // four 0.25 s waits in one second give 4, not 5.
        co_await Wait(seconds);
        ++*count;
    }
}

Routine RealTicker(int* count, float seconds)
{
    for (;;)
    {
        co_await WaitRealtime(seconds);
        ++*count;
    }
}

Routine Child(std::vector<int>* log)
{
    log->push_back(2);
    co_await NextFrame();
    log->push_back(3);
}

Routine Parent(std::vector<int>* log)
{
    log->push_back(1);
    // Starts the child at once and goes on only when the child has run to its end, so the child's
    // NextFrame holds up this routine too.
    co_await Child(log);
    log->push_back(4);
}

Routine CountFrames(int* n)
{
    for (;;)
    {
        co_await NextFrame();
        ++*n;
    }
}

Routine WaitForFlag(bool* flag, bool* reached)
{
    // The lambda copies the pointer, not the flag, so a change made between steps is seen at the
    // next poll.
    co_await Until([flag] { return *flag; });
    *reached = true;
}

Routine Physics(uint64_t* seenStep)
{
    co_await NextPhysicsStep();
    *seenStep = Time::State().fixedStepCount;
}

struct Host : Component
{
};

} // namespace

TEST(Routine, WaitStopsAtTimeScaleZeroWhileRealtimeRuns)
{
    HeadlessWorld w;
    auto* host = w.Create()->AddComponent<Host>();
    int scaled = 0, real = 0;
    host->StartRoutine(Ticker(&scaled, 0.25f));
    host->StartRoutine(RealTicker(&real, 0.25f));
    w.StepSeconds(1.0f);
    EXPECT_EQ(scaled, 4);
    EXPECT_EQ(real, 4);
    Time::SetTimeScale(0.f);
    w.StepSeconds(1.0f);
    EXPECT_EQ(scaled, 4);
    EXPECT_EQ(real, 8);
    Time::SetTimeScale(1.f);
}

TEST(Routine, RunsAtOnceUpToTheFirstWaitThenNestsInOrder)
{
    HeadlessWorld w;
    auto* host = w.Create()->AddComponent<Host>();
    std::vector<int> log;
    host->StartRoutine(Parent(&log));
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    w.Step();
    // One step is enough for both 3 and 4: the child's end resumes the parent in the same step,
    // without a frame between them.
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(w.engine().routines().Count(), 0u);
}

TEST(Routine, NextFrameNeverResumesInTheSameFrame)
{
    HeadlessWorld w;
    auto* host = w.Create()->AddComponent<Host>();
    int n = 0;
    host->StartRoutine(CountFrames(&n));
    w.Step(3);
    EXPECT_EQ(n, 3);
}

TEST(Routine, EndsWithItsComponent)
{
    HeadlessWorld w;
    GameObject* go = w.Create();
    auto* host = go->AddComponent<Host>();
    int n = 0;
    host->StartRoutine(CountFrames(&n));
    w.Step(2);
    host->SetEnabled(false);
    w.Step(2);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(w.engine().routines().Count(), 0u);

    // Enabling does not bring the ended routine back: with only the new one running, the next step
    // takes n from 2 to 3, not to 4.
    host->SetEnabled(true);
    host->StartRoutine(CountFrames(&n));
    w.Step();
    Destroy(go);
    w.Step(3);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(w.engine().routines().Count(), 0u);
}

TEST(Routine, DisabledComponentStartsNothing)
{
    HeadlessWorld w;
    auto* host = w.Create()->AddComponent<Host>();
    host->SetEnabled(false);
    int n = 0;
    // Id 0 means that nothing was started.
    EXPECT_EQ(host->StartRoutine(CountFrames(&n)), 0u);
    w.Step(2);
    EXPECT_EQ(n, 0);
}

TEST(Routine, StopOneByIdAndInvoke)
{
    HeadlessWorld w;
    auto* host = w.Create()->AddComponent<Host>();
    int a = 0, b = 0;
    RoutineId ida = host->StartRoutine(CountFrames(&a));
    host->StartRoutine(CountFrames(&b));
    w.Step();
    host->StopRoutine(ida);
    w.Step(2);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);

    bool called = false;
    // Due at 0.5 s: 0.4 s is too early, and the further 0.2 s makes 0.6 s.
    host->Invoke([&] { called = true; }, 0.5f);
    w.StepSeconds(0.4f);
    EXPECT_FALSE(called);
    w.StepSeconds(0.2f);
    EXPECT_TRUE(called);
}

TEST(Routine, UntilAndPhysicsStep)
{
    HeadlessWorld w;
    auto* host = w.Create()->AddComponent<Host>();
    bool flag = false, reached = false;
    host->StartRoutine(WaitForFlag(&flag, &reached));
    w.Step(3);
    EXPECT_FALSE(reached);
    flag = true;
    w.Step();
    EXPECT_TRUE(reached);

    uint64_t seen = 0;
    const uint64_t before = Time::State().fixedStepCount;
    host->StartRoutine(Physics(&seen));
    // One frame of 0.02 s is expected to hold a single physics step, and the routine resumes once
    // that step has been counted.
    w.Step(1, 0.02f);
    EXPECT_EQ(seen, before + 1);
}

TEST(Routine, StoppingItselfWhileRunningIsSafe)
{
    HeadlessWorld w;
    GameObject* go = w.Create();
    struct Quitter : Component
    {
        int steps = 0;
        static Routine Body(Quitter* self)
        {
            for (;;)
            {
                ++self->steps;
                if (self->steps == 2) self->gameObject().SetActive(false); // stops us mid-run
                // SetActive returns into this body, so the coroutine has to stay alive up to this
                // wait although its routine is already stopped.
                co_await NextFrame();
            }
        }
        void Start() override { StartRoutine(Body(this)); }
    };
    auto* q = go->AddComponent<Quitter>();
    w.Step(5);
    EXPECT_EQ(q->steps, 2);
    EXPECT_EQ(w.engine().routines().Count(), 0u);
}

// What a sleeping frame loop asks before it sleeps: how long until something must run.
TEST(Routine, TheEngineSaysWhenItIsNextDue)
{
    constexpr double kNever = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* what;
        std::function<void(Host&, Engine&)> start;
        float timeScale;
        double due;
    };
    bool flag = false, reached = false;
    int count = 0;
    // Due times are in real seconds: a 2 s scaled wait at scale 0.5 takes 2 / 0.5 = 4 s, and at
    // scale 0 it never ends.
    const Case cases[] = {
        {"nothing running", [](Host&, Engine&) {}, 1.f, kNever},
        {"a scaled wait", [&](Host& h, Engine&) { h.StartRoutine(Ticker(&count, 2.f)); }, 1.f, 2.0},
        {"a scaled wait at half speed", [&](Host& h, Engine&) { h.StartRoutine(Ticker(&count, 2.f)); }, 0.5f,
         4.0},
        {"a scaled wait while paused", [&](Host& h, Engine&) { h.StartRoutine(Ticker(&count, 2.f)); }, 0.f,
         kNever},
        {"a real-time wait while paused", [&](Host& h, Engine&) { h.StartRoutine(RealTicker(&count, 0.5f)); },
         0.f, 0.5},
        {"a routine stepping every frame", [&](Host& h, Engine&) { h.StartRoutine(CountFrames(&count)); },
         1.f, 0.0},
        {"a condition (polled by the loop)",
         [&](Host& h, Engine&) { h.StartRoutine(WaitForFlag(&flag, &reached)); }, 1.f, kNever},
        {"a tween", [](Host& h, Engine&) { Tweens::Value(&h, 0.f, 1.f, 3.f, [](float) {}); }, 1.f, 0.0},
        {"a worker's result to deliver", [](Host&, Engine& e) { e.jobs().PostToMain([] {}); }, 1.f, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HeadlessWorld w;
        auto* host = w.Create()->AddComponent<Host>();
        w.Step();
        Time::SetTimeScale(c.timeScale);
        c.start(*host, w.engine());
        const double due = w.engine().SecondsUntilDue();
        // Infinity minus infinity is not a number, so the never case is checked apart from the
        // tolerance.
        if (std::isinf(c.due))
            EXPECT_TRUE(std::isinf(due)) << due;
        else
            EXPECT_NEAR(due, c.due, 1e-3);
        Time::SetTimeScale(1.f);
    }
}

TEST(Routine, AResultPostedForTheMainThreadWakesTheLoop)
{
    HeadlessWorld w;
    std::atomic<int> wakes = 0;
    w.engine().jobs().SetMainThreadWake([&] { ++wakes; });
    bool done = false;
    w.engine().jobs().Run([] {}, [&] { done = true; });
    w.engine().jobs().WaitIdle();
    EXPECT_EQ(wakes.load(), 1);
    w.Step();
    EXPECT_TRUE(done);
    // The callback refers to wakes, which is declared after the world and so destroyed before it;
    // it is cleared while both still exist.
    w.engine().jobs().SetMainThreadWake({});
}
