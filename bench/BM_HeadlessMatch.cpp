// A complete arcade match between two computer players, stepped as fast as the
// machine allows. The counter sim_s_per_s is simulated match seconds per wall
// second; the goal is at least 300 on one core.
#include "engine/audio/SoundManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/match/HeadlessMatch.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace
{

void BM_HeadlessMatch(benchmark::State& state)
{
    const auto dir = std::filesystem::temp_directory_path() / "lexiclaw-bench-headless-match";
    std::filesystem::create_directories(dir);
    double simulated = 0;
    uint64_t seed = 1;
    for (auto _ : state)
    {
        engine::EngineConfig cfg;
        cfg.dataDir = dir;
        cfg.seed = seed++;
        cfg.randomSeed = false;
        cfg.logToFile = false;
        cfg.jobThreads = 1;
        engine::Engine engine(cfg);
        engine::SoundManager::Install(engine, false);
        lexiclaw::HeadlessMatchOptions options;
        options.mode = lexiclaw::OfflineMode::Arcade;
        const lexiclaw::HeadlessMatchResult r = lexiclaw::RunHeadlessMatch(engine, options);
        simulated += r.simulatedSeconds;
        benchmark::DoNotOptimize(r.stateHash);
    }
    state.counters["sim_s_per_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_HeadlessMatch)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
