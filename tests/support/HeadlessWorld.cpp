#include "tests/support/HeadlessWorld.h"

#include "engine/core/Jobs.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <unistd.h>

namespace testing_support
{

namespace fs = std::filesystem;

TempDir::TempDir()
{
    static std::atomic<int> counter{0};
    std::random_device rd;
    m_path = fs::temp_directory_path() / ("lexiclaw-test-" + std::to_string(::getpid()) + "-" +
                                          std::to_string(counter++) + "-" + std::to_string(rd()));
    fs::create_directories(m_path);
}

TempDir::~TempDir()
{
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

HeadlessWorld::HeadlessWorld(uint64_t seed, fs::path dataDir)
{
    if (dataDir.empty())
    {
        m_ownDir = std::make_unique<TempDir>();
        dataDir = m_ownDir->path();
    }
    engine::EngineConfig cfg;
    cfg.dataDir = dataDir;
    cfg.seed = seed;
    cfg.randomSeed = false;
    cfg.logToFile = false;
    cfg.jobThreads = 1;
    m_engine = std::make_unique<engine::Engine>(cfg);
}

HeadlessWorld::~HeadlessWorld()
{
    m_engine.reset();
}

void HeadlessWorld::Step(int frames, float frameTime)
{
    for (int i = 0; i < frames; ++i)
        m_engine->Step(frameTime);
}

void HeadlessWorld::StepSeconds(float seconds, float frameTime)
{
    const int frames = int(std::lround(seconds / frameTime));
    Step(frames, frameTime);
}

bool HeadlessWorld::StepUntil(const std::function<bool()>& done, int maxFrames, float frameTime)
{
    for (int i = 0; i < maxFrames; ++i)
    {
        if (done()) return true;
        m_engine->Step(frameTime);
    }
    // Frames cost no real time here, so a web answer or a worker's result can still
    // be on its way when the frames run out, on a busy machine most of all: give
    // work in flight the real time it needs, bounded, before calling it missing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && m_engine->jobs().Busy() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        m_engine->Step(frameTime);
    }
    return done();
}

} // namespace testing_support
