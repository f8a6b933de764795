// SaveAll on a profile-sized save file: re-read, check, and write only on change.
// Goals: unchanged <= 200 us, one statistic changed <= 2 ms (replace included).
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "game/profile/DataManager.h"
#include "game/profile/PlayerLocalData.h"
#include "game/profile/SaveStore.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <unistd.h>

namespace
{

using namespace lexiclaw;
namespace fs = std::filesystem;

// Times SaveStore's SaveAll on a real engine and a temporary directory. Each benchmark call builds
// its own ProfileWorld, which loads a profile, fills it and saves it once, so that setup stays out
// of the timed loop. One benchmark then saves with nothing altered, the other raises a statistic
// before each save.
struct ProfileWorld
{
    ProfileWorld()
    {
        // The benchmark library may call a function several times in one process, so the process
        // id alone would repeat; the random number keeps the worlds apart.
        dir = fs::temp_directory_path() / ("lexiclaw-bench-save-" + std::to_string(::getpid()) + "-" +
                                           std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        engine::Log::SetLevel(spdlog::level::warn);
        engine::EngineConfig cfg;
        cfg.dataDir = dir;
        cfg.randomSeed = false;
        cfg.logToFile = false;
        cfg.jobThreads = 1;
        eng = std::make_unique<engine::Engine>(cfg);
        engine::Scene& s = eng->scenes().ActiveScene();
        store = s.CreateObject("SaveStore")->AddComponent<SaveStore>();
        s.CreateObject("DataManager")->AddComponent<DataManager>();
        profile = s.CreateObject("PlayerLocalData")->AddComponent<PlayerLocalData>();
        eng->Step(1.f / 60.f);
        profile->LoadSave();
        profile->SetNickName("Benchmark Cat");
        profile->SetLocalName("Bench");
        profile->Stats().TrackHighest(PlayerStats::Category::WordScore, 31, "QUIXOTIC");
        // WordScore is skipped to keep the 31 and its word set above; category 0 is left alone.
        for (int c = 1; c < PlayerStats::kCategoryCount; ++c)
            if (c != int(PlayerStats::Category::WordScore))
                profile->Stats().Set(PlayerStats::Category(c), c * 37);
        store->SaveAll(false);
    }
    ~ProfileWorld()
    {
        // The engine goes before its directory is deleted; store and profile must not be used
        // after this.
        eng.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    std::unique_ptr<engine::Engine> eng;
    SaveStore* store = nullptr;
    PlayerLocalData* profile = nullptr;
};

void BM_SaveAllUnchanged(benchmark::State& state)
{
    ProfileWorld w;
    for (auto _ : state)
        w.store->SaveAll(true);
    state.counters["body_bytes"] = double(fs::file_size(w.store->MainPath()));
}
BENCHMARK(BM_SaveAllUnchanged)->Unit(benchmark::kMicrosecond);

void BM_SaveAllChanged(benchmark::State& state)
{
    ProfileWorld w;
    for (auto _ : state)
    {
        // Gives each save a new value to write; without it this would time the unchanged case. Its
        // own cost is part of the measured time.
        w.profile->Stats().Increment(PlayerStats::Category::ArcadeMatches);
        w.store->SaveAll(true);
    }
}
BENCHMARK(BM_SaveAllChanged)->Unit(benchmark::kMicrosecond);

} // namespace
