#pragma once
// JumbleSolver holds every word list of the game: the dictionary (is this a word?),
// the dealing lists (a random word to deal tiles from) and the numbered lists the
// computer opponent searches. One per scene.
//
// Threading: the dictionary and dealing lists are read and built off the main thread
// by the word-list loader (WordListLoader), which the game starts at launch; the
// match scene is not built before they are ready, so the solver has them from its
// first frame. Without a dictionary IsAWord answers false and GetRandomWord falls
// back to the numbered lists. Everything else is main-thread only.
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Singleton.h"
#include "game/word/WordDictionary.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lexiclaw
{

class JumbleSolver : public engine::Singleton<JumbleSolver>
{
  public:
    /// The word files, by resource name. The numbered and palindrome lists are
    /// `wordsFolder` + "listofwords_" + N (or "palindrome").
    struct Files
    {
        std::string fullDictionaryFile = "Words/fulldictionary";
        std::string normalAnagramWordFile = "Words/normalanagrams";
        std::string easyAnagramWordFile = "Words/easyanagrams";
        std::string wordsFolder = "Words/";
    };

    JumbleSolver() = default;
    explicit JumbleSolver(Files files) : m_files(std::move(files)) {}
    /// Uses structures built earlier (tests, or a new scene reusing the last one's)
    /// instead of building them again.
    explicit JumbleSolver(std::shared_ptr<const WordDictionary> prebuilt) : m_dict(std::move(prebuilt)) {}

    /// Takes the dictionary of the loader for its files (see the threading note).
    void Awake() override;

    /// Whether `v`, lower-cased, is a dictionary word; false before the build is done.
    bool IsAWord(std::string_view v) const;
    bool IsDictionaryReady() const { return loadingComplete; }

    /// A random dealing word of `numLetters` (clamped into 2..15) letters: from the easy
    /// list when asked and it has such words, else the normal list, else the numbered
    /// list of that length. Empty only when no list has a word of that length.
    std::string GetRandomWord(int numLetters, bool useEasyWordList);

    /// Fills `wordLetterList` from the numbered lists (or, with `requirePalindrome`,
    /// the palindrome list). Called at every match setup; the lists of an earlier
    /// match are dropped first, so a palindrome match never keeps ordinary words.
    void CreateListOfNLetterWords(bool requirePalindrome);

    /// Words the opponent may play from `letters`, found by peeling random tiles off
    /// the sorted tiles 100 times. The shortest length comes from the match settings.
    std::vector<std::string> CreateAIWordList(std::string_view letters, int maxLetters);

    /// Appends every numbered-list word that fits `letters` to `wordList`, 100 words a
    /// frame and one more frame per length. `wordList` must outlive the sequence (the
    /// opponent owns both); the sequence ends early if the solver goes.
    engine::Routine FillEntireWordList(std::string letters, int maxLetters,
                                       std::vector<std::string>& wordList);

    /// `str` with its characters sorted by code.
    static std::string sorted(std::string_view str);

    /// The peeling search on its own, for a given shortest length (see CreateAIWordList).
    static std::vector<std::string> PeelWords(const WordDictionary& dict, std::string_view letters,
                                              int minLetters, int maxLetters, engine::Random& random,
                                              bool logWords);

    const WordsByLength& wordLetterList() const { return m_wordLetterList; }
    /// The built structures, or nullptr before the build is done.
    const WordDictionary* dictionary() const { return m_dict.get(); }
    const Files& files() const { return m_files; }

    static constexpr int kPeelPasses = 100;
    static constexpr int kWordsPerFrame = 100;

  private:
    void AppendList(std::string_view resource, bool fileByLength, int slot);

    Files m_files;
    std::shared_ptr<const WordDictionary> m_dict;
    WordsByLength m_wordLetterList;
    bool loadingComplete = false;
};

} // namespace lexiclaw
