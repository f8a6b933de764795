#include "game/word/StringTools.h"

#include <algorithm>

namespace lexiclaw::StringTools {

std::string Alphabetize(std::string_view s)
{
    std::string out(s);
    std::sort(out.begin(), out.end(), [](char a, char b) { return static_cast<unsigned char>(a) < static_cast<unsigned char>(b); });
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
        while (t < sortedLetters.size() && static_cast<unsigned char>(sortedLetters[t]) < uc) ++t;
        if (t == sortedLetters.size() || sortedLetters[t] != c) return false;
        ++t;
    }
    return true;
}

std::string CleanLine(std::string_view line)
{
    std::string out;
    out.reserve(line.size());
    for (char c : line)
        if (c != '\r') out.push_back(c);
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f'; };
    size_t b = 0, e = out.size();
    while (b < e && isSpace(out[b])) ++b;
    while (e > b && isSpace(out[e - 1])) --e;
    std::string trimmed = out.substr(b, e - b);
    for (char& c : trimmed)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return trimmed;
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
