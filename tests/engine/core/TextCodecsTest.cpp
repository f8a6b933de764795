// The engine's text helpers: the UTF-8 codec, colours written as text and fields
// of JSON records.
#include "engine/core/ColorParse.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Utf8.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace engine;

// Checks how the text helpers treat good and bad input, largely through tables of input and
// expected result. The UTF-8 tests decode broken bytes and encode values that are no character,
// and expect U+FFFD in their place. The colour parser reports failure as an empty optional, while
// Color::FromHex and the JSON readers answer with a fallback. The helpers are called directly,
// with no engine or world behind them.
TEST(Utf8, BrokenBytesReadAsOneReplacementEachAndGoodOnesSurvive)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        std::u32string decoded;
    };
    const char32_t R = 0xFFFD;
    // A sequence cut short costs one replacement for each of its bytes: E2 82 lacks its third byte
    // and gives two, not one.
    const Case cases[] = {
        {"ascii", "cat", U"cat"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x90\xB1", U"\u00E9\u20AC\U0001F431"},
        {"stray continuation", "a\x80z", {U'a', R, U'z'}},
        {"cut short at the end", "a\xE2\x82", {U'a', R, R}},
        {"cut short by a new character", "\xE2\x82z", {R, R, U'z'}},
        {"overlong slash", "\xC0\xAF", {R, R}},
        {"overlong three-byte NUL", "\xE0\x80\x80", {R, R, R}},
        {"surrogate", "\xED\xA0\x80", {R, R, R}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"invalid lead bytes", "\xF8\xFF", {R, R}},
        {"largest and smallest of each length", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xF4\x8F\xBF\xBF",
         U"\u007F\u0080\u07FF\u0800\U0010FFFF"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DecodeUtf8(c.bytes), c.decoded) << c.what;
        // Decoding and encoding again gives well-formed text that decodes the same.
        EXPECT_EQ(DecodeUtf8(EncodeUtf8(DecodeUtf8(c.bytes))), c.decoded) << c.what;
    }
}

TEST(Utf8, EncodingReplacesWhatIsNoCharacter)
{
    EXPECT_EQ(EncodeUtf8(U'\u00E9'), "\xC3\xA9");
    // A surrogate and the first value past U+10FFFF have no encoding of their own; both become EF
    // BF BD, which is U+FFFD in UTF-8.
    EXPECT_EQ(EncodeUtf8(char32_t(0xD800)), "\xEF\xBF\xBD");
    EXPECT_EQ(EncodeUtf8(char32_t(0x110000)), "\xEF\xBF\xBD");
}

TEST(ColorParse, HexFormsAndNames)
{
    struct Case
    {
        const char* text;
        std::optional<Color> color;
    };
    // Short forms double each digit, so the 8 in #F80 is 88 in hex, 136 of 255. A fourth short
    // digit, or a fourth pair, is alpha; without it alpha is 1.
    const Case cases[] = {
        {"#FF8000", Color{1.f, 128 / 255.f, 0.f, 1.f}},
        {"ff8000", std::nullopt}, // hex needs its "#" here, or it could be a name
        {"#F80", Color{1.f, 136 / 255.f, 0.f, 1.f}},
        {"#F808", Color{1.f, 136 / 255.f, 0.f, 136 / 255.f}},
        {"#00000080", Color{0.f, 0.f, 0.f, 128 / 255.f}},
        {"Grey", Color{128 / 255.f, 128 / 255.f, 128 / 255.f, 1.f}},
        {"darkblue", Color{0.f, 0.f, 160 / 255.f, 1.f}},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"#GG0000", std::nullopt},
        {"#12345", std::nullopt},
        {"notacolour", std::nullopt},
    };
    for (const Case& c : cases)
    {
        const std::optional<Color> got = ParseColor(c.text);
        // Stops here on a mismatch, because the comparisons below dereference c.color and need it
        // to hold a value.
        ASSERT_EQ(got.has_value(), c.color.has_value()) << c.text;
        if (got)
        {
            EXPECT_FLOAT_EQ(got->r, c.color->r) << c.text;
            EXPECT_FLOAT_EQ(got->g, c.color->g) << c.text;
            EXPECT_FLOAT_EQ(got->b, c.color->b) << c.text;
            EXPECT_FLOAT_EQ(got->a, c.color->a) << c.text;
        }
    }
    // ParseHexColor accepts the digits without the "#" that ParseColor insists on.
    EXPECT_EQ(ParseHexColor("ff8000"), ParseColor("#FF8000"));
    // FromHex keeps its promise of the long forms only.
    const Color fallback{0.25f, 0.25f, 0.25f, 1.f};
    EXPECT_EQ(Color::FromHex("#F80", fallback), fallback);
    EXPECT_EQ(Color::FromHex("red", fallback), fallback);
    EXPECT_FLOAT_EQ(Color::FromHex("#FF8000", fallback).g, 128 / 255.f);
}

TEST(JsonFields, MissingOrMistypedFieldsGiveTheFallback)
{
    const nlohmann::json j = nlohmann::json::parse(
        R"({"name": "Luna", "n": 6, "f": 2.75, "big": 1e12, "neg": -9000000000, "huge": 18446744073709551615,
            "yes": true, "text6": "6"})");
    EXPECT_EQ(JsonText(j, "name"), "Luna");
    EXPECT_EQ(JsonText(j, "n", "none"), "none");
    EXPECT_EQ(JsonText(j, "missing", "none"), "none");
    EXPECT_EQ(JsonInt(j, "n"), 6);
    // The fraction is dropped, not rounded: 2.75 gives 2.
    EXPECT_EQ(JsonInt(j, "f"), 2);
    // Values beyond the range of int are clamped to the nearer limit.
    EXPECT_EQ(JsonInt(j, "big"), std::numeric_limits<int>::max());
    EXPECT_EQ(JsonInt(j, "neg"), std::numeric_limits<int>::min());
    // This is the largest unsigned 64-bit number; taken as signed it would read as -1 and miss the
    // upper limit.
    EXPECT_EQ(JsonInt(j, "huge"), std::numeric_limits<int>::max());
    EXPECT_EQ(JsonInt(j, "text6", 3), 3);
    EXPECT_FLOAT_EQ(JsonNumber(j, "f"), 2.75f);
    EXPECT_FLOAT_EQ(JsonNumber(j, "n"), 6.f);
    EXPECT_FLOAT_EQ(JsonNumber(j, "name", 1.5f), 1.5f);
    EXPECT_TRUE(JsonFlag(j, "yes"));
    EXPECT_TRUE(JsonFlag(j, "n", true));
    EXPECT_FALSE(JsonFlag(j, "missing"));
    // Not an object at all: every field is missing.
    const nlohmann::json list = nlohmann::json::array({1, 2});
    EXPECT_EQ(JsonText(list, "name", "x"), "x");
    EXPECT_EQ(JsonInt(list, "n", 4), 4);
}
