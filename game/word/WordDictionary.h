#pragma once
// The word structures built once from the shipped word files: the set of valid
// words (`fullDictionary`), the anagram key map (`sortedToOrigs`) and the dealing
// lists by length. Built off the main thread (see JumbleSolver); immutable and
// freely readable from any thread once built.
//
// The set and the key map are flat open-addressing tables over one text buffer:
// about 111,000 words build in a few tens of milliseconds and take a few MB, where
// node-based containers took twice the time and four times the memory.
#include <array>
#include <cstdint>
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
    size_t WordCount() const { return m_offset.empty() ? 0 : m_offset.size() - 1; }
    std::string_view Word(size_t i) const
    {
        return {m_text.data() + m_offset[i], m_offset[i + 1] - m_offset[i] - 1};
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
        return {m_keyText.data() + m_offset[i], m_offset[i + 1] - m_offset[i] - 1};
    }
    uint32_t FindKey(std::string_view key) const;

    std::string m_text;                  // the words, each followed by '\n'
    std::string m_keyText;               // each word's key at the same place
    std::vector<uint32_t> m_offset;      // start of word i; one extra entry ends the last
    std::vector<uint32_t> m_wordSlots;   // word index, kNone when empty
    std::vector<uint32_t> m_keySlots;    // first word of a key, kNone when empty
    std::vector<uint32_t> m_nextSameKey; // next word with the same key, kNone at the end
    uint64_t m_mask = 0;
    size_t m_keyCount = 0;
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
