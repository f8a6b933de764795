// The word lists from files to a ready dictionary, as the game's loader does it on
// its own thread before the first match (LoadWordLists): the three shipped word
// files read and the lookup structures built, every iteration from scratch (the
// process-wide copy the game keeps is not reused here).
// Goal: <= 10 ms on one core.
#include "BenchSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "game/word/JumbleSolver.h"
#include "game/word/WordDictionary.h"
#include "game/word/WordListLoader.h"

#include <benchmark/benchmark.h>

namespace
{

void BM_DictionaryLoad(benchmark::State& state)
{
    bench_support::TempDataDir dir{"lexiclaw-bench-dictionary"};
    auto engine = bench_support::MakeBenchEngine(dir);
    const lexiclaw::JumbleSolver::Files files;
    size_t words = 0;
    for (auto _ : state)
    {
        const auto paths = lexiclaw::WordListLoader::Resolve(
            *engine, files.fullDictionaryFile, files.normalAnagramWordFile, files.easyAnagramWordFile);
        auto dict = lexiclaw::LoadWordLists(paths);
        words = dict->WordCount();
        benchmark::DoNotOptimize(dict);
    }
    state.counters["words"] = double(words);
}
BENCHMARK(BM_DictionaryLoad)->Unit(benchmark::kMillisecond);

} // namespace
