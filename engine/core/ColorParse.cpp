/*
 * Turns colour text into a Color with channels in 0..1. ParseColor sends text starting with '#' to
 * ParseHexColor and looks anything else up in a name table, whose hex values go through the same
 * parser.
 */
#include "engine/core/ColorParse.h"

#include <algorithm>
#include <cctype>

namespace engine
{

namespace
{

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) {
                                                  // tolower needs a value in unsigned char range, so
                                                  // plain chars, which may be negative, are cast
                                                  // first.
                                                  return std::tolower(static_cast<unsigned char>(x)) ==
                                                         std::tolower(static_cast<unsigned char>(y));
                                              });
}

} // namespace

std::optional<Color> ParseHexColor(std::string_view text)
{
    // Only one '#' is dropped; a second fails as a non-digit.
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    const size_t n = text.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
    // Digit values, 0 to 15. Multiplying a short-form digit by 17 repeats it: 8 becomes 136, which
    // is 0x88.
    int v[8];
    for (size_t i = 0; i < n; ++i)
        if ((v[i] = HexDigit(text[i])) < 0) return std::nullopt;
    // Short forms repeat each digit: "#F80" is "#FF8800".
    auto channel = [&](size_t i)
    { return n <= 4 ? float(v[i] * 17) / 255.f : float(v[2 * i] * 16 + v[2 * i + 1]) / 255.f; };
    // Without alpha digits the colour is opaque.
    const bool alpha = n == 4 || n == 8;
    return Color{channel(0), channel(1), channel(2), alpha ? channel(3) : 1.f};
}

std::optional<Color> ParseColor(std::string_view text)
{
    if (text.empty()) return std::nullopt;
    // Hex without '#' is accepted only by ParseHexColor; here "F80" is looked up as a name and
    // gives nullopt.
    if (text.front() == '#') return ParseHexColor(text);
    // The HTML colour names content files use.
    struct Named
    {
        std::string_view name;
        std::string_view hex;
    };
    static constexpr Named kNames[] = {
        {"red", "#FF0000"},       {"cyan", "#00FFFF"},   {"blue", "#0000FF"},    {"darkblue", "#0000A0"},
        {"lightblue", "#ADD8E6"}, {"purple", "#800080"}, {"yellow", "#FFFF00"},  {"lime", "#00FF00"},
        {"fuchsia", "#FF00FF"},   {"white", "#FFFFFF"},  {"silver", "#C0C0C0"},  {"grey", "#808080"},
        {"gray", "#808080"},      {"black", "#000000"},  {"orange", "#FFA500"},  {"brown", "#A52A2A"},
        {"maroon", "#800000"},    {"green", "#008000"},  {"olive", "#808000"},   {"navy", "#000080"},
        {"teal", "#008080"},      {"aqua", "#00FFFF"},   {"magenta", "#FF00FF"},
    };
    for (const Named& n : kNames)
        if (EqualsIgnoreCase(text, n.name)) return ParseHexColor(n.hex);
    return std::nullopt;
}

} // namespace engine
