// Player names: the cat name rule, the blocked-word checks and the room-code filter.
#include "tests/support/HeadlessWorld.h"

#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Utf8.h"
#include "game/menu/InputSanitizer.h"
#include "game/word/RoomInputSanitizer.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace lexiclaw;

// Checks three kinds of text a player meets by feeding them small fixed inputs and comparing exact
// results. Names are drawn from a seeded random source, so the draws repeat from run to run. The
// name check compares against a block list handed over as raw text; that list is static state
// shared between InputSanitizer objects, so its tests run in a fixture that resets it. The
// room-code rule is a static function over a text, a cursor position and one typed character, and
// needs no world.
TEST(CatNames, ShippedSetsAndRuleMakeFirstThenLast)
{
    testing_support::HeadlessWorld world;
    const CatNames& names = CatNames::Shipped();
    EXPECT_EQ(names.rule, "%100first%100last");
    ASSERT_NE(names.Set("first"), nullptr);
    ASSERT_NE(names.Set("last"), nullptr);
    EXPECT_EQ(names.Set("first")->size(), 43u);
    EXPECT_EQ(names.Set("last")->size(), 100u);
    engine::Random random(7);
    for (int i = 0; i < 200; ++i)
    {
        const std::string name = names.Generate(random);
        bool matched = false;
        // The rule joins both parts without a separator, so there is no place to split on. Each
        // first name that is a prefix is tried, and the remainder must equal a whole last name.
        for (const auto& f : *names.Set("first"))
            if (name.rfind(f, 0) == 0 &&
                std::count(names.Set("last")->begin(), names.Set("last")->end(), name.substr(f.size())))
                matched = true;
        EXPECT_TRUE(matched) << name;
    }
}

TEST(CatNames, RuleChancesAndUnderscores)
{
    CatNames n;
    // The number is a chance in percent: 0 keeps "Never" out, 100 brings the last part in, and its
    // underscore comes out as a space.
    n.rule = "%0first%100last";
    n.sets = {{"first", {"Never"}}, {"last", {"Mr_Paws"}}};
    engine::Random random(1);
    EXPECT_EQ(n.Generate(random), "Mr Paws");
}

class NameChecks : public ::testing::Test
{
  protected:
    void SetUp() override { InputSanitizer::ResetShared(); }
    void TearDown() override { InputSanitizer::ResetShared(); }
    testing_support::HeadlessWorld world;
};

TEST_F(NameChecks, NoListOrShortNameIsRefused)
{
    InputSanitizer s;
    EXPECT_FALSE(s.CheckAcceptable("Happy Luna")); // no list yet: names stay local
    InputSanitizer::SetListFromBody("badcat");
    // Three letters are refused although the list does not hold them; four pass. The list has to
    // be set first, or both would be refused like the name above.
    EXPECT_FALSE(s.CheckAcceptable("Abc"));
    EXPECT_TRUE(s.CheckAcceptable("Abcd"));
}

TEST_F(NameChecks, WholeNameAndSubstringsAgainstTheList)
{
    InputSanitizer::SetListFromBody("grumpy\nhiss\nBadWord\n");
    EXPECT_EQ(InputSanitizer::shortestString(), 4);
    struct Row
    {
        const char* name;
        bool substrings;
        bool ok;
    };
    const Row rows[] = {
        {"Grumpy", false, false},                                // whole name, any case
        {"GrumpyCat", false, true},                              // substrings not checked
        {"GrumpyCat", true, false},                              // contains "grumpy"
        {"MrHissy", true, false},                                // contains "hiss" (the shortest entry)
        {"BadWordy", true, true},                                // upper-case entries can never match
        {"Jolly Luna", true, true}, {"ÉCLAIRhiss", true, false}, // lower-cased letter by letter, any script
    };
    for (const Row& row : rows)
    {
        // The substring flag belongs to one object, while the list set above serves them all.
        InputSanitizer s;
        s.CheckSubstrings = row.substrings;
        EXPECT_EQ(s.CheckAcceptable(row.name), row.ok) << row.name;
    }
}

TEST_F(NameChecks, TrailingLineFeedDoesNotBlockEveryName)
{
    // The text after the last line feed is empty, and an empty entry would be found inside any
    // name. The expected 5 is below the six letters of "meanie", so shortestString is a bound, not
    // necessarily an entry's length.
    InputSanitizer::SetListFromBody("meanie\n");
    EXPECT_EQ(InputSanitizer::shortestString(), 5);
    InputSanitizer s;
    EXPECT_TRUE(s.CheckAcceptable("Happy Luna"));
    EXPECT_FALSE(s.CheckAcceptable("Mr Meanie"));
}

TEST_F(NameChecks, UnreachableEndpointKeepsNoList)
{
    world.engine().prefs().SetString(InputSanitizer::kWebHostPref, "http://127.0.0.1:9");
    EXPECT_EQ(InputSanitizer::BlockListUrl(), "http://127.0.0.1:9/blacklist");
    auto* go = world.Create("NameField");
    go->AddComponent<InputSanitizer>();
    ASSERT_TRUE(world.WaitUntil([] { return !InputSanitizer::downloading(); }));
    EXPECT_FALSE(InputSanitizer::HasList());
    EXPECT_TRUE(world.log().Contains("[InputSanitizer.Download] blocked words not downloaded: "));
}

TEST(RoomCodeField, LettersOnlyInUpperCase)
{
    struct Row
    {
        char32_t in;
        char32_t out;
    };
    const Row rows[] = {{U'a', U'A'}, {U'Q', U'Q'}, {U'z', U'Z'}, {U'é', U'É'}, {U'ж', U'Ж'},
                        {U'1', 0},    {U' ', 0},    {U'-', 0},    {U'_', 0}};
    for (const Row& row : rows)
    {
        // Validate takes the position by reference: an accepted letter moves it from 2 to 3, a
        // refused one returns 0 and leaves it at 2.
        int pos = 2;
        EXPECT_EQ(RoomInputSanitizer::Validate(U"AB", pos, row.in), row.out) << uint32_t(row.in);
        EXPECT_EQ(pos, row.out ? 3 : 2) << uint32_t(row.in);
    }
}
