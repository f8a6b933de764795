#pragma once
// One tile kind of the alphabet file "letter,score,index,count".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lexiclaw
{

struct AlphabetScore
{
    std::string letter;
    int32_t score = 0;
    int32_t index = 0;
    int32_t count = 0;

    bool operator==(const AlphabetScore&) const = default;
};

/// Parses the alphabet file: lines at line feeds, fields at commas. A line without
/// four fields or with a non-number in fields 1 to 3 is reported and skipped; an
/// index that differs from the line's position is reported (received deals are
/// looked up by position).
std::vector<AlphabetScore> ParseAlphabet(std::string_view text, std::vector<std::string>* problems = nullptr);

} // namespace lexiclaw
