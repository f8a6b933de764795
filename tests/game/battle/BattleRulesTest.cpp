/*
 * Checks the battle rules as plain functions: numbers and strings go in, a result comes out, and
 * no world or scene is built. Several tests walk a table of cases and add the input to the failure
 * message, so one wrong row does not hide the others. Some rules are tested as a chain, as the
 * battle needs them: the key made from a word is fed to the lane search, and the capped speed to
 * the travel time.
 */
#include "game/battle/BattleRules.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lexiclaw::battle;

// Full groups come first and the rest goes last: 32 gives 15, 15 and 2. An exact multiple such as
// 45 must not add an empty group, and zero or negative health gives none.
TEST(BattleRules, WordHealthIsChunkedIntoGroupsOfAtMostFifteen)
{
    struct Case
    {
        int health;
        std::vector<int> groups;
    };
    const Case cases[] = {
        {-3, {}}, {0, {}}, {1, {1}}, {15, {15}}, {16, {15, 1}}, {32, {15, 15, 2}}, {45, {15, 15, 15}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChunkHealth(c.health), c.groups) << "health " << c.health;
}

TEST(BattleRules, WordGoesToTheLaneOfItsFirstLetter)
{
    // Mixed case on purpose, since keys match whatever their case. "qu" can never match, because
    // the key taken from a word is a single letter.
    const std::vector<std::string> lanes{"C", "a", "T", "qu"};
    struct Case
    {
        const char* word;
        bool singleLane;
        int lane;
    };
    const Case cases[] = {
        {"cat", false, 0},   {"apple", false, 1},
        {"Tree", false, 2},  {"zebra", false, 0}, // no Z lane: lane 0
        {"queen", false, 0},                      // "Q" is not "QU"
        {"tree", true, 1},                        // single lane: key "A"
        {"", false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LaneForKey(lanes, LaneKeyForWord(c.word, c.singleLane)), c.lane)
            << c.word << " single " << c.singleLane;
}

TEST(BattleRules, LanesAreClampedIntoTheCurrentRange)
{
    EXPECT_EQ(ClampLane(7, 4), 3);
    EXPECT_EQ(ClampLane(-2, 4), 0);
    EXPECT_EQ(ClampLane(2, 4), 2);
    // With no lanes at all the result is 0, not the -1 that count - 1 would give.
    EXPECT_EQ(ClampLane(5, 0), 0);
}

TEST(BattleRules, FightsTakeTheSmallerHealthFromBothOrConvertWithAPalindrome)
{
    struct Case
    {
        int a;
        bool aPal;
        int b;
        bool bPal;
        FightOutcome expected;
    };
    // Against a palindrome the other crowd ends with the smaller of the two healths and changes
    // sides. With 4 against 10 it takes 10 - 4 = 6 and keeps 4; with 5 against 12 it takes nothing
    // and keeps its 5.
    const Case cases[] = {
        {10, false, 4, false, {4, 4, false, false}}, // weaker dies, stronger keeps 6
        {5, false, 5, false, {5, 5, false, false}},  // equal: both die
        {3, true, 8, true, {3, 3, false, false}},    // both palindromes fight normally
        {4, true, 10, false, {4, 6, false, true}},   // palindrome dies, enemy keeps 4 and turns
        {10, false, 4, true, {6, 4, true, false}},   // the same seen from the other crowd
        {12, true, 5, false, {5, 0, false, true}},   // palindrome keeps 7, enemy converted whole
    };
    for (const Case& c : cases)
    {
        const FightOutcome o = ResolveFight(c.a, c.aPal, c.b, c.bPal);
        EXPECT_EQ(o.damageToA, c.expected.damageToA) << c.a << " vs " << c.b;
        EXPECT_EQ(o.damageToB, c.expected.damageToB) << c.a << " vs " << c.b;
        EXPECT_EQ(o.flipA, c.expected.flipA) << c.a << " vs " << c.b;
        EXPECT_EQ(o.flipB, c.expected.flipB) << c.a << " vs " << c.b;
    }
}

TEST(BattleRules, SpeedIsCappedAndNeverDividesByZero)
{
    EXPECT_FLOAT_EQ(CappedTroopSpeed(2.f), 1.25f);
    // Time is 5 divided by speed: 5 / 1.25 = 4.
    EXPECT_FLOAT_EQ(TimeToReachTarget(CappedTroopSpeed(2.f)), 4.f);
    EXPECT_FLOAT_EQ(CappedTroopSpeed(0.8f), 0.8f);
    EXPECT_FLOAT_EQ(TimeToReachTarget(1.f), 5.f);
    EXPECT_FLOAT_EQ(TimeToReachTarget(2.5f), 2.f); // items may go past the cap
    // Standing still or a negative speed gives a very long time instead of infinity or a time
    // below zero.
    EXPECT_GT(TimeToReachTarget(0.f), 1e5f);
    EXPECT_GT(TimeToReachTarget(-1.f), 1e5f);
}

TEST(BattleRules, SplitPutsTheHalvesInNeighbouringLanesWithinTheBoard)
{
    struct Case
    {
        int lane, health, count;
        SplitPlan plan;
    };
    // The copy gets three quarters of the health, rounded up: 8 gives 6, and 1 stays 1. It goes
    // one lane to the left and the splitting group one to the right, each clamped to the board.
    const Case cases[] = {
        {0, 8, 5, {6, 0, 1}}, // leftmost: the copy stays in lane 0
        {4, 8, 5, {6, 3, 4}}, // rightmost: the splitting group stays put
        {2, 5, 5, {4, 1, 3}}, // ceil(3.75) = 4
        {0, 1, 1, {1, 0, 0}}, // single lane
    };
    for (const Case& c : cases)
    {
        const SplitPlan p = PlanSplit(c.lane, c.health, c.count);
        EXPECT_EQ(p.copyHealth, c.plan.copyHealth) << "lane " << c.lane;
        EXPECT_EQ(p.copyLane, c.plan.copyLane) << "lane " << c.lane;
        EXPECT_EQ(p.ownLane, c.plan.ownLane) << "lane " << c.lane;
    }
}

TEST(BattleRules, HouseDamageIsFlooredScaledAndNeverNegative)
{
    struct Case
    {
        float damage;
        int health;
        bool suddenDeath;
        float multiplier;
        int expected;
    };
    // The multiplier is applied before rounding down: 3 * 1.5 = 4.5 gives 4. Sudden death ignores
    // the damage and takes the whole 10 health. Negative damage and NaN both come out as 0.
    const Case cases[] = {
        {7.f, 10, false, 1.f, 7},  {2.9f, 10, false, 1.f, 2}, {1.f, 10, true, 1.f, 10},
        {3.f, 10, false, 1.5f, 4}, {-5.f, 10, false, 1.f, 0}, {NAN, 10, false, 1.f, 0},
        {0.5f, 10, false, 1.f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HouseDamage(c.damage, c.health, c.suddenDeath, c.multiplier), c.expected) << c.damage;
}

TEST(BattleRules, CrowdSizeLabelAndSkinFollowHealthLevelAndOwner)
{
    EXPECT_FLOAT_EQ(CrowdSizeFactor(0), 0.8f);
    EXPECT_FLOAT_EQ(CrowdSizeFactor(15), 2.6f);
    // Growth stops at 15, the largest group a word is split into.
    EXPECT_FLOAT_EQ(CrowdSizeFactor(40), 2.6f);
    EXPECT_FLOAT_EQ(CrowdLabelY(15), 0.4f);
    EXPECT_NEAR(DamageNumberX(5, 10, 0.f), 0.f, 1e-6f);

    struct Case
    {
        SkinQuery q;
        const char* key;
    };
    // A true first field wins over level and owner. After that, owner 1 gets the skin of the
    // level, while the player's own skin name counts only in the row without a level; if that is
    // empty too, SINGLEPLAYER is used.
    const Case cases[] = {
        {{true, "1234fishflu", 1, "NINJACAT"}, "SIPAPIS"},
        {{false, "1234fishflu", 1, ""}, "FISHFLU"},
        {{false, "1234fishflu", 0, ""}, "FISHFLUPILL"},
        {{false, "levelChapter_deathXXXXX", 1, ""}, "REAPERCAT"},
        {{false, "levelChapter_deathXXXXX", 0, "NINJACAT"}, "SINGLEPLAYER"},
        {{false, "zombieslevel9988", 1, ""}, "ZOMBIECAT"},
        {{false, "", 0, "PIRATECAT"}, "PIRATECAT"},
        {{false, "", 1, ""}, "SINGLEPLAYER"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CrowdSkinKey(c.q), c.key) << c.q.levelId << " owner " << c.q.ownerID;
    EXPECT_EQ(CrowdLetterValue("1234fishflu", 1, 3), 29);
    EXPECT_EQ(CrowdLetterValue("1234fishflu", 0, 3), 28);
    // Without a level the given 3 comes back unchanged; in the level above, the result also
    // depends on the owner.
    EXPECT_EQ(CrowdLetterValue("", 0, 3), 3);
}

TEST(BattleRules, SlerpReachesBothEndsAndKeepsLengthOnTheWay)
{
    const engine::Vec2 a{0.f, -500.f}, b{10.f, -480.f};
    EXPECT_NEAR(Slerp(a, b, 0.f).y, a.y, 1e-3f);
    EXPECT_NEAR(Slerp(a, b, 1.f).x, b.x, 1e-3f);
    EXPECT_NEAR(Slerp(a, b, 1.f).y, b.y, 1e-3f);
    // A straight line would pass through (50, 50), only about 70.7 from the origin, so a length of
    // 100 shows that the path follows the arc.
    const engine::Vec2 mid = Slerp({100.f, 0.f}, {0.f, 100.f}, 0.5f);
    EXPECT_NEAR(mid.Length(), 100.f, 1e-3f);
    // Through the origin (start on one side, target on the other) it goes straight.
    EXPECT_NEAR(Slerp({0.f, -10.f}, {0.f, 10.f}, 0.5f).y, 0.f, 1e-3f);
}
