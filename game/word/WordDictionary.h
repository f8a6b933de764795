#pragma once
// The word structures built once from the shipped word files: the set of valid
// words, the anagram key map and the dealing lists by length. Built off the main
// thread (see JumbleSolver); immutable and freely readable once built.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace lexiclaw {

/// Word lists are filed by length into slots 0..15; longer words are not filed.
inline constexpr int lengthOfNumberedWords = 16;
using WordsByLength = std::array<std::vector<std::string>, lengthOfNumberedWords>;

struct TransparentStringHash
{
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

class WordDictionary
{
public:
    using WordSet = std::unordered_set<std::string, TransparentStringHash, std::equal_to<>>;
    /// Key -> every dictionary word with that key. The views point into `fullDictionary`,
    /// whose nodes never move, so they live exactly as long as this object.
    using KeyMap = std::unordered_map<std::string, std::vector<std::string_view>, TransparentStringHash, std::equal_to<>>;

    /// Builds from the three raw texts (one word per line). Any thread.
    static std::shared_ptr<const WordDictionary> Build(std::string_view fullDictText, std::string_view normalAnagramText,
                                                       std::string_view easyAnagramText);

    /// `lowerWord` must already be lower case.
    bool Contains(std::string_view lowerWord) const { return fullDictionary.find(lowerWord) != fullDictionary.end(); }
    /// The dictionary words whose sorted letters are `key`, or nullptr.
    const std::vector<std::string_view>* WordsForKey(std::string_view key) const
    {
        auto it = sortedToOrigs.find(key);
        return it == sortedToOrigs.end() ? nullptr : &it->second;
    }

    WordSet fullDictionary;
    KeyMap sortedToOrigs;
    WordsByLength normalAnagrams;
    WordsByLength easyAnagrams;
};

/// Calls `fn(cleanLine)` for every line of `text` (split at line feeds), cleaned as
/// word files are: carriage returns dropped, trimmed, lower-cased.
template <typename Fn>
void ForEachWordLine(std::string_view text, Fn&& fn);

} // namespace lexiclaw

#include "game/word/StringTools.h"

template <typename Fn>
void lexiclaw::ForEachWordLine(std::string_view text, Fn&& fn)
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
