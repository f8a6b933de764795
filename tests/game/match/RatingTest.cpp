/*
 * Checks the number rules behind matches: how ratings move after a result, which ratings may meet,
 * and how difficulty values climb with time. The tests are mostly tables of input and expected
 * output, so a changed constant shows up as a failed row. The last test joins the parts: a fake
 * remote source hands text to the progression info, which parses it into curves and keeps its
 * defaults where the text is unusable.
 */
#include "game/match/MMRCalc.h"
#include "game/word/MatchProgressionInfo.h"
#include "game/word/ProgressionCurveDef.h"

#include <gtest/gtest.h>

#include <map>

using namespace lexiclaw;

// The table fits an Elo update with 20 points at stake, where the rating gap counts in whole steps
// of 200 and the change is cut towards zero. A gap of 199 is no step, so an even game moves 10. A
// gap of 250 is one step: the weaker side expects 1/11, wins 20 * 10/11 = 18.18, cut to 18, and
// loses 1.8, cut to 1.
TEST(MMRCalc, RatingUpdateTable)
{
    const MMRCalc calc;
    struct Case
    {
        int a, b;
        bool aWins;
        int newA, newB;
    } cases[] = {
        {1000, 1000, true, 1010, 990},   {1000, 1000, false, 990, 1010}, {1000, 1250, true, 1018, 1232},
        {1000, 1250, false, 999, 1251},  {1000, 1199, true, 1010, 1189}, {1500, 1000, true, 1500, 1000},
        {1500, 1000, false, 1481, 1019},
    };
    for (const auto& c : cases)
    {
        const auto [na, nb] = calc.ComputeNewRating(c.a, c.b, c.aWins);
        EXPECT_EQ(na, c.newA) << c.a << " v " << c.b << (c.aWins ? " won" : " lost");
        EXPECT_EQ(nb, c.newB) << c.a << " v " << c.b << (c.aWins ? " won" : " lost");
    }
    // A divisor of 0 treats every rating as equal; extreme ratings do not overflow.
    EXPECT_EQ(MMRCalc::ComputeNewRating(500, 3000, 1.f, 0.f, 20, 0), (std::pair<int, int>{510, 2990}));
    // Twice the points at stake doubles the change in an even game: 40 * 0.5 = 20.
    EXPECT_EQ(MMRCalc(40, 200).ComputeNewRating(1000, 1000, true), (std::pair<int, int>{1020, 980}));
    const auto far = MMRCalc::ComputeNewRating(0, MMRCalc::MaxMMR, 1.f, 0.f, 20, 200);
    // Player 0 had next to no chance against the highest rating, so the win earns the full 20
    // points.
    EXPECT_EQ(far.first, 20);
}

// The window is the rating plus or minus a reach that grows with each try: 70, 90, 110, 125 around
// 1000, and everyone on the fourth retry. The reach depends on the rating's group, which is why
// 950 gets 50 and 951 gets 70. The ends are cut to 0 and 99999: 30 - 50 gives 0, and 99990 + 350
// gives 99999.
TEST(MMRCalc, MatchmakingWindows)
{
    const MMRCalc calc;
    struct Case
    {
        int rating, tries, low, high;
    } cases[] = {
        {1000, 0, 930, 1070}, {1000, 1, 910, 1090}, {1000, 2, 890, 1110},
        {1000, 3, 875, 1125}, {1000, 4, 0, 99999},  {950, 0, 900, 1000},
        {951, 0, 881, 1021},  {30, 0, 0, 80},       {99990, 3, 99640, 99999},
    };
    for (const auto& c : cases)
        EXPECT_EQ(calc.FindMatchingmakingRankRange(c.rating, c.tries), (std::pair<int, int>{c.low, c.high}))
            << c.rating << " attempt " << c.tries;
    // Upper limits belong to the lower group: 950 is still in 0 and 3000 still in 4. Whatever lies
    // above 3000 stays in 5.
    const std::map<int, int> groups{{0, 0},    {950, 0},  {951, 1},  {1150, 1},  {1500, 2},
                                    {2100, 3}, {3000, 4}, {3001, 5}, {200000, 5}};
    for (const auto& [rating, group] : groups)
        EXPECT_EQ(calc.FindGroup(rating), group) << rating;
}

TEST(ProgressionCurveDef, EvaluatesInSteps)
{
    // Starts at 4 and adds 1 for each full 30 seconds, up to 8: 119 s holds three full steps and
    // gives 7, 120 s holds four and gives 8.
    const ProgressionCurveDef curve(4, 8, 1, 30);
    const std::map<float, float> at{{-1.f, 4.f},  {0.f, 4.f},   {29.9f, 4.f}, {30.f, 5.f},
                                    {119.f, 7.f}, {120.f, 8.f}, {1000.f, 8.f}};
    for (const auto& [t, v] : at)
        EXPECT_FLOAT_EQ(curve.EvalCurve(t), v) << "t=" << t;
    EXPECT_FLOAT_EQ(ProgressionCurveDef(4, 8, 1, 0).EvalCurve(500), 4.f);   // no step time: constant
    EXPECT_FLOAT_EQ(ProgressionCurveDef(4, 8, -1, 10).EvalCurve(100), 4.f); // never below its start
}

// Commas and spaces each separate, so a comma followed by a space leaves an empty piece between
// them. A text that doesn't split into exactly four pieces is dropped whole; with four, a bad
// piece falls back alone.
TEST(ProgressionCurveDef, ParsesRemoteText)
{
    const ProgressionCurveDef def(1, 2, 3, 4);
    struct Case
    {
        const char* text;
        ProgressionCurveDef expected;
    } cases[] = {
        {"3,9,1,20", {3, 9, 1, 20}},
        {"3 9 1 20", {3, 9, 1, 20}},
        {"3, 9, 1, 20", def}, // seven pieces
        {"", def},
        {"3,9,1", def},
        {"3,x,1.5,", {3, 2, 1.5f, 4}}, // a piece that does not parse keeps its default
        {"0.5,1.25,0.05,12.5", {0.5f, 1.25f, 0.05f, 12.5f}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressionCurveDef(def, c.text), c.expected) << "'" << c.text << "'";
}

namespace
{

struct FakeRemote : RemoteConfigValues
{
    bool ready = false;
    std::map<std::string, std::string> values;
    std::map<const void*, std::function<void()>> subscribers;
    bool IsReady() const override { return ready; }
    std::optional<std::string> GetString(const std::string& key) const override
    {
        auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    void Subscribe(const void* owner, std::function<void()> fn) override
    {
        subscribers[owner] = std::move(fn);
    }
    void Unsubscribe(const void* owner) override { subscribers.erase(owner); }
    // Ready is set before the callbacks, so they find the values available. The loop runs over a
    // copy because a callback may unsubscribe, and erasing from the map being walked would
    // invalidate the iterator.
    void Arrive()
    {
        ready = true;
        auto copy = subscribers;
        for (auto& [owner, fn] : copy)
            fn();
    }
};

} // namespace

TEST(MatchProgressionInfo, RetunesFiveCurvesWhenRemoteValuesArrive)
{
    FakeRemote remote;
    remote.values = {{"ntiles", "4,8,1,30"},
                     {"tileTimer", "bad"},
                     {"tspeed", "1,2,x,10"},
                     {"ptdmul", "2,3,1,10"},
                     {"aidiff", "2,9,1,20"}};
    MatchProgressionInfo info;
    // An untouched instance to compare with, so the test keeps working when the built-in defaults
    // are retuned.
    const MatchProgressionInfo defaults;
    info.LoadFromRemoteConfig(remote);
    EXPECT_EQ(info.NumberofTiles, defaults.NumberofTiles); // not ready: nothing yet
    EXPECT_EQ(remote.subscribers.size(), 1u);

    remote.Arrive();
    // The info unsubscribes once it has its values, so a later arrival would not call it again.
    EXPECT_TRUE(remote.subscribers.empty());
    EXPECT_EQ(info.NumberofTiles, ProgressionCurveDef(4, 8, 1, 30));
    EXPECT_EQ(info.TileRefreshTimer, defaults.TileRefreshTimer);
    EXPECT_EQ(info.TroopSpeed, ProgressionCurveDef(1, 2, defaults.TroopSpeed.increment, 10));
    EXPECT_EQ(info.PlayerTakeDamageMultipler, ProgressionCurveDef(2, 3, 1, 10));
    EXPECT_EQ(info.AIDifficulty, ProgressionCurveDef(2, 9, 1, 20));
    EXPECT_EQ(info.EnemyTroopDamageMultipler, defaults.EnemyTroopDamageMultipler); // no remote key
}
