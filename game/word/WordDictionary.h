#pragma once
// The word structures built once from the shipped word files: the set of valid
// words (`fullDictionary`), the anagram key map (`sortedToOrigs`) and the dealing
// lists by length. Built off the main thread (see WordListLoader); immutable and
// freely readable from any thread once built.
//
// The set and the key map are flat open-addressing tables over one text buffer, all
// of it in one allocation laid out exactly as the prebuilt dictionary file stores it:
// the build tool writes that block once, and the game reads it back in one go and
// checks it instead of building the tables again at every start.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lexiclaw
{

/// Word lists are filed by length into slots 0..15; longer words are not filed.
inline constexpr int lengthOfNumberedWords = 16;
using WordsByLength = std::array<std::vector<std::string>, lengthOfNumberedWords>;

class WordDictionary
{
  public:
    /// Builds from the three raw texts (one word per line). Any thread.
    static std::shared_ptr<const WordDictionary> Build(std::string_view fullDictText,
                                                       std::string_view normalAnagramText,
                                                       std::string_view easyAnagramText);

    /// The prebuilt file's bytes for this dictionary's word tables (the dealing lists
    /// are not in it). `sourceHash` is SourceHash() of the full dictionary text it
    /// was built from, so a reader can tell a file made from other word lists.
    std::string Prebuilt(uint64_t sourceHash) const;
    /// The fingerprint of a full dictionary text that a prebuilt file records.
    static uint64_t SourceHash(std::string_view fullDictText);

    struct Loaded
    {
        std::shared_ptr<const WordDictionary> dict; // null when the file was refused
        std::string error;                          // why it was refused, for the log
    };
    /// The dictionary from a prebuilt file, with the dealing lists filed from their
    /// texts. Refused, with a reason and never a crash, when the file is missing,
    /// short, of another version, damaged, inconsistent, or made from a full
    /// dictionary whose SourceHash is not `expectedSourceHash`. Any thread.
    static Loaded FromPrebuilt(const std::filesystem::path& file, uint64_t expectedSourceHash,
                               std::string_view normalAnagramText, std::string_view easyAnagramText);
    /// Whether this dictionary came from a prebuilt file rather than a build.
    bool fromPrebuilt() const { return m_fromPrebuilt; }

    /// Whether `lowerWord` (already lower case) is a dictionary word.
    bool Contains(std::string_view lowerWord) const;
    /// Calls `fn(word)` for every dictionary word whose sorted letters are `key`, in
    /// dictionary file order; returns how many there were.
    template <typename Fn> size_t ForEachWordWithKey(std::string_view key, Fn&& fn) const
    {
        size_t n = 0;
        for (uint32_t w = FindKey(key); w != kNone; w = m_nextSameKey[w], ++n)
            fn(Word(w));
        return n;
    }
    /// Number of distinct dictionary words, and the i-th in file order.
    size_t WordCount() const { return m_wordCount; }
    std::string_view Word(size_t i) const
    {
        return {m_text + m_offset[i], m_offset[i + 1] - m_offset[i] - 1};
    }
    /// Number of distinct anagram keys.
    size_t KeyCount() const { return m_keyCount; }
    /// Heap bytes held by all the structures (for the memory budget).
    size_t MemoryBytes() const;

    WordsByLength normalAnagrams;
    WordsByLength easyAnagrams;

  private:
    static constexpr uint32_t kNone = 0xffffffffu;
    std::string_view Key(size_t i) const
    {
        return {m_keyText + m_offset[i], m_offset[i + 1] - m_offset[i] - 1};
    }
    uint32_t FindKey(std::string_view key) const;
    /// Points the views below into m_block for the given sizes.
    void Lay(size_t wordCount, size_t slotCount, size_t textBytes);
    void FileDealingLists(std::string_view normalAnagramText, std::string_view easyAnagramText);

    // One block: offsets (wordCount + 1), word slots, key slots (slotCount each),
    // next-same-key (wordCount), all uint32_t; then the words' text and the keys' text.
    std::unique_ptr<uint32_t[]> m_block;
    size_t m_blockBytes = 0;
    const uint32_t* m_offset = nullptr;      // start of word i; one extra entry ends the last
    const uint32_t* m_wordSlots = nullptr;   // word index, kNone when empty
    const uint32_t* m_keySlots = nullptr;    // first word of a key, kNone when empty
    const uint32_t* m_nextSameKey = nullptr; // next word with the same key, kNone at the end
    const char* m_text = nullptr;            // the words, each followed by '\n'
    const char* m_keyText = nullptr;         // each word's key at the same place
    size_t m_wordCount = 0;
    size_t m_slotCount = 0;
    size_t m_textBytes = 0;
    uint64_t m_mask = 0;
    size_t m_keyCount = 0;
    bool m_fromPrebuilt = false;
};

/// Calls `fn(cleanLine)` for every line of `text` (split at line feeds), cleaned as
/// word files are: carriage returns dropped, trimmed, lower-cased.
template <typename Fn> void ForEachWordLine(std::string_view text, Fn&& fn);

} // namespace lexiclaw

#include "game/word/StringTools.h"

template <typename Fn> void lexiclaw::ForEachWordLine(std::string_view text, Fn&& fn)
{
    // A line feed ends a line, so a file ending in one has no empty last line.
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        fn(StringTools::CleanLine(text.substr(start, end - start)));
        start = end + 1;
    }
}
