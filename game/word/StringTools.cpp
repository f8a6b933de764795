#include "game/word/StringTools.h"

#include <algorithm>

namespace lexiclaw::StringTools
{

std::string Alphabetize(std::string_view s)
{
    std::string out(s);
    std::sort(out.begin(), out.end(),
              [](char a, char b) { return static_cast<unsigned char>(a) < static_cast<unsigned char>(b); });
    return out;
}

bool IsSubset(std::string_view w, std::string_view sortedLetters)
{
    if (w.size() > sortedLetters.size()) return false;
    const std::string need = Alphabetize(w);
    size_t t = 0;
    for (char c : need)
    {
        const auto uc = static_cast<unsigned char>(c);
        // Tiles smaller than the needed letter are skipped; once a tile is larger
        // the needed letter cannot come later in sorted tiles.
        while (t < sortedLetters.size() && static_cast<unsigned char>(sortedLetters[t]) < uc)
            ++t;
        if (t == sortedLetters.size() || sortedLetters[t] != c) return false;
        ++t;
    }
    return true;
}

std::string CleanLine(std::string_view line)
{
    // One pass to find the trimmed span and one to copy it: this runs for every
    // line of the dictionary, so it allocates at most once per word.
    auto isSpace = [](char c)
    { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    size_t b = 0, e = line.size();
    while (b < e && isSpace(line[b]))
        ++b;
    while (e > b && isSpace(line[e - 1]))
        --e;
    std::string out;
    out.reserve(e - b);
    for (size_t i = b; i < e; ++i)
    {
        const char c = line[i];
        if (c == '\r') continue;
        out.push_back((c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c);
    }
    return out;
}

std::string ToLower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

std::string ToUpper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

std::vector<std::string_view> Split(std::string_view s, char sep)
{
    std::vector<std::string_view> out;
    size_t start = 0;
    while (true)
    {
        const size_t pos = s.find(sep, start);
        if (pos == std::string_view::npos)
        {
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, pos - start));
        start = pos + 1;
    }
}

} // namespace lexiclaw::StringTools
