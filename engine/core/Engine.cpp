#include "engine/core/Engine.h"

#include "engine/core/DataDirectory.h"
#include "engine/core/GameObject.h"
#include "engine/core/Jobs.h"
#include "engine/core/Log.h"
#include "engine/core/Prefabs.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Tween.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace engine
{

namespace
{
thread_local Engine* t_current = nullptr;
// Engines alive on this thread, oldest first: an engine that goes restores one that
// is still alive, never a dangling one (engines need not die in reverse order).
// A plain array, so it is still there for an engine that dies during static
// destruction, after the thread's own objects are gone.
constexpr int kMaxLiveEngines = 64;
thread_local Engine* t_live[kMaxLiveEngines];
thread_local int t_liveCount = 0;

void AddLive(Engine* e)
{
    if (t_liveCount < kMaxLiveEngines) t_live[t_liveCount++] = e;
}
void RemoveLive(Engine* e)
{
    int w = 0;
    for (int r = 0; r < t_liveCount; ++r)
        if (t_live[r] != e) t_live[w++] = t_live[r];
    t_liveCount = w;
}
bool IsLive(const Engine* e)
{
    for (int i = 0; i < t_liveCount; ++i)
        if (t_live[i] == e) return true;
    return false;
}
// A slow frame runs at most this many fixed steps and lets the rest go, so one
// hitch cannot snowball into ever longer frames.
constexpr int kMaxFixedStepsPerFrame = 8;
} // namespace

Engine::Engine(EngineConfig config) : m_config(std::move(config))
{
    m_previous = t_current;
    t_current = this;
    AddLive(this);
    m_dataDir = ResolveDataDirectory(m_config.dataDir);
    if (m_config.logToFile) Log::AttachFile(m_dataDir);
    uint64_t seed = m_config.seed;
    if (m_config.randomSeed)
        seed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^ 0x9e3779b97f4a7c15ULL;
    m_random = std::make_unique<Random>(seed);
    m_resources =
        std::make_unique<Resources>(m_config.contentDir.empty() ? DefaultContentDir() : m_config.contentDir);
    m_prefs = std::make_unique<Prefs>(m_dataDir / "prefs.json");
    m_prefabs = std::make_unique<Prefabs>();
    m_routines = std::make_unique<RoutineScheduler>(m_time);
    m_tweens = std::make_unique<TweenManager>();
    unsigned threads = m_config.jobThreads;
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 2u, 4u) - 1;
    m_jobs = std::make_unique<Jobs>(threads);
    m_scenes = std::make_unique<SceneManager>();
}

Engine::~Engine()
{
    t_current = this; // callbacks of dying objects still find their engine
    m_jobs.reset();
    m_tweens->Clear();
    m_scenes->DestroyEverything();
    m_routines->Clear();
    m_prefs->Save();
    m_scenes.reset();
    // Services go last and in reverse order of arrival.
    for (auto it = m_serviceOrder.rbegin(); it != m_serviceOrder.rend(); ++it)
        m_services.erase(*it);
    RemoveLive(this);
    t_current = IsLive(m_previous) ? m_previous : (t_liveCount == 0 ? nullptr : t_live[t_liveCount - 1]);
}

Engine* Engine::Current()
{
    return t_current;
}

Engine::HookId Engine::AddHook(FramePhase phase, std::function<void(float)> hook)
{
    m_hooks.push_back({++m_nextHook, phase, std::move(hook)});
    return m_nextHook;
}

void Engine::RemoveHook(HookId id)
{
    std::erase_if(m_hooks, [id](const Hook& h) { return h.id == id; });
}

void Engine::RunHooks(FramePhase phase, float dt)
{
    for (size_t i = 0; i < m_hooks.size(); ++i)
        if (m_hooks[i].phase == phase)
        {
            auto fn = m_hooks[i].fn; // a hook may remove hooks
            fn(dt);
        }
}

// A live component is on an object active in its hierarchy (activation and
// deactivation keep it so), so the walk reads one flag instead of the parent chain.
template <typename Fn> void Engine::ForEachLiveIn(Scene& scene, uint8_t phase, Fn&& fn)
{
    if (phase != 0)
    {
        // An object is looked at once, when the walk reaches it: one that destroys
        // itself still lets its later components have their call this frame.
        const std::vector<Component*>& walk = scene.PhaseWalk(phase);
        scene.BeginPhaseWalk();
        GameObject* at = nullptr;
        bool dying = false;
        for (size_t i = 0, n = walk.size(); i < n; ++i)
        {
            Component* c = walk[i];
            if (!c) continue;
            if (c->m_owner != at)
            {
                at = c->m_owner;
                dying = at->isDestroyPending();
            }
            if (!dying && c->m_live && !c->m_destroyPending) fn(*c);
        }
        scene.EndPhaseWalk();
        return;
    }
    auto& objects = scene.objects();
    for (size_t i = 0, n = objects.size(); i < n && i < objects.size(); ++i)
    {
        GameObject* o = objects[i].get();
        if (o->isDestroyPending()) continue;
        auto& comps = o->components();
        for (size_t j = 0, m = comps.size(); j < m && j < comps.size(); ++j)
        {
            Component* c = comps[j].get();
            if (c->m_live && !c->m_destroyPending) fn(*c);
        }
    }
}

template <typename Fn> void Engine::ForEachLive(uint8_t phase, Fn&& fn)
{
    for (size_t i = 0; i < m_scenes->LoadedSceneCount(); ++i)
        ForEachLiveIn(*m_scenes->LoadedScene(i), phase, fn);
}

void Engine::RunStarts()
{
    // A Start may create objects whose Start must also run before their first Update.
    // Only scenes where a component went live since the last pass are walked: most
    // frames start nothing.
    for (int round = 0; round < 8; ++round)
    {
        bool any = false;
        for (size_t i = 0; i < m_scenes->LoadedSceneCount(); ++i)
        {
            Scene* scene = m_scenes->LoadedScene(i);
            if (!scene->m_startsPending) continue;
            scene->m_startsPending = false;
            ForEachLiveIn(*scene, /*every component*/ 0,
                          [&](Component& c)
                          {
                              if (c.m_started) return;
                              c.m_started = true;
                              any = true;
                              c.Start();
                          });
        }
        if (!any) break;
    }
}

double Engine::SecondsUntilDue()
{
    if (m_tweens->Count() > 0 || m_jobs->HasMainThreadWork()) return 0;
    return m_routines->SecondsUntilDue();
}

void Engine::Step(float dt)
{
    Engine* prev = t_current;
    t_current = this;
    if (dt < 0.f) dt = 0.f;
    TimeState& t = m_time;
    t.unscaledDeltaTime = dt;
    t.deltaTime = std::min(dt, t.maximumDeltaTime) * t.timeScale;
    t.unscaledTime += dt;
    t.time += t.deltaTime;
    ++t.frameCount;

    m_jobs->DrainMainThread();
    RunHooks(FramePhase::NetworkEvents, dt);
    RunStarts();

    m_fixedAccumulator += t.deltaTime;
    int steps = 0;
    while (m_fixedAccumulator + 1e-7 >= t.fixedDeltaTime && t.fixedDeltaTime > 0.f)
    {
        m_fixedAccumulator -= t.fixedDeltaTime;
        if (++steps > kMaxFixedStepsPerFrame) continue;
        t.fixedTime += t.fixedDeltaTime;
        ++t.fixedStepCount;
        t.inFixedStep = true;
        RunHooks(FramePhase::PhysicsStep, t.fixedDeltaTime);
        ForEachLive(Component::kPhaseFixedUpdate,
                    [](Component& c)
                    {
                        if (c.m_started) c.FixedUpdate();
                    });
        m_routines->ResumePhysics();
        t.inFixedStep = false;
    }
    if (steps > kMaxFixedStepsPerFrame) m_fixedAccumulator = 0;

    RunStarts();
    ForEachLive(Component::kPhaseUpdate,
                [](Component& c)
                {
                    if (c.m_started) c.Update();
                });
    m_routines->ResumeFrame();
    m_tweens->Update(t.deltaTime, t.unscaledDeltaTime);
    ForEachLive(Component::kPhaseLateUpdate,
                [](Component& c)
                {
                    if (c.m_started) c.LateUpdate();
                });

    m_scenes->EndOfFrame();
    frameEnded.Invoke();
    RunHooks(FramePhase::Render, dt);
    t_current = prev;
}

} // namespace engine
