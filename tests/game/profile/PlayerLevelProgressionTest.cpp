// The level track: points from rating changes, levels from points, bar fill.
#include "game/profile/PlayerLevelProgression.h"

#include <gtest/gtest.h>

using namespace lexiclaw::QV;

namespace
{

// Level 1 covers points 0 to 99 and level 2 starts at 100; a next threshold of -1 marks level 2 as
// the last. win and lose are percentages, so by default a gain counts in full and a loss counts
// half.
PlayerLevelProgression TwoLevels(int win = 100, int lose = 50)
{
    return PlayerLevelProgression(
        {{1, 0, 100, win, lose, "L1", "B1", "b1"}, {2, 100, -1, win, lose, "L2", "B2", "b2"}});
}

// Takes the level first, while Progress lists points first, so the two are easy to swap.
int64_t P(int level, int points)
{
    return Progress{points, level}.Packed();
}

} // namespace

TEST(PlayerLevelProgression, RatingChangesMovePointsWithinTheLevelRules)
{
    const PlayerLevelProgression table = TwoLevels();
    EXPECT_EQ(table.config[1].nextPointThreshold, INT32_MAX); // no next level
    struct Case
    {
        const char* name;
        int64_t from;
        int delta;
        Progress to;
    };
    // The halved loss is applied before the limits: 105 - 10 = 95 falls below level 2's base and
    // is held at 100, and 10 - 15 = -5 is held at 0.
    const Case cases[] = {
        {"rise into level 2", P(1, 90), 15, {105, 2}},
        {"fall stops at the level's base", P(2, 105), -20, {100, 2}},
        {"fall never below 0 in level 1", P(1, 10), -30, {0, 1}},
        {"lose modifier halves the loss", P(1, 50), -30, {35, 1}},
        {"no change", P(1, 42), 0, {42, 1}},
        {"beyond the last threshold stays in the last level", P(2, 100), 100000, {100100, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Progress::Unpack(table.ChangePoints(c.from, c.delta)), c.to);
    }
    // The one-way methods leave the progress unchanged for a negative amount; only ChangePoints
    // accepts either sign.
    EXPECT_EQ(table.IncreasePoints(P(1, 5), -3), P(1, 5));
    EXPECT_EQ(table.DecreasePoints(P(1, 5), -3), P(1, 5));
}

TEST(PlayerLevelProgression, PointsRoundHalfToEven)
{
    // With both modifiers at 50, odd changes land on a half in both directions, and the totals
    // stay inside level 1, so no level limit affects the rounding.
    const PlayerLevelProgression table = TwoLevels(50, 50);
    struct Case
    {
        int from, delta, to;
    };
    // 50 % of 1 is 0.5 -> 0; of 3 is 1.5 -> 2; of 5 is 2.5 -> 2; of 7 is 3.5 -> 4.
    const Case cases[] = {{0, 1, 0},    {0, 3, 2},    {0, 5, 2},   {0, 7, 4},
                          {50, -1, 50}, {50, -3, 48}, {50, -5, 48}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.delta));
        EXPECT_EQ(Progress::Unpack(table.ChangePoints(P(1, c.from), c.delta)).points, c.to);
    }
}

TEST(PlayerLevelProgression, LevelsBasesAndBarFill)
{
    const PlayerLevelProgression table = TwoLevels();
    EXPECT_EQ(table.GetLevelFromPoints(0), 1);
    EXPECT_EQ(table.GetLevelFromPoints(99), 1);
    EXPECT_EQ(table.GetLevelFromPoints(100), 2);
    EXPECT_EQ(table.GetBasePointsFromLevel(2), 100);
    // A level past the table takes the last level's base, and one below it gives 0.
    EXPECT_EQ(table.GetBasePointsFromLevel(7), 100);
    EXPECT_EQ(table.GetBasePointsFromLevel(-3), 0);
    // The level comes from the packed value and the points from the second argument: 25 of level
    // 1's 100 points is 0.25.
    EXPECT_FLOAT_EQ(table.GetPercentage(P(1, 25), 25), 0.25f);
    EXPECT_FLOAT_EQ(table.GetPercentage(P(1, 25), 150), 1.f); // clamped
    EXPECT_FLOAT_EQ(table.GetPercentage(P(1, 25), -5), 0.f);
    EXPECT_FLOAT_EQ(table.GetPercentage(P(2, 100), 100), 1.f); // the last level is always full
    EXPECT_EQ(table.BadgeForLevel(2), "b2");
    EXPECT_EQ(table.BadgeForLevel(1), "b1");
    EXPECT_EQ(table.MaxLevel(), 2);
}

TEST(PlayerLevelProgression, PackedFormKeepsLevelHighAndPointsLow)
{
    EXPECT_EQ(P(3, 250), (int64_t(3) << 32) | 250);
    // Negative points must not spread their sign bits into the high half, or the level 2 would be
    // lost.
    EXPECT_EQ(Progress::Unpack(P(2, -1)), (Progress{-1, 2}));
    EXPECT_EQ(Progress::Unpack(P(0, 0)), (Progress{0, 0}));
}

TEST(PlayerLevelProgression, TableReadsFromContentText)
{
    // Neither level gives modifiers, so the win modifier falls back to 100, and the threshold of
    // -5 shows that -1 is not the only value meaning no next level.
    const auto table = PlayerLevelProgression::FromJson(R"({"levels":[
        {"level":1,"basePoint":0,"nextPointThreshold":10,"levelTitle":"One","badgeImage":"badges/badge-01"},
        {"level":2,"basePoint":10,"nextPointThreshold":-5}]})");
    ASSERT_EQ(table.MaxLevel(), 2);
    EXPECT_EQ(table.config[0].winPointsModifier, 100);
    EXPECT_EQ(table.config[0].levelTitle, "One");
    EXPECT_EQ(table.config[1].nextPointThreshold, INT32_MAX);
    EXPECT_EQ(PlayerLevelProgression::FromJson("nope").MaxLevel(), 0);
    // An empty table answers without crashing.
    const PlayerLevelProgression empty;
    EXPECT_EQ(empty.GetLevelFromPoints(5), 0);
    // With no levels there is no modifier or limit to apply, so 5 + 10 is simply 15 and the level
    // stays 0.
    EXPECT_EQ(empty.ChangePoints(P(0, 5), 10), P(0, 15));
}
