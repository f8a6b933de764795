#pragma once
// The engine: one explicit object that owns scenes, time, routines, tweens, random,
// prefabs, preferences, resources and jobs, and steps frames. Modules (physics,
// network, renderer, sound) attach themselves as services and frame hooks.
//
// Threading: everything here is main-thread only, except Jobs. `Engine::Current()`
// is the engine created last on this thread and still alive; the game's
// single-instance managers find their scenes through it.
#include "engine/core/Event.h"
#include "engine/core/Time.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine
{

class Scene;
class SceneManager;
class RoutineScheduler;
class TweenManager;
class Random;
class Prefabs;
class Prefs;
class Resources;
class Jobs;

struct EngineConfig
{
    /// Save file, preferences and logs. Empty: resolved as the data directory rule says.
    std::filesystem::path dataDir;
    /// Read-only game content. Empty: LEXICLAW_DATA, else the source tree's data/.
    std::filesystem::path contentDir;
    uint64_t seed = 0;
    bool randomSeed = true;
    /// Worker threads for jobs; 0 chooses from the machine.
    unsigned jobThreads = 0;
    bool logToFile = true;
};

/// Where hooks run within a frame.
enum class FramePhase
{
    NetworkEvents, ///< first thing in the frame
    PhysicsStep,   ///< in each fixed step, before FixedUpdate; gets the fixed step length
    Render,        ///< last thing in the frame
};

class Engine
{
  public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current();

    /// Runs one frame of `dt` seconds of real time.
    void Step(float dt);
    /// Real seconds until the frame loop must step again even with no input: 0 while
    /// a tween runs, a routine waits for a frame or worker results wait to be
    /// delivered; the time left of the nearest timed wait; infinity when nothing is
    /// due (conditions and network events are then the loop's to poll).
    double SecondsUntilDue();
    /// Asks the frame loop to stop at the end of this frame.
    void Quit() { m_quit = true; }
    bool quitRequested() const { return m_quit; }

    TimeState& time() { return m_time; }
    SceneManager& scenes() { return *m_scenes; }
    RoutineScheduler& routines() { return *m_routines; }
    TweenManager& tweens() { return *m_tweens; }
    Random& random() { return *m_random; }
    Prefabs& prefabs() { return *m_prefabs; }
    Prefs& prefs() { return *m_prefs; }
    Resources& resources() { return *m_resources; }
    Jobs& jobs() { return *m_jobs; }
    const std::filesystem::path& dataDir() const { return m_dataDir; }
    const EngineConfig& config() const { return m_config; }

    using HookId = uint32_t;
    HookId AddHook(FramePhase phase, std::function<void(float dt)> hook);
    void RemoveHook(HookId id);

    /// Services: one object per type, owned by the engine and destroyed after the
    /// scenes' objects, so components may still reach them in OnDestroy.
    template <typename T> T* GetService() const
    {
        auto it = m_services.find(std::type_index(typeid(T)));
        return it == m_services.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    template <typename T> T& SetService(std::shared_ptr<T> service)
    {
        T& ref = *service;
        m_services[std::type_index(typeid(T))] = std::move(service);
        m_serviceOrder.push_back(std::type_index(typeid(T)));
        return ref;
    }

    /// Fired at the end of every frame, after destruction and scene loads.
    Event<> frameEnded;

  private:
    void RunStarts();
    /// Every live component whose class defines `phase` (a Component::Phase bit; 0: all).
    template <typename Fn> void ForEachLive(uint8_t phase, Fn&& fn);
    template <typename Fn> static void ForEachLiveIn(Scene& scene, uint8_t phase, Fn&& fn);
    void RunHooks(FramePhase phase, float dt);

    EngineConfig m_config;
    std::filesystem::path m_dataDir;
    TimeState m_time;
    std::unique_ptr<SceneManager> m_scenes;
    std::unique_ptr<RoutineScheduler> m_routines;
    std::unique_ptr<TweenManager> m_tweens;
    std::unique_ptr<Random> m_random;
    std::unique_ptr<Prefabs> m_prefabs;
    std::unique_ptr<Prefs> m_prefs;
    std::unique_ptr<Resources> m_resources;
    std::unique_ptr<Jobs> m_jobs;
    struct Hook
    {
        HookId id;
        FramePhase phase;
        std::function<void(float)> fn;
    };
    std::vector<Hook> m_hooks;
    HookId m_nextHook = 0;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_services;
    std::vector<std::type_index> m_serviceOrder;
    double m_fixedAccumulator = 0;
    bool m_quit = false;
    Engine* m_previous = nullptr;
};

} // namespace engine
