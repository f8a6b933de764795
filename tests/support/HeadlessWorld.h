#pragma once
// A headless world for tests: an engine with a fresh temporary data directory, a
// fixed seed, no window, and frames stepped with a fixed frame time.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace testing_support
{

/// A temporary directory removed when the object goes.
class TempDir
{
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

class HeadlessWorld
{
  public:
    static constexpr float kFrameTime = 1.f / 60.f;

    explicit HeadlessWorld(uint64_t seed = 1234, std::filesystem::path dataDir = {});
    ~HeadlessWorld();

    engine::Engine& engine() { return *m_engine; }
    engine::Scene& scene() { return m_engine->scenes().ActiveScene(); }
    const std::filesystem::path& dataDir() const { return m_engine->dataDir(); }
    engine::LogCapture& log() { return m_log; }

    /// A new root object in the active scene.
    engine::GameObject* Create(const std::string& name = "object") { return scene().CreateObject(name); }

    void Step(int frames = 1, float frameTime = kFrameTime);
    /// Steps frames until `seconds` of real time have passed.
    void StepSeconds(float seconds, float frameTime = kFrameTime);
    /// Steps until `done` is true or `maxFrames` ran; returns whether it became true.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 6000, float frameTime = kFrameTime);
    /// Steps until `done` is true, for up to `seconds` of wall time, for answers that
    /// come from another thread or process: an optimised build runs a frame count in
    /// milliseconds, long before a refused connection is even reported.
    bool WaitUntil(const std::function<bool()>& done, float seconds = 20.f);

  private:
    engine::LogCapture m_log;
    std::unique_ptr<TempDir> m_ownDir;
    std::unique_ptr<engine::Engine> m_engine;
};

} // namespace testing_support
