/*
 * Turns alphabet text into a list of tile kinds, checking line by line. An unreadable line is
 * reported and dropped, while a wrong index is reported but its tile kept. Reports go to the log
 * and, if the caller passed a list, to that as well.
 */
#include "game/word/AlphabetScore.h"

#include "engine/core/Log.h"
#include "game/word/StringTools.h"

#include <charconv>

namespace lexiclaw
{

namespace
{

bool ParseInt(std::string_view s, int32_t& out)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    // from_chars stops at the first character it can't use, so the end check is what rejects
    // "12x". A number too large for int32_t fails through ec.
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size() && !s.empty();
}

} // namespace

std::vector<AlphabetScore> ParseAlphabet(std::string_view text, std::vector<std::string>* problems)
{
    std::vector<AlphabetScore> out;
    auto report = [&](std::string msg)
    {
        engine::Log::Error("[GameController.LoadAlphabet] {}", msg);
        if (problems) problems->push_back(std::move(msg));
    };
    int lineNo = 0;
    for (std::string_view line : StringTools::Split(text, '\n'))
    {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A trailing line feed would otherwise read as a bogus tile kind.
        if (line.empty()) continue;
        const auto fields = StringTools::Split(line, ',');
        AlphabetScore a;
        if (fields.size() < 4 || !ParseInt(fields[1], a.score) || !ParseInt(fields[2], a.index) ||
            !ParseInt(fields[3], a.count))
        {
            report("alphabet line " + std::to_string(lineNo) + " is not letter,score,index,count: '" +
                   std::string(line) + "'");
            continue;
        }
        a.letter = std::string(fields[0]);
        // Compared with the tiles kept so far, not the line number: if the line with index 2 is
        // dropped, the next one, with index 3, is reported as expected 2.
        if (a.index != int32_t(out.size()))
            report("alphabet line " + std::to_string(lineNo) + " has index " + std::to_string(a.index) +
                   ", expected " + std::to_string(out.size()));
        out.push_back(std::move(a));
    }
    return out;
}

} // namespace lexiclaw
