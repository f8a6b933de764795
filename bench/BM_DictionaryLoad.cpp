// The word lists from files to a ready dictionary, as the game loads them before
// its first match: the three shipped word files read and the lookup structures
// built, every iteration from scratch (no process-wide copy reused).
// Goal: <= 10 ms on one core.
#include "BenchSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "game/word/JumbleSolver.h"
#include "game/word/WordDictionary.h"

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
        auto& res = engine->resources();
        const auto full = res.LoadText(files.fullDictionaryFile);
        const auto normal = res.LoadText(files.normalAnagramWordFile);
        const auto easy = res.LoadText(files.easyAnagramWordFile);
        auto dict =
            lexiclaw::WordDictionary::Build(full.value_or(""), normal.value_or(""), easy.value_or(""));
        words = dict->WordCount();
        benchmark::DoNotOptimize(dict);
    }
    state.counters["words"] = double(words);
}
BENCHMARK(BM_DictionaryLoad)->Unit(benchmark::kMillisecond);

} // namespace
