#include "game/word/WordListLoader.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "game/word/JumbleSolver.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

namespace lexiclaw
{

namespace
{

std::string ReadWhole(const std::filesystem::path& file)
{
    if (file.empty()) return {};
    std::ifstream in(file, std::ios::binary);
    if (!in)
    {
        engine::Log::Error("[WordListLoader.Load] cannot read the word list '{}'", file.string());
        return {};
    }
    std::string text;
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    if (size > 0)
    {
        text.resize(size_t(size));
        in.seekg(0, std::ios::beg);
        in.read(text.data(), size);
        text.resize(size_t(in.gcount()));
    }
    return text;
}

// The load threads, joined when the program ends so none is cut off mid-build (a
// program may quit before its word lists are ready).
struct LoadThreads
{
    std::vector<std::thread> threads;
    ~LoadThreads()
    {
        for (auto& t : threads)
            if (t.joinable()) t.join();
    }
};

} // namespace

std::filesystem::path ShippedPrebuiltDictionary()
{
    if (const char* file = std::getenv("LEXICLAW_PREBUILT_WORDS"); file && *file) return file;
#ifdef LEXICLAW_PREBUILT_DICTIONARY
    return LEXICLAW_PREBUILT_DICTIONARY;
#else
    return {};
#endif
}

std::shared_ptr<const WordDictionary> LoadWordLists(const WordListFiles& files)
{
    // The word list is read even with prebuilt tables: its fingerprint is what tells
    // tables made from it from stale ones, and a fall-back build needs it anyway.
    const std::string full = ReadWhole(files.fullDictionary);
    if (full.empty())
        engine::Log::Error("[WordListLoader.Load] the dictionary '{}' is empty or missing",
                           files.fullDictionary.string());
    const std::string normal = ReadWhole(files.normalAnagrams);
    const std::string easy = ReadWhole(files.easyAnagrams);
    if (!files.prebuilt.empty())
    {
        std::error_code ec;
        if (!std::filesystem::exists(files.prebuilt, ec))
            engine::Log::Info("[WordListLoader.Load] there is no prebuilt dictionary '{}'; building the "
                              "dictionary from the word lists",
                              files.prebuilt.string());
        else if (auto loaded = WordDictionary::FromPrebuilt(files.prebuilt, WordDictionary::SourceHash(full),
                                                            normal, easy);
                 loaded.dict)
            return loaded.dict;
        else
            engine::Log::Warn(
                "[WordListLoader.Load] the prebuilt dictionary '{}' is not used: {}; building the "
                "dictionary from the word lists",
                files.prebuilt.string(), loaded.error);
    }
    return WordDictionary::Build(full, normal, easy);
}

std::shared_ptr<WordListLoader> WordListLoader::Start(const WordListFiles& files)
{
    // One load per set of files for the whole process: every engine (a test runs
    // many) shares it, and it is never built twice.
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<WordListLoader>> loads;
    static LoadThreads threads;
    const std::string key = files.fullDictionary.string() + '\n' + files.normalAnagrams.string() + '\n' +
                            files.easyAnagrams.string() + '\n' + files.prebuilt.string();
    std::lock_guard lock(mutex);
    auto& load = loads[key];
    if (load) return load;
    load = std::make_shared<WordListLoader>();
    std::promise<std::shared_ptr<const WordDictionary>> promise;
    load->m_result = promise.get_future().share();
    WordListLoader* self = load.get();
    // A thread of its own rather than the engine's jobs: the load outlives any one
    // engine, and nothing of an engine is touched on it.
    threads.threads.emplace_back(
        [self, files, promise = std::move(promise)]() mutable
        {
            self->m_builtOn = std::this_thread::get_id();
            promise.set_value(LoadWordLists(files));
        });
    return load;
}

WordListFiles WordListLoader::Resolve(engine::Engine& engine, const std::string& fullName,
                                      const std::string& normalName, const std::string& easyName)
{
    auto& res = engine.resources();
    const auto find = [&](const std::string& name)
    { return res.Locate(name).value_or(std::filesystem::path()); };
    // The build makes tables for the shipped full dictionary only.
    const bool shipped = fullName == JumbleSolver::Files{}.fullDictionaryFile;
    return {find(fullName), find(normalName), find(easyName),
            shipped ? ShippedPrebuiltDictionary() : std::filesystem::path()};
}

std::shared_ptr<WordListLoader> WordListLoader::StartShipped(engine::Engine& engine)
{
    const JumbleSolver::Files names;
    return Start(
        Resolve(engine, names.fullDictionaryFile, names.normalAnagramWordFile, names.easyAnagramWordFile));
}

bool WordListLoader::Ready() const
{
    return m_result.valid() && m_result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

std::shared_ptr<const WordDictionary> WordListLoader::Get() const
{
    return Ready() ? m_result.get() : nullptr;
}

std::shared_ptr<const WordDictionary> WordListLoader::Wait() const
{
    return m_result.valid() ? m_result.get() : nullptr;
}

} // namespace lexiclaw
