/*
 * Pins down the filter language by feeding texts to SqlFilter::Parse, which gives back either a
 * filter or nothing plus an error text. One test evaluates each accepted filter with Matches
 * against the same FilterColumns row and compares the answer; the other expects each text to be
 * refused with a non-empty error. The only exact message checked is the one that carries a
 * position.
 */
#include "engine/net/SqlFilter.h"

#include <gtest/gtest.h>

using namespace engine::net;

namespace
{
// Sets just the listed indexes; one left out stays unset, which is what the C5 cases below depend
// on.
FilterColumns Columns(std::initializer_list<std::pair<int, int64_t>> values)
{
    FilterColumns c;
    for (auto [i, v] : values)
        c.Set(i, v);
    return c;
}
} // namespace

TEST(SqlFilter, AcceptedTextsMatchAsWritten)
{
    const FilterColumns room = Columns({{0, 1000}, {1, 3}});
    struct Case
    {
        const char* text;
        bool matches;
    } cases[] = {
        {"", true},
        {"C0 BETWEEN 930 AND 1070", true},
        {"C0 BETWEEN 1001 AND 1070", false},
        {"C0 BETWEEN 1000 AND 1000", true},
        {"c0 between 930 and 1070", true},
        {"C0 NOT BETWEEN 930 AND 1070", false},
        {"C0 = 1000", true},
        {"C0 <> 1000", false},
        {"C0 != 999", true},
        {"C0 < 1000", false},
        {"C0 <= 1000", true},
        {"C0 > 999 AND C1 >= 3", true},
        {"C0 > 2000 OR C1 = 3", true},
        {"NOT (C0 > 2000 OR C1 = 3)", false},
        {"(C0 = 1 OR C0 = 1000) AND NOT C1 = 4", true},
        {"1000 = C0", true},
        {"C0 = C0", true},
        {"C1 > -5", true},
        {"C0 BETWEEN -2147483648 AND 2147483647", true},
        // A column the room does not have is unknown: neither it nor its negation matches.
        {"C5 = 0", false},
        {"NOT C5 = 0", false},
        {"C5 = 0 OR C0 = 1000", true},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::string error;
        auto f = SqlFilter::Parse(c.text, error);
        // Stops the test on a refused text, since the next line would otherwise read an empty
        // optional.
        ASSERT_TRUE(f.has_value()) << error;
        EXPECT_EQ(f->Matches(room), c.matches);
    }
}

TEST(SqlFilter, TextOutsideTheGrammarIsRefusedWithAPosition)
{
    // The inner comparison is valid by itself, so forty levels of nesting, here and in the NOT
    // chain below, are the sole ground for refusal.
    const std::string deep = std::string(40, '(') + "C0 = 1" + std::string(40, ')');
    const std::string nots = []
    {
        std::string s;
        for (int i = 0; i < 40; ++i)
            s += "NOT ";
        return s + "C0 = 1";
    }();
    const std::string tooLong = "C0 = 1" + std::string(1100, ' ');
    const std::string refused[] = {
        "C0 = 1; DROP TABLE rooms",
        "C0 = 1 -- comment",
        "C0 = 1 /* x */",
        "C0 = '1000'",
        "C0 = \"1000\"",
        "C0 = 1 OR 1=1; DELETE FROM rooms",
        "C10 = 1",
        "C0 LIKE 1",
        "mmr = 1000",
        "C0 IN (1, 2)",
        "C0 = 1.5",
        "C0 = 1e3",
        "C0 = 99999999999",
        "C0 =",
        "C0 BETWEEN 1",
        "C0 BETWEEN 1 OR 2",
        "(C0 = 1",
        "C0 = 1)",
        "C0",
        "AND C0 = 1",
        "C0 = 1 AND",
        "C0 == 1",
        "SELECT * FROM rooms",
        deep,
        nots,
        tooLong,
    };
    for (auto& text : refused)
    {
        SCOPED_TRACE(text.substr(0, 60));
        std::string error;
        EXPECT_FALSE(SqlFilter::Parse(text, error).has_value());
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    // Positions count from one: the semicolon has six characters before it and is reported at 7.
    SqlFilter::Parse("C0 = 1; DROP TABLE rooms", error);
    EXPECT_EQ(error, "character not allowed at position 7");
}
