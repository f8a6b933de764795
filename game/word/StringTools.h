#pragma once
// Small string helpers of the word game: the anagram key of a word and the subset
// test the computer opponent uses to find words in a deal.
#include <string>
#include <string_view>
#include <vector>

namespace lexiclaw
{

namespace StringTools
{

/// `s` with its characters sorted by character code ("tca" -> "act").
std::string Alphabetize(std::string_view s);

/// Whether the letters of `w` can be taken from `sortedLetters` (which must already
/// be sorted), each tile used at most once. Case-sensitive, by character code; false
/// when `w` is longer than the tiles.
bool IsSubset(std::string_view w, std::string_view sortedLetters);

/// One line of a word file as the game reads it: carriage returns removed,
/// surrounding white space trimmed, lower-cased.
std::string CleanLine(std::string_view line);

/// ASCII lower case.
std::string ToLower(std::string_view s);
std::string ToUpper(std::string_view s);

/// Splits at every `sep`; empty pieces are kept ("a,,b" gives three pieces).
std::vector<std::string_view> Split(std::string_view s, char sep);

} // namespace StringTools

} // namespace lexiclaw
