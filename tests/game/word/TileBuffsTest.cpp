/*
 * Checks how buffs on letter tiles start, stack, run out and get cleared, and what a freeze shows
 * and reports. Most of the work goes through the fixture's wheel: a test deals tiles, changes
 * buffs, steps simulated time, then reads values, removal times, scores and effect objects.
 * Removal times follow the engine clock, so the steps within a test add up and their order
 * matters.
 */
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "game/word/TileBuff.h"
#include "game/word/TileBuffEffect.h"
#include "game/word/TileBuffLibrary.h"
#include "tests/game/word/WheelFixture.h"

using lexiclaw::TileBuff;
using lexiclaw::TileBuffs;
using lexiclaw::TileBuffType;
using wheel_test::WheelFixture;

namespace
{
class TileBuffRules : public WheelFixture
{
  protected:
    TileBuffs& Buffs(size_t i) { return *Tile(i).tileBuffs.Get(); }
    double Now() { return engine::Time::timeAsDouble(); }
};

// Finds the tile's effect entry for this kind and reports whether its object is switched on. Empty
// references are skipped, the first match decides, and a tile with no entry for the kind counts as
// not shown.
bool EffectShown(lexiclaw::LetterUI& tile, TileBuffType type)
{
    for (auto& ref : tile.tileBuffs->buffEffects)
        if (ref && ref->type == type) return ref->gameObject().activeSelf();
    return false;
}
} // namespace

TEST_F(TileBuffRules, TwoScoreUpsStackValuesAndChainTheirLifetimes)
{
    Deal("abc", {1, 1, 1});
    Buffs(0).ChangeBuff(TileBuffType::ScoreUp, 3, false, 20);
    double firstDue = Buffs(0).FindBuff(TileBuffType::ScoreUp)->removeBuffAt;
    EXPECT_NEAR(firstDue, Now() + 20.0, 1e-6);
    world.StepSeconds(5.f);
    Buffs(0).ChangeBuff(TileBuffType::ScoreUp, 3, false, 20);
    ASSERT_EQ(Buffs(0).buffList.size(), 1u);
    EXPECT_EQ(Buffs(0).GetBuffValue(TileBuffType::ScoreUp), 6);
    // The second 20 s is added to the first due time, not to the moment of the call: the buff ends
    // 40 s after the first request, not 25.
    EXPECT_NEAR(Buffs(0).FindBuff(TileBuffType::ScoreUp)->removeBuffAt, firstDue + 20.0, 1e-6);
    EXPECT_EQ(wheel->GetTileScore(Tile(0)), 7);

    world.StepSeconds(34.8f); // 39.8 s after the first
    EXPECT_EQ(Buffs(0).GetBuffValue(TileBuffType::ScoreUp), 6);
    // Crosses the 40 s mark, at 40.1 s, where the whole value of 6 goes at once instead of 3 at a
    // time.
    world.StepSeconds(0.3f);
    EXPECT_EQ(Buffs(0).GetBuffValue(TileBuffType::ScoreUp), 0);
    EXPECT_TRUE(Buffs(0).buffList.empty());
    EXPECT_EQ(Tile(0).letterScore->text(), "1");
}

TEST_F(TileBuffRules, ChangeRequestsKeepValuesWithinRangeAndIgnoreWhatCannotStart)
{
    Deal("a", {1});
    struct Step
    {
        float change;
        bool multiply;
        int expected;
    };
    // From no buff: non-positive or multiplying requests make nothing.
    const Step steps[] = {
        {0.f, false, 0},        {-2.f, false, 0},   {2.f, true, 0},    {2.9f, false, 2}, // truncated
        {3.f, true, 6},         {0.5f, true, 3},    {-50.f, false, 0},                   // held at 0
        {20000.f, false, 9999}, {5.f, false, 9999}, {2.f, true, 9999},
    };
    // The requests act on one tile without a reset, so each result builds on the one before: 2.9
    // gives 2, times 3 is 6, times 0.5 is 3, minus 50 stops at 0. Reordering the table changes the
    // expected values.
    for (const Step& s : steps)
    {
        Buffs(0).ChangeBuff(TileBuffType::ScoreUp, s.change, s.multiply, 20);
        EXPECT_EQ(Buffs(0).GetBuffValue(TileBuffType::ScoreUp), s.expected)
            << "change " << s.change << (s.multiply ? " x" : " +");
    }
    // Kinds are independent, and ScoreDown lowers the tile's score.
    Buffs(0).ChangeBuff(TileBuffType::ScoreDown, 1, false, 20);
    EXPECT_EQ(Buffs(0).buffList.size(), 2u);
    EXPECT_EQ(wheel->GetTileScore(Tile(0)), 1 + 9999 - 1);
}

TEST_F(TileBuffRules, BuffValueArithmeticHonoursTheCap)
{
    struct Case
    {
        int start;
        int max;
        bool multiply;
        float by;
        int expected;
    };
    // A max of -1 sets no cap. 3 times 1.5 is 4.5 and comes out as 5, while 3 times 3 is 9 and is
    // cut to 8.
    const Case cases[] = {
        {2, -1, false, 5, 7}, {2, 6, false, 5, 6},  {3, -1, true, 1.5f, 5},
        {3, 8, true, 3.f, 8}, {3, 8, false, -1, 2},
    };
    for (const Case& c : cases)
    {
        engine::GameObject* go = world.Create("buff");
        auto* buff = go->AddComponent<TileBuff>();
        buff->MaxValue = c.max;
        buff->AddValue(c.start);
        // Reading the value clears isDirty, which adding the start value had set, so the later
        // check sees only the change under test.
        buff->Value();
        EXPECT_FALSE(buff->isDirty);
        c.multiply ? buff->MultiplyValue(c.by) : buff->AddValue(int(c.by));
        EXPECT_TRUE(buff->isDirty);
        EXPECT_EQ(buff->Value(), c.expected)
            << c.start << (c.multiply ? " x " : " + ") << c.by << " cap " << c.max;
    }
}

TEST_F(TileBuffRules, FreezeShowsFrostAndThawTellsTheOtherClientOnce)
{
    auto& notices = lexiclaw::TileBuffNotices::Of(world.engine());
    std::vector<int> thawed;
    int markerHidden = 0;
    notices.sendThaw = [&](int player) { thawed.push_back(player); };
    notices.hideFrozenOpponentMarker = [&] { ++markerHidden; };

    Deal("ab", {1, 1});
    // Dealing may already call the marker hook, so the count is kept to show later that a freeze
    // running out adds no call.
    int hiddenAfterDeal = markerHidden;
    wheel->AddDeuff_FreezeTile();
    world.Step(1);
    // The wheel picks the tile to freeze, so the test finds out which of the two it was; 1 -
    // frozen is then the other.
    size_t frozen = Buffs(0).GetBuffValue(TileBuffType::Frozen) > 0 ? 0 : 1;
    ASSERT_EQ(Buffs(frozen).GetBuffValue(TileBuffType::Frozen), 1);
    EXPECT_TRUE(EffectShown(Tile(frozen), TileBuffType::Frozen));
    EXPECT_FALSE(EffectShown(Tile(frozen), TileBuffType::ScoreUp));
    EXPECT_FALSE(EffectShown(Tile(1 - frozen), TileBuffType::Frozen));
    // The buff object hangs in the tile's buff container.
    auto* buff = Buffs(frozen).FindBuff(TileBuffType::Frozen);
    EXPECT_EQ(buff->transform().parent(), &Buffs(frozen).buffsContainer->transform());

    // With the frame stepped above, this stays just short of the 15 s freeze; the next 0.2 s
    // passes it.
    world.StepSeconds(14.9f);
    EXPECT_TRUE(thawed.empty());
    world.StepSeconds(0.2f);
    EXPECT_EQ(thawed, std::vector<int>{0});
    EXPECT_FALSE(EffectShown(Tile(frozen), TileBuffType::Frozen));
    world.StepSeconds(1.f);
    EXPECT_EQ(thawed.size(), 1u);
    EXPECT_EQ(markerHidden, hiddenAfterDeal);
}

TEST_F(TileBuffRules, NewDealRemovesEveryBuffIncludingAFreshFreeze)
{
    auto& notices = lexiclaw::TileBuffNotices::Of(world.engine());
    int thaws = 0, markerHidden = 0;
    notices.sendThaw = [&](int) { ++thaws; };
    notices.hideFrozenOpponentMarker = [&] { ++markerHidden; };

    Deal("abc", {1, 1, 1});
    Buffs(0).ChangeBuff(TileBuffType::ScoreUp, 3, false, 20);
    Buffs(1).ChangeBuff(TileBuffType::Frozen, 1, false, 15);
    world.Step(1);
    // Drops the calls made so far, so the check below counts only those of the new deal.
    markerHidden = 0;
    // The same letters and scores again, so a score of 1 on tile 0 shows that its +3 is gone.
    std::vector<lexiclaw::AlphabetScore> same = {{"a", 1, 0, 1}, {"b", 1, 1, 1}, {"c", 1, 2, 1}};
    wheel->Setup(same, engine::Color::White());
    wheel->ResetAndShuffle();
    world.Step(2);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(Buffs(i).buffList.empty()) << i;
        EXPECT_FALSE(EffectShown(Tile(i), TileBuffType::Frozen));
        EXPECT_EQ(wheel->GetTileScore(Tile(i)), 1);
    }
    EXPECT_GT(markerHidden, 0);
    EXPECT_EQ(thaws, 0);
    // Runs past the 15 s the freeze would have lasted, so a timer left over from the removed buff
    // would send its thaw here.
    world.StepSeconds(20.f);
    EXPECT_EQ(thaws, 0);
}

TEST(TileBuffLibrary, ReadsTheShippedTemplatesAndSkipsMissingOnes)
{
    testing_support::HeadlessWorld world;
    auto& lib = lexiclaw::TileBuffLibrary::Of(world.engine());
    for (TileBuffType t : {TileBuffType::ScoreUp, TileBuffType::ScoreDown, TileBuffType::Frozen})
    {
        ASSERT_TRUE(lib.Template(t).has_value()) << lexiclaw::TileBuffTypeName(t);
        EXPECT_EQ(lib.Template(t)->MaxValue, -1);
    }
    EXPECT_EQ(lib.Template(TileBuffType::Frozen)->buffOrDebuff, lexiclaw::BuffOrDebuff::Debuff);

    // A resource root with nothing in it: the lookup comes back empty, Instantiate returns null
    // and a message is logged.
    testing_support::TempDir empty;
    engine::Resources none(empty.path());
    lexiclaw::TileBuffLibrary bare(none);
    engine::GameObject* tile = world.Create("tile");
    EXPECT_FALSE(bare.Template(TileBuffType::ScoreUp).has_value());
    EXPECT_EQ(bare.Instantiate(TileBuffType::ScoreUp, tile->transform()), nullptr);
    EXPECT_TRUE(world.log().Contains("no template"));
}

TEST_F(TileBuffRules, BuffOnAnObjectWithoutTileBuffsIsNeitherRegisteredNorTimed)
{
    engine::GameObject* go = world.Create("plain");
    auto* tile = go->AddComponent<lexiclaw::LetterUI>();
    auto* buff = world.Create("buff")->AddComponent<TileBuff>();
    buff->ApplyBuff(tile, 15.f);
    EXPECT_FALSE(buff->buffOwner);
    EXPECT_EQ(buff->removeBuffAt, -1.0);
}
