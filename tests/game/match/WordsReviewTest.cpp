// What the Words page and `--explain` say about a match: definitions found for a
// word or its regular base form, and the best words nobody played in each deal.
#include "game/match/WordsReview.h"
#include "engine/core/Resources.h"
#include "game/match/WordDefinitions.h"
#include "game/word/WordDictionary.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace lexiclaw;

// Checks how a match is explained in words, from the lookup of one definition to the finished text
// lines. The lookup runs on the shipped definitions and on a small damaged text. The review tests
// feed a deal record, an in-memory dictionary, definitions, rules and letter points into
// BuildWordsReview, and one result goes on to WordsReviewLines. The helper here reduces review
// entries to their bare words, so that one comparison checks both content and order.
std::vector<std::string> Words(const std::vector<ReviewWord>& list)
{
    std::vector<std::string> out;
    for (const ReviewWord& w : list)
        out.push_back(w.word);
    return out;
}

TEST(WordDefinitions, ShippedGlossesCoverInflectionsThroughTheirBase)
{
    const auto defs = WordDefinitions::Shipped();
    ASSERT_GT(defs->size(), 40000u) << "the shipped definitions file is missing or cut short";
    struct Case
    {
        const char* word;
        const char* sameAs; // null: a gloss of its own; "": none at all
    };
    // Some forms have two possible bases: hoes could lose -es or just -s, and rated could come
    // from rat or rate. The table pins which one wins.
    const Case cases[] = {
        {"cat", nullptr},     {"CAT", "cat"},     {"cats", "cat"},       {"boxes", "box"},
        {"hoes", "hoe"},      {"wishes", "wish"}, {"ponies", "pony"},    {"jumped", "jump"},
        {"jumps", "jump"},    {"hoped", "hope"},  {"hopped", "hop"},     {"rated", "rate"},
        {"running", nullptr}, {"taller", "tall"}, {"happiest", "happy"}, {"xqzt", ""},
        {"ran", ""}, // irregular forms are not guessed
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.word);
        const std::string_view gloss = defs->Find(c.word);
        // The null test has to come first, because the next branch dereferences sameAs.
        if (c.sameAs == nullptr)
            EXPECT_FALSE(gloss.empty());
        else if (*c.sameAs == '\0')
            EXPECT_TRUE(gloss.empty()) << gloss;
        else
        {
            EXPECT_FALSE(gloss.empty());
            EXPECT_EQ(gloss, defs->Find(c.sameAs));
        }
    }
    EXPECT_NE(defs->Find("cat").find("feline"), std::string_view::npos)
        << "the most common sense comes first";
}

TEST(WordDefinitions, DamagedLinesAreSkippedAndTheRestIsFound)
{
    // Ant, bee and cow survive. Apple sorts before bee and is dropped, yet cow after it is still
    // accepted, and the carriage return must not end up in the gloss of ant.
    const auto defs = WordDefinitions::FromText("ant\ta small insect\r\n"
                                                "no tab on this line\n"
                                                "bee\tmakes honey\n"
                                                "apple\tout of order, so not trusted\n"
                                                "\tno word\n"
                                                "cow\tgives milk");
    EXPECT_EQ(defs->size(), 3u);
    EXPECT_EQ(defs->Find("ant"), "a small insect");
    EXPECT_EQ(defs->Find("bees"), "makes honey");
    EXPECT_EQ(defs->Find("cow"), "gives milk");
    EXPECT_TRUE(defs->Find("apple").empty());
    EXPECT_TRUE(WordDefinitions::FromText("")->Find("ant").empty());
}

TEST(WordsReview, MissedWordsFollowTheMatchRuleLongestFirst)
{
    // Sas and tat need a letter twice that the deal has once, and the one-letter a is not listed
    // even with a minimum of 0.
    const auto dict =
        WordDictionary::Build("cat\nact\ntac\nat\nta\ncats\ncast\nscat\nsat\ntat\nsas\na\n", "", "");
    const auto defs = WordDefinitions::FromText("act\ta deed\ncat\tfeline mammal\n");
    // Letter points: s is rare here, so among the three-letter words SAT outranks CAT.
    const auto points = [](char c) { return c == 's' ? 5 : 1; };
    // The plays mix upper and lower case, and both words must still be left out of the missed
    // ones.
    const DealRecord deal{"tacs", {{0, "CAT", 3}, {1, "scat", 8}}};
    struct Case
    {
        const char* name;
        ReviewRules rules;
        std::vector<std::string> missed;
    };
    // CAST and CATS score 8, SAT 7, ACT and TAC 3; at equal length and score the order is
    // alphabetical.
    const Case cases[] = {
        {"three or more", {3, 20, false, false}, {"CAST", "CATS", "SAT", "ACT", "TAC"}},
        {"all tiles", {0, 20, true, false}, {"CAST", "CATS"}},
        {"at most three", {0, 3, false, false}, {"SAT", "ACT", "TAC", "AT", "TA"}},
        {"palindromes", {0, 20, false, true}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto review = BuildWordsReview({deal}, dict.get(), *defs, c.rules, points);
        ASSERT_EQ(review.size(), 1u);
        EXPECT_EQ(review[0].letters, "TACS");
        EXPECT_EQ(Words(review[0].played), (std::vector<std::string>{"CAT", "SCAT"}));
        EXPECT_EQ(Words(review[0].missed), c.missed);
    }
    const auto review = BuildWordsReview({deal}, dict.get(), *defs, {3, 20, false, false}, points);
    EXPECT_EQ(review[0].played[0].definition, "feline mammal");
    EXPECT_EQ(review[0].played[1].player, 1);
    EXPECT_EQ(review[0].missed[3].definition, "a deed");
    EXPECT_EQ(review[0].missed[0].baseScore, 8);

    // The 1 is the player being addressed, so player 1 reads as "you" and player 0 as "them".
    const std::vector<std::string> lines = WordsReviewLines(review, 1);
    const std::vector<std::string> expected = {"words:", "  deal 1: TACS", "    them CAT (3): feline mammal",
                                               "    you SCAT (8): no definition",
                                               "    missed CAST (8): no definition"};
    // The range below takes five lines and would run past the end of a shorter list.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5), expected);
}

TEST(WordsReview, ADealWithRepeatedTilesFindsWordsUsingEachTileOnce)
{
    // The tiles hold two t's but one o, so TOT fits while TOOT and OTTO do not.
    const auto dict = WordDictionary::Build("tot\ntoot\notto\nto\n", "", "");
    const auto defs = WordDefinitions::FromText("");
    const auto review = BuildWordsReview({{"tot", {}}}, dict.get(), *defs, {}, nullptr);
    EXPECT_EQ(Words(review[0].missed), (std::vector<std::string>{"TOT", "TO"}));
    // Without a dictionary the deal is still listed, just with no missed words.
    EXPECT_TRUE(BuildWordsReview({{"tot", {}}}, nullptr, *defs, {}, nullptr)[0].missed.empty());
}

} // namespace
