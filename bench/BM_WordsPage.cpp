// What opening the end screen's Words page costs on the main thread, in its two
// parts: reading the shipped definitions file into its searchable form (done once
// per run, at the first opening) and building the review of a long match (every
// deal's words looked up, the best missed words found from the tiles).
// Goal: each well under a 60 Hz frame (16 ms) on one core.
#include "BenchSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "game/match/WordDefinitions.h"
#include "game/match/WordsReview.h"
#include "game/word/JumbleSolver.h"
#include "game/word/WordListLoader.h"

#include <benchmark/benchmark.h>

namespace
{

void BM_WordDefinitionsLoad(benchmark::State& state)
{
    bench_support::TempDataDir dir{"lexiclaw-bench-definitions"};
    auto engine = bench_support::MakeBenchEngine(dir);
    size_t entries = 0;
    for (auto _ : state)
    {
        auto text = engine->resources().LoadText(lexiclaw::WordDefinitions::kResource);
        auto defs = lexiclaw::WordDefinitions::FromText(text ? std::move(*text) : std::string());
        entries = defs->size();
        benchmark::DoNotOptimize(defs);
    }
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_WordDefinitionsLoad)->Unit(benchmark::kMillisecond);

void BM_WordsReviewOfALongMatch(benchmark::State& state)
{
    bench_support::TempDataDir dir{"lexiclaw-bench-review"};
    auto engine = bench_support::MakeBenchEngine(dir);
    const lexiclaw::JumbleSolver::Files files;
    const auto dict = lexiclaw::LoadWordLists(lexiclaw::WordListLoader::Resolve(
        *engine, files.fullDictionaryFile, files.normalAnagramWordFile, files.easyAnagramWordFile));
    auto text = engine->resources().LoadText(lexiclaw::WordDefinitions::kResource);
    const auto defs = lexiclaw::WordDefinitions::FromText(text ? std::move(*text) : std::string());
    // Thirty nine-tile deals with four words each: a long arcade run.
    const char* tiles[] = {"mourned", "humaner", "painters", "cloudiest", "strangely", "readings"};
    std::vector<lexiclaw::DealRecord> deals;
    for (int i = 0; i < 30; ++i)
    {
        lexiclaw::DealRecord d{tiles[i % 6], {}};
        for (int w = 0; w < 4; ++w)
            d.words.push_back({w % 2, std::string(d.letters.substr(0, 3 + size_t(w))), 5});
        deals.push_back(std::move(d));
    }
    size_t missed = 0;
    for (auto _ : state)
    {
        auto review = lexiclaw::BuildWordsReview(deals, dict.get(), *defs, {3, 20, false, false}, nullptr);
        missed = review.size() * review[0].missed.size();
        benchmark::DoNotOptimize(review);
    }
    state.counters["missed"] = double(missed);
}
BENCHMARK(BM_WordsReviewOfALongMatch)->Unit(benchmark::kMillisecond);

} // namespace
