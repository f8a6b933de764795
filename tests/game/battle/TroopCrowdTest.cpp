/*
 * Checks how a group's visible crowd follows the group's state: unit count, body size, skin, lane
 * letter, effects and sounds. The battle tests spawn a group with Battlefield::One, let time pass
 * so the crowd can finish appearing, and then compare the Troop reached through myTroop with its
 * TroopMaster. Two further tests cover the asset library and the damage label, which need no
 * battlefield.
 */
#include "tests/support/BattleFixture.h"

#include "engine/core/Log.h"
#include "game/battle/BattleEffect.h"
#include "game/battle/TroopDataLibrary.h"
#include "game/battle/UISimpleDamageText.h"

using namespace battle_test;

namespace
{
// Counts the active flags of the units themselves, so a test can compare them with the crowd's own
// currTroopsShown counter.
int ShownUnits(const Troop& crowd)
{
    int n = 0;
    for (const auto& u : crowd.troops)
        n += u.active ? 1 : 0;
    return n;
}
// Counts the effects in the scene at the moment of the call, not all those ever made, so a caller
// compares a reading from before with one from after.
int Effects(Battlefield& bf)
{
    return int(bf.world.scene().FindObjectsOfType<BattleEffect>().size());
}
// Counts the entries for one cue in the sound history. A cue that was not played gives 0.
int Plays(Battlefield& bf, const std::string& cue)
{
    int n = 0;
    for (const auto& p : engine::SoundManager::Of(bf.world.engine()).history())
        n += p.cue == cue ? 1 : 0;
    return n;
}
} // namespace

TEST(TroopCrowd, SizeAndUnitsFollowHealth)
{
    struct Case
    {
        int health;
        int units;
        float size;
    };
    // Units stop at 15 while the label keeps showing the true health. With 30 health the crowd has
    // 15 units and the same 2.6 scale as at 15.
    const Case cases[] = {{1, 1, 0.92f}, {15, 15, 2.6f}, {30, 15, 2.6f}};
    for (const Case& c : cases)
    {
        Battlefield bf;
        TroopMaster* g = bf.One(0, std::min(c.health, 15), 0, 0.1f);
        // A spawn is cut into groups of at most 15, so 30 health at once would give two groups.
        // The rest is added afterwards to keep it in one.
        if (c.health > 15) g->AddHealth(c.health - 15);
        bf.world.StepSeconds(1.2f);
        Troop* crowd = g->myTroop.Get();
        ASSERT_TRUE(crowd);
        EXPECT_EQ(ShownUnits(*crowd), c.units) << c.health;
        EXPECT_NEAR(crowd->body->transform().localScale().x, c.size, 0.01f) << c.health;
        EXPECT_EQ(crowd->Health.text(), std::to_string(c.health));
    }
}

TEST(TroopCrowd, DamageRemovesUnitsOneByOneWithExplosionsAndNoSound)
{
    Battlefield bf;
    TroopMaster* g = bf.One(0, 12, 0, 0.1f);
    bf.world.StepSeconds(1.2f);
    Troop* crowd = g->myTroop.Get();
    // These baselines are read after the crowd has appeared, so effects and sounds from the spawn
    // don't count against the removal.
    const int effectsBefore = Effects(bf);
    const int showsBefore = Plays(bf, "troop-show");
    g->Damage(5);
    bf.world.Step(); // the damage lands
    std::vector<int> counts;
    // A value is stored only when it differs from the last one, so the list shows every change of
    // the counter. A drop of two units in one frame would leave out a number and fail the
    // comparison.
    for (int i = 0; i < 45; ++i) // 0.75 s
    {
        bf.world.Step();
        if (counts.empty() || counts.back() != crowd->currTroopsShown)
            counts.push_back(crowd->currTroopsShown);
    }
    EXPECT_EQ(counts, (std::vector<int>{12, 11, 10, 9, 8, 7}));
    EXPECT_EQ(ShownUnits(*crowd), 7);
    // Units go from the end of the list: health 12 - 5 = 7 leaves 0 to 6 active and turns off 7 to
    // 11.
    for (int k = 7; k < 12; ++k)
        EXPECT_FALSE(crowd->troops[size_t(k)].active) << "unit " << k;
    EXPECT_EQ(Effects(bf) - effectsBefore, 5) << "one explosion per unit removed";
    EXPECT_EQ(Plays(bf, "troop-show"), showsBefore) << "removing units makes no sound";
}

TEST(TroopCrowd, DeadGroupShrinksToNothingAndGoes)
{
    Battlefield bf;
    TroopMaster* g = bf.One(1, 3, 0, 0.1f);
    bf.world.StepSeconds(1.2f);
    // The crowd destroys itself, so it is watched through a reference. It is gone about 0.6 s
    // after the death, sooner than the group, which stays for 1.5 s.
    engine::Ref<Troop> crowd(g->myTroop.Get());
    g->Damage(3);
    bf.world.StepSeconds(0.2f);
    ASSERT_TRUE(crowd);
    EXPECT_GT(crowd->currTroopsShown, 0) << "units go one at a time";
    EXPECT_LT(crowd->currTroopsShown, 3);
    bf.world.StepSeconds(0.4f);
    EXPECT_FALSE(crowd) << "the empty crowd removes itself";
}

TEST(TroopCrowd, SkinsByLevelOwnerAndPalindromeWithAFallback)
{
    struct Case
    {
        const char* level;
        int owner;
        bool palindrome;
        const char* chosen;
        const char* skin;
    };
    // A palindrome takes its own skin even though NINJACAT was chosen, the two level ids decide
    // the skin by themselves, and an unknown name falls back to SINGLEPLAYER with a log line.
    const Case cases[] = {
        {"", 0, true, "NINJACAT", "SIPAPIS"},        {"", 0, false, "PIRATECAT", "PIRATECAT"},
        {"1234fishflu", 1, false, "", "FISHFLU"},    {"zombieslevel9988", 1, false, "", "ZOMBIECAT"},
        {"", 0, false, "NOSUCHCAT", "SINGLEPLAYER"},
    };
    for (const Case& c : cases)
    {
        Battlefield bf;
        bf.board->settings.levelId = c.level;
        bf.players[c.owner]->troopOverride = c.chosen;
        // Clearing the log here means that the message looked for below can only come from this
        // case's spawn.
        bf.world.log().Clear();
        TroopMaster* g = bf.One(c.owner, 5, 0, 0.1f, c.palindrome);
        ASSERT_TRUE(g->myTroop->myTroopData) << c.skin;
        EXPECT_EQ(g->myTroop->myTroopData->letter, c.skin);
        if (std::string(c.chosen) == "NOSUCHCAT")
        {
            EXPECT_TRUE(bf.world.log().Contains("FOUND NO TROOP DATA FOR: NOSUCHCAT"));
        }
    }
}

TEST(TroopCrowd, BetrayedGroupKeepsItsSpawnersSkinAndTheLabelFollowsTheLane)
{
    Battlefield bf;
    bf.players[1]->troopOverride = "KNIGHTCAT";
    TroopMaster* g = bf.One(1, 6, 3, 0.2f);
    g->FlipOwner(false);
    bf.world.Step();
    // Player 0 owns the group now, but the skin is still the one player 1 chose; only the
    // animation is marked as betrayed.
    EXPECT_EQ(g->myTroop->myTroopData->letter, "KNIGHTCAT");
    EXPECT_TRUE(g->myTroop->troops[0].anim.betrayed);
    EXPECT_EQ(g->myTroop->Letter.text(), "S");
    // Lane 3 carries S and lane 0 carries C. The label is read after a step so that the crowd can
    // pick up the new lane.
    g->SetNewLane(0);
    bf.world.Step();
    EXPECT_EQ(g->myTroop->Letter.text(), "C");

    Battlefield single;
    single.board->settings.singleLane = true;
    TroopMaster* s = single.One(0, 4, 0, 0.2f);
    EXPECT_FALSE(s->myTroop->letterObjectShown) << "no lane letter in single-lane mode";
}

TEST(GameboardDatabase, LookupsIgnoreCaseAndMakeOneFrameAnimations)
{
    testing_support::HeadlessWorld world;
    TroopDataLibrary& lib = TroopDataLibrary::Get();
    EXPECT_EQ(lib.gameboardAssets.GetSprite("HOUSE-NORMAL"), "customizations/house-normal");
    // A missing sprite gives an empty string and a missing animation an empty list, so neither
    // lookup reports an error by itself.
    EXPECT_EQ(lib.gameboardAssets.GetSprite("nothing"), "");
    EXPECT_EQ(lib.gameboardAssets.GetAnimSprites("Board"), std::vector<std::string>{"battle/board"});
    EXPECT_EQ(lib.gameboardAssets.GetAnimSprites("fire").size(), 2u);
    EXPECT_TRUE(lib.gameboardAssets.GetAnimSprites("nothing").empty());
    for (const char* key : {"SINGLEPLAYER", "SIPAPIS", "FISHFLU", "FISHFLUPILL", "REAPERCAT", "ZOMBIECAT",
                            "NINJACAT", "KNIGHTCAT", "PIRATECAT"})
        EXPECT_NE(lib.GetTroopData(key), nullptr) << key;
    // A set keeps one copy of a repeated name, so 13 is the number of different names across the
    // three lists.
    std::set<std::string> names;
    for (auto* list :
         {&lib.botDB.selectableTroops, &lib.botDB.selectableAvatars, &lib.botDB.selectableHouses})
        names.insert(list->begin(), list->end());
    EXPECT_EQ(names.size(), 13u);
    EXPECT_EQ(lib.botDB.selectableTroops.front(), "Normal");
}

TEST(UISimpleDamageText, SignAndColourByValue)
{
    struct Case
    {
        int value;
        const char* text;
        engine::Color color;
    };
    // The value is damage, so the sign shown is reversed: -3 is a gain and reads +3. Zero still
    // gets a minus sign but has a colour of its own.
    const Case cases[] = {
        {-3, "+3", engine::Color::FromHex("#34C759")},
        {7, "-7", engine::Color::FromHex("#FF3B30")},
        {0, "-0", engine::Color::White()},
    };
    for (const Case& c : cases)
    {
        testing_support::HeadlessWorld world;
        auto* label = world.Create("label")->AddComponent<lexiclaw::UISimpleDamageText>();
        label->Init(0.f, c.value, lexiclaw::UISimpleDamageText::Alignment::Center, true);
        EXPECT_EQ(label->text, c.text);
        EXPECT_EQ(label->textColor, c.color) << c.value;
    }
}
