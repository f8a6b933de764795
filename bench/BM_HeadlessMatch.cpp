// `lexiclaw --headless --seed N` as the program runs it: an engine set up as main()
// sets it up, every app scene registered (so the match scene is the app's, with its
// screen pieces), and the program's own headless runner, play-by-play printed (to
// /dev/null here). One iteration is one whole arcade match, the word lists built once
// per process as in the program. The counter sim_s_per_s is simulated match seconds
// per wall second. Goal: at least 2,000 on one core.
#include "BenchSupport.h"
#include "app/AppScenes.h"
#include "app/Headless.h"
#include "app/Options.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace
{

/// Sends stdout to /dev/null while it lives.
struct QuietStdout
{
    int saved = -1;
    QuietStdout()
    {
        std::fflush(stdout);
        saved = ::dup(1);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0)
        {
            ::dup2(null, 1);
            ::close(null);
        }
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        if (saved >= 0)
        {
            ::dup2(saved, 1);
            ::close(saved);
        }
    }
};

void BM_HeadlessMatch(benchmark::State& state)
{
    bench_support::TempDataDir dir{"lexiclaw-bench-headless-match"};
    double simulated = 0;
    uint64_t seed = 1;
    int failed = 0;
    for (auto _ : state)
    {
        app::Options options;
        options.headless = true;
        options.seed = seed++;
        options.dataDir = dir.path.string();
        engine::EngineConfig config;
        config.dataDir = options.dataDir;
        config.seed = *options.seed;
        config.randomSeed = false;
        engine::Engine engine(config);
        for (auto& s : app::AppSceneList())
            engine.scenes().Register(s.name, s.build);
        int rc = 0;
        {
            QuietStdout quiet;
            rc = app::RunHeadless(engine, options);
        }
        if (rc != 0) ++failed;
        simulated += engine.time().unscaledTime;
    }
    state.counters["sim_s_per_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["unfinished"] = failed;
}
BENCHMARK(BM_HeadlessMatch)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
