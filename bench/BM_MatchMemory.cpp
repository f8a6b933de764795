// Memory over a session of matches: one process, one engine, the app's scenes, and
// ten whole headless arcade matches through the program's own runner, one after
// another as a player plays them. Counters: resident memory (MB) after the first,
// third and tenth match, the peak, and the growth from the third match to the tenth
// (goal: none). Resident memory counts what the allocator keeps for reuse too, so a
// few MB of wobble is not a leak; a steady climb is.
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
#include <fstream>
#include <string>

namespace
{

/// A /proc/self/status figure ("VmRSS", "VmHWM") in MB, or 0 when unreadable.
double StatusMb(const std::string& key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return 0;
}

void BM_MatchMemory(benchmark::State& state)
{
    constexpr int kMatches = 10;
    bench_support::TempDataDir dir{"lexiclaw-bench-match-memory"};
    double rss[kMatches] = {};
    int unfinished = 0;
    for (auto _ : state)
    {
        app::Options options;
        options.headless = true;
        options.dataDir = dir.path.string();
        auto engine = bench_support::MakeBenchEngine(dir, 7);
        for (auto& s : app::AppSceneList())
            engine->scenes().Register(s.name, s.build);
        for (int m = 0; m < kMatches; ++m)
        {
            options.seed = uint64_t(m + 1);
            std::fflush(stdout);
            const int saved = ::dup(1);
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) ::dup2(null, 1);
            if (app::RunHeadless(*engine, options) != 0) ++unfinished;
            std::fflush(stdout);
            if (saved >= 0) ::dup2(saved, 1);
            if (null >= 0) ::close(null);
            if (saved >= 0) ::close(saved);
            rss[m] = StatusMb("VmRSS");
        }
    }
    state.counters["rss_after_1_mb"] = rss[0];
    state.counters["rss_after_3_mb"] = rss[2];
    state.counters["rss_after_10_mb"] = rss[kMatches - 1];
    state.counters["growth_3_to_10_mb"] = rss[kMatches - 1] - rss[2];
    state.counters["peak_mb"] = StatusMb("VmHWM");
    state.counters["unfinished"] = unfinished;
}
BENCHMARK(BM_MatchMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
