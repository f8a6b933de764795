/*
 * Keeps a word list as one block of text plus the offset of each kept line, and finds a gloss by
 * binary search over those offsets. FromText checks the lines and keeps only offsets whose words
 * rise in byte order, which FindExact relies on. Find lower-cases its word, tries it as it stands,
 * then tries the bases from InflectionBases in order until one has a gloss. The returned views
 * point into the object's own text, so they must not outlive it.
 */
#include "game/match/WordDefinitions.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "game/word/StringTools.h"

#include <algorithm>

namespace lexiclaw
{

std::shared_ptr<const WordDefinitions> WordDefinitions::FromText(std::string text)
{
    auto d = std::make_shared<WordDefinitions>();
    d->m_text = std::move(text);
    const std::string_view all(d->m_text);
    std::string_view previous;
    size_t start = 0;
    size_t skipped = 0;
    while (start < all.size())
    {
        size_t end = all.find('\n', start);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view line = all.substr(start, end - start);
        const size_t tab = line.find('\t');
        // A line without a tab gets an empty word, which fails the test below before tab + 1 can
        // wrap round to zero.
        const std::string_view word =
            tab == std::string_view::npos ? std::string_view() : line.substr(0, tab);
        // The search below needs the order; a line that breaks it is dropped, not trusted.
        if (!word.empty() && tab + 1 < line.size() && word > previous)
        {
            d->m_lines.push_back(uint32_t(start));
            // Only a kept line moves the mark, and the comparison is strict, so of two
            // neighbouring lines with the same word the first stays and the second counts as
            // skipped.
            previous = word;
        }
        else if (!line.empty())
            ++skipped;
        start = end + 1;
    }
    if (skipped > 0)
        engine::Log::Warn("[WordDefinitions.FromText] {} unreadable or unsorted lines skipped", skipped);
    return d;
}

std::shared_ptr<const WordDefinitions> WordDefinitions::Shipped()
{
    static std::shared_ptr<const WordDefinitions> shipped;
    // The pointer is set even when the file is missing, so the warning comes once and the read is
    // not tried again.
    if (!shipped)
    {
        std::optional<std::string> text = engine::Resources::Text(kResource);
        if (!text) engine::Log::Warn("[WordDefinitions.Shipped] no definitions; words show without them");
        shipped = FromText(text ? std::move(*text) : std::string());
    }
    return shipped;
}

std::string_view WordDefinitions::WordFrom(uint32_t offset) const
{
    const std::string_view rest = std::string_view(m_text).substr(offset);
    return rest.substr(0, rest.find('\t'));
}

std::string_view WordDefinitions::WordAt(size_t i) const
{
    return WordFrom(m_lines[i]);
}

std::string_view WordDefinitions::GlossAt(size_t i) const
{
    std::string_view rest = std::string_view(m_text).substr(m_lines[i]);
    rest = rest.substr(rest.find('\t') + 1);
    rest = rest.substr(0, rest.find('\n'));
    // Text with CRLF line ends leaves a carriage return on the gloss.
    if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
    return rest;
}

std::string_view WordDefinitions::FindExact(std::string_view lowerWord) const
{
    const auto it = std::lower_bound(m_lines.begin(), m_lines.end(), lowerWord,
                                     [this](uint32_t at, std::string_view w) { return WordFrom(at) < w; });
    if (it == m_lines.end()) return {};
    const size_t i = size_t(it - m_lines.begin());
    // lower_bound stops at the first word not less than the one sought: "cab" in a list of "cat"
    // and "dog" lands on "cat", hence the equality test.
    return WordAt(i) == lowerWord ? GlossAt(i) : std::string_view();
}

std::string_view WordDefinitions::Find(std::string_view word) const
{
    const std::string lower = StringTools::ToLower(word);
    if (std::string_view own = FindExact(lower); !own.empty()) return own;
    for (const std::string& base : InflectionBases(lower))
        if (std::string_view g = FindExact(base); !g.empty()) return g;
    return {};
}

namespace
{

// True for a stem that ends consonant, vowel, consonant, unless the last letter is w, x or y:
// "hop" passes, "rain" fails on its two vowels and "play" on its y.
bool ShortVowelStem(std::string_view stem)
{
    const auto vowel = [](char c) { return std::string_view("aeiou").find(c) != std::string_view::npos; };
    const size_t n = stem.size();
    return n >= 3 && !vowel(stem[n - 1]) &&
           std::string_view("wxy").find(stem[n - 1]) == std::string_view::npos && vowel(stem[n - 2]) &&
           !vowel(stem[n - 3]);
}

} // namespace

std::vector<std::string> InflectionBases(std::string_view w)
{
    std::vector<std::string> out;
    // Find takes the first base that has a gloss, so the order of the add calls is the order of
    // preference; a repeated base keeps its earlier place.
    const auto add = [&out](std::string base)
    {
        if (base.size() >= 2 && std::find(out.begin(), out.end(), base) == out.end())
            out.push_back(std::move(base));
    };
    const auto ends = [w](std::string_view s)
    { return w.size() >= s.size() && w.substr(w.size() - s.size()) == s; };
    const auto cut = [w](size_t n) { return std::string(w.substr(0, w.size() - n)); };

    if (ends("ies") && w.size() > 4) add(cut(3) + "y");
    if (ends("es") && w.size() > 3)
    {
        // The whole "es" goes only after these endings: "boxes" gives "box", while "tables" gets
        // "table" from the plain s rule below.
        const std::string stem = cut(2);
        const auto stemEnds = [&stem](std::string_view e)
        { return stem.size() >= e.size() && stem.compare(stem.size() - e.size(), e.size(), e) == 0; };
        if (stemEnds("s") || stemEnds("x") || stemEnds("z") || stemEnds("ch") || stemEnds("sh")) add(stem);
    }
    if (ends("s") && !ends("ss") && w.size() > 3) add(cut(1));
    if (ends("oes") && w.size() > 4) add(cut(2)); // heroes; hoes found hoe just before
    if (ends("ied") && w.size() > 4) add(cut(3) + "y");
    for (std::string_view suffix : {"ed", "ing", "er", "est"})
    {
        // At least three letters must remain, so "king" and "red" are not cut.
        if (!ends(suffix) || w.size() <= suffix.size() + 2) continue;
        const std::string stem = cut(suffix.size());
        // hoped -> hope before hop, rated -> rate before rat: a short-vowel stem
        // usually lost its e (doubling marks the other case: hopped).
        if (ShortVowelStem(stem)) add(stem + "e");
        add(stem);
        add(stem + "e");
        if (stem.size() >= 2 && stem[stem.size() - 1] == stem[stem.size() - 2])
            add(stem.substr(0, stem.size() - 1));
        // "happier" leaves "happi", which becomes "happy" here.
        if ((suffix == "er" || suffix == "est") && stem.back() == 'i')
            add(stem.substr(0, stem.size() - 1) + "y");
    }
    return out;
}

} // namespace lexiclaw
