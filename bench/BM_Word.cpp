// Word structures: building the dictionary from the shipped files, the word test of
// every submission and the computer opponent's random peeling search.
//   Goals: BM_DictionaryBuild <= 60 ms, BM_IsAWord <= 100 ns, BM_CreateAIWordList
//   (9 tiles) <= 100 us, and all word structures <= 40 MB (counters of
//   BM_DictionaryBuild: structures_MiB counts their heap bytes, resident_MiB the
//   growth of the process while building).
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "game/word/JumbleSolver.h"
#include "game/word/WordDictionary.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{

std::string ReadContent(const char* name)
{
    std::ifstream in(engine::DefaultContentDir() / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Texts
{
    std::string full = ReadContent("Words/fulldictionary.txt");
    std::string normal = ReadContent("Words/normalanagrams.txt");
    std::string easy = ReadContent("Words/easyanagrams.txt");
};

const Texts& ShippedTexts()
{
    static const Texts texts;
    return texts;
}

const lexiclaw::WordDictionary& ShippedDictionary()
{
    static auto dict =
        lexiclaw::WordDictionary::Build(ShippedTexts().full, ShippedTexts().normal, ShippedTexts().easy);
    return *dict;
}

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

void BM_DictionaryBuild(benchmark::State& state)
{
    const Texts& t = ShippedTexts();
    const long before = ResidentKiB();
    long grown = 0;
    for (auto _ : state)
    {
        auto dict = lexiclaw::WordDictionary::Build(t.full, t.normal, t.easy);
        grown = std::max(grown, ResidentKiB() - before);
        benchmark::DoNotOptimize(dict);
    }
    state.counters["words"] = double(ShippedDictionary().WordCount());
    state.counters["resident_MiB"] = double(grown) / 1024.0;
    state.counters["structures_MiB"] = double(ShippedDictionary().MemoryBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_DictionaryBuild)->Unit(benchmark::kMillisecond);

void BM_IsAWord(benchmark::State& state)
{
    lexiclaw::JumbleSolver solver(
        std::shared_ptr<const lexiclaw::WordDictionary>(&ShippedDictionary(), [](const auto*) {}));
    solver.Awake();
    // A mix of words and misses, upper and lower case, as players submit them.
    const char* probes[] = {"cat", "PLANETS", "Walked", "xqzt", "lexiclaw", "rainbow", "to", "Abandonment"};
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(solver.IsAWord(probes[i++ & 7]));
    }
}
BENCHMARK(BM_IsAWord);

void BM_CreateAIWordList(benchmark::State& state)
{
    const auto& dict = ShippedDictionary();
    engine::Random random(42);
    const char* deals[] = {"planetsir", "triangles", "education", "chocolate"};
    size_t i = 0;
    size_t found = 0;
    for (auto _ : state)
    {
        auto words = lexiclaw::JumbleSolver::PeelWords(dict, deals[i++ & 3], 2, 9, random, false);
        found += words.size();
        benchmark::DoNotOptimize(words);
    }
    state.counters["words_per_deal"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_CreateAIWordList)->Unit(benchmark::kMicrosecond);

} // namespace
