// Engine frame cost with a scene the size of a busy match: 2,000 objects with an
// Update and a FixedUpdate behaviour, 300 moving troop triggers in 10 columns that
// meet and separate, and 500 running step sequences. Also the cost of resuming one
// waiting sequence.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{

using namespace engine;

constexpr float kFrame = 1.f / 60.f;

struct Spin : Component
{
    float angle = 0.f;
    void Update() override { angle += 0.5f; }
};

struct Tick : Component
{
    int ticks = 0;
    void FixedUpdate() override { ++ticks; }
};

struct Sequence : Component
{
    int laps = 0;
    void Start() override { StartRoutine(Loop(this)); }
    static Routine Loop(Sequence* self)
    {
        for (;;)
        {
            co_await NextFrame();
            ++self->laps;
            co_await Wait(0.05f);
        }
    }
};

/// Walks up and down its column; the two halves of a column keep crossing.
struct Patrol : Component
{
    Rigidbody2D* rb = nullptr;
    int contacts = 0;
    void FixedUpdate() override
    {
        Vec2 p = transform().position();
        Vec2 v = rb->velocity();
        if ((p.y > 700.f && v.y > 0.f) || (p.y < -700.f && v.y < 0.f)) rb->SetVelocity({0.f, -v.y});
    }
    void OnTriggerEnter2D(Collider2D&) override { ++contacts; }
};

/// An engine with its own temporary data directory, fixed seed and no log file.
class BenchWorld
{
  public:
    BenchWorld()
    {
        m_dir = std::filesystem::temp_directory_path() / ("lexiclaw-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        EngineConfig cfg;
        cfg.dataDir = m_dir;
        cfg.seed = 7;
        cfg.randomSeed = false;
        cfg.logToFile = false;
        cfg.jobThreads = 1;
        m_engine = std::make_unique<Engine>(cfg);
    }
    ~BenchWorld()
    {
        m_engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    Engine& engine() { return *m_engine; }
    Scene& scene() { return m_engine->scenes().ActiveScene(); }

  private:
    std::filesystem::path m_dir;
    std::unique_ptr<Engine> m_engine;
};

void BuildBusyScene(BenchWorld& w)
{
    for (int i = 0; i < 2000; ++i)
    {
        GameObject* o = w.scene().CreateObject("object" + std::to_string(i));
        o->AddComponent<Spin>();
        o->AddComponent<Tick>();
        if (i < 500) o->AddComponent<Sequence>();
    }
    for (int i = 0; i < 300; ++i)
    {
        const int column = i % 10;
        const bool upward = (i / 10) % 2 == 0;
        GameObject* o = w.scene().CreateObject("troop" + std::to_string(i));
        o->SetTag("Troop");
        o->transform().SetPosition(
            {-450.f + 100.f * float(column), (upward ? -700.f : 700.f) + float(i / 20) * 40.f});
        auto* rb = o->AddComponent<Rigidbody2D>(RigidbodyType2D::Kinematic);
        rb->SetVelocity({0.f, upward ? 300.f : -300.f});
        o->AddComponent<CircleCollider2D>(18.f)->isTrigger = true;
        o->AddComponent<Patrol>()->rb = rb;
    }
}

/// Peak resident memory of the process so far, in megabytes.
double PeakResidentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key)
    {
        if (key == "VmHWM:")
        {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

void BM_EngineFrame(benchmark::State& state)
{
    BenchWorld w;
    BuildBusyScene(w);
    for (int i = 0; i < 120; ++i)
        w.engine().Step(kFrame); // starts done, troops under way
    auto countContacts = [&]
    {
        int contacts = 0;
        for (auto& o : w.scene().objects())
            if (auto* p = o->GetComponent<Patrol>()) contacts += p->contacts;
        return contacts;
    };
    const int before = countContacts();
    for (auto _ : state)
        w.engine().Step(kFrame);

    state.counters["contacts_per_frame"] =
        benchmark::Counter(double(countContacts() - before), benchmark::Counter::kAvgIterations);
    state.counters["peak_rss_MB"] = PeakResidentMegabytes();
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

struct Waiter : Component
{
    void Start() override { StartRoutine(Loop()); }
    static Routine Loop()
    {
        for (;;)
            co_await NextFrame();
    }
};

// The scheduler's cost to resume one sequence waiting for the next frame.
void BM_RoutineResume(benchmark::State& state)
{
    BenchWorld w;
    w.scene().CreateObject("waiter")->AddComponent<Waiter>();
    w.engine().Step(kFrame);
    TimeState& time = w.engine().time();
    RoutineScheduler& routines = w.engine().routines();
    for (auto _ : state)
    {
        ++time.frameCount;
        routines.ResumeFrame();
    }
    state.counters["routines"] = double(routines.Count());
}
BENCHMARK(BM_RoutineResume);

} // namespace
