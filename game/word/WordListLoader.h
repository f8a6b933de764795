#pragma once
// The word lists' load: the three word files read and the dictionary built on a
// thread of its own, once per process for each set of files, so the game can start
// it early (at launch) and a match scene never waits for it on the main thread.
//
// Threading: Start, Ready and Get are main-thread calls that never block; Wait
// blocks until the build is done (for programs with no frame loop to keep alive:
// the terminal match, tools, tests).
#include "game/word/WordDictionary.h"

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace engine
{
class Engine;
}

namespace lexiclaw
{

struct WordListFiles
{
    std::filesystem::path fullDictionary;
    std::filesystem::path normalAnagrams;
    std::filesystem::path easyAnagrams;
    /// The full dictionary's tables made at build time (optional). Used when it was
    /// made from this very `fullDictionary`; otherwise the tables are built again.
    std::filesystem::path prebuilt;
};

/// Where the build puts the shipped dictionary's prebuilt tables; the environment
/// variable LEXICLAW_PREBUILT_WORDS, when set, names another file.
std::filesystem::path ShippedPrebuiltDictionary();

/// Reads the files and makes the dictionary, on the calling thread: from the
/// prebuilt tables when there are fitting ones, else built from the word lists
/// (logged, with the reason). A file that cannot be read counts as empty (and is
/// logged).
std::shared_ptr<const WordDictionary> LoadWordLists(const WordListFiles& files);

class WordListLoader
{
  public:
    /// The load of `files`, started now unless it already was (same files, same load).
    static std::shared_ptr<WordListLoader> Start(const WordListFiles& files);
    /// The load of the shipped word files of `engine`'s content (the resource names
    /// JumbleSolver uses by default). Main thread.
    static std::shared_ptr<WordListLoader> StartShipped(engine::Engine& engine);
    /// The files `engine` resolves for the three resource names (an empty path for a
    /// missing one), with the prebuilt tables when `fullName` is the shipped full
    /// dictionary's. Main thread.
    static WordListFiles Resolve(engine::Engine& engine, const std::string& fullName,
                                 const std::string& normalName, const std::string& easyName);

    bool Ready() const;
    /// The dictionary once Ready(), else nullptr.
    std::shared_ptr<const WordDictionary> Get() const;
    /// The dictionary, waiting for the build if need be.
    std::shared_ptr<const WordDictionary> Wait() const;
    /// The thread the build ran on (valid once Ready()).
    std::thread::id builtOn() const { return m_builtOn; }

  private:
    std::shared_future<std::shared_ptr<const WordDictionary>> m_result;
    std::thread::id m_builtOn;
};

} // namespace lexiclaw
