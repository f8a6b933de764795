/*
 * Checks the rules for a group of troops from spawn to removal: splitting a word's health into
 * groups, choosing a lane, walking, fighting, hitting a house, changing lanes and taking damage.
 * Groups are made through the Battlefield fixture or from raw network data, placed at a chosen
 * travel fraction, and moved on by stepping the world. Damage and contacts take effect during
 * those steps, and a dead group stays for a while before it goes. Tests that outlast that time
 * therefore hold a Ref instead of trusting the raw pointer.
 */
#include "tests/support/BattleFixture.h"

#include "engine/core/Log.h"
#include "engine/net/Network.h"

using namespace battle_test;

TEST(TroopMaster, WordSpawnsChunksOfFifteenInItsLetterLane)
{
    struct Case
    {
        const char* word;
        int health;
        std::vector<int> groups;
        int lane;
    };
    // Health is cut into full groups of 15 and a remainder: 32 gives 15, 15 and 2, while 0 gives
    // no group at all. The first letter selects the lane, and a word such as zebra, whose letter
    // has no lane, goes to lane 0.
    const Case cases[] = {
        {"cat", 15, {15}, 0}, {"apple", 16, {15, 1}, 1}, {"tree", 32, {15, 15, 2}, 2},
        {"zebra", 3, {3}, 0}, {"sun", 0, {}, 0},
    };
    for (const Case& c : cases)
    {
        Battlefield bf;
        const auto groups = bf.Spawn(0, c.word, c.health, false, 0.25f);
        std::vector<int> healths;
        for (TroopMaster* t : groups)
        {
            healths.push_back(t->Health());
            EXPECT_EQ(t->myLane, c.lane) << c.word;
            EXPECT_FLOAT_EQ(t->travelPercentage, 0.25f) << c.word;
            EXPECT_EQ(t->letter, bf.board->LaneLetter(c.lane)) << c.word;
            EXPECT_TRUE(t->myTroop) << "a crowd while the match is in progress";
        }
        // Sorting from high to low makes the comparison independent of the order in which Spawn
        // returns the groups.
        std::sort(healths.rbegin(), healths.rend());
        EXPECT_EQ(healths, c.groups) << c.word;
        // The counter goes up by the number of groups, not of words: tree adds 3 and sun adds 0.
        EXPECT_EQ(bf.players[0]->troopSpawnCounter, int(c.groups.size())) << c.word;
    }
}

TEST(TroopMaster, SingleLaneSendsEveryWordToLaneZero)
{
    Battlefield bf;
    // Set before the spawn, because the lane is chosen then. On the normal board tree would go to
    // lane 2.
    bf.board->settings.singleLane = true;
    const auto groups = bf.Spawn(0, "tree", 4);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->myLane, 0);
    EXPECT_EQ(bf.board->boardLaneCount(), 1);
}

TEST(TroopMaster, BadNetworkDataStaysUninitialisedAndLanesAreClamped)
{
    Battlefield bf;
    using engine::net::Value;
    // The data holds owner, health, word, lane and palindrome flag, but the sixth value, the
    // travel fraction, is left out. The group object is still created, yet it stays without a
    // crowd and keeps its travel of -1.
    engine::GameObject* shortData = bf.net->Instantiate(
        TroopMaster::kPrefabName, {}, 0.f,
        {Value(int32_t(0)), Value(int32_t(5)), Value("cat"), Value(int32_t(1)), Value(false)});
    auto* tm = shortData->GetComponent<TroopMaster>();
    EXPECT_FALSE(tm->isInitialised());
    EXPECT_FLOAT_EQ(tm->travelPercentage, -1.f);
    EXPECT_FALSE(tm->myTroop);

    engine::GameObject* farLane = bf.net->Instantiate(
        TroopMaster::kPrefabName, {}, 0.f,
        {Value(int32_t(1)), Value(int32_t(5)), Value("cat"), Value(int32_t(99)), Value(false), Value(0.1f)});
    // Lane 99 becomes 4, the last of the five lanes. The letter is then taken from that lane, so
    // it is D although the word starts with c.
    auto* clamped = farLane->GetComponent<TroopMaster>();
    EXPECT_EQ(clamped->myLane, 4);
    EXPECT_EQ(clamped->ownerID, 1);
    EXPECT_EQ(clamped->letter, "D");
    bf.world.Step(3);
    EXPECT_TRUE(shortData->GetComponent<TroopMaster>()) << "an uninitialised group just waits";
}

TEST(TroopMaster, FightsBetweenMeetingGroups)
{
    struct Case
    {
        const char* name;
        int bottom;
        bool bottomPal;
        int top;
        bool topPal;
        int laneTop; ///< the top group's lane (the bottom one walks in lane 1)
        int bottomAfter, topAfter;
        bool topFlipped;
    };
    // In a normal fight both sides lose the smaller health: 10 against 4 leaves 6 and 0. A lone
    // palindrome dies and leaves the enemy alive with the palindrome's health, so 10 becomes 4
    // under a new owner. Two palindromes cancel out and subtract as usual, 8 - 3 = 5.
    const Case cases[] = {
        {"stronger keeps the difference", 10, false, 4, false, 1, 6, 0, false},
        {"equal groups both die", 5, false, 5, false, 1, 0, 0, false},
        {"palindrome converts the enemy", 4, true, 10, false, 1, 0, 4, true},
        {"both palindromes fight normally", 3, true, 8, true, 1, 0, 5, false},
        {"different lanes pass each other", 6, false, 6, false, 2, 6, 6, false},
    };
    for (const Case& c : cases)
    {
        Battlefield bf;
        // Both groups start at kMeetTravel, so groups in the same lane touch almost at once and
        // half a second is enough for the fight.
        TroopMaster* b = bf.One(0, c.bottom, 1, Battlefield::kMeetTravel, c.bottomPal);
        TroopMaster* t = bf.One(1, c.top, c.laneTop, Battlefield::kMeetTravel, c.topPal);
        engine::Ref<TroopMaster> bRef(b), tRef(t);
        bf.world.StepSeconds(0.5f);
        ASSERT_TRUE(bRef && tRef) << c.name << ": groups are removed 1.5 s after dying, not before";
        // Health may end below zero, so max brings any dead group to the 0 used in the table.
        EXPECT_EQ(std::max(0, b->Health()), c.bottomAfter) << c.name;
        EXPECT_EQ(std::max(0, t->Health()), c.topAfter) << c.name;
        EXPECT_EQ(t->betrayedTroop, c.topFlipped) << c.name;
        if (c.topFlipped)
        {
            EXPECT_EQ(t->ownerID, 0) << c.name;
            EXPECT_EQ(t->VisualOwner(), bf.players[1])
                << c.name << ": a betrayed group keeps its spawner's look";
            // It now walks back toward the top house, the house of the player that spawned it.
            const float y0 = t->myTroop->transform().position().y;
            bf.world.StepSeconds(0.5f);
            EXPECT_GT(t->myTroop->transform().position().y, y0) << c.name;
        }
        // Together with the time already spent this passes the 1.5 s removal delay, so the dead
        // groups are gone while the survivors are still walking.
        bf.world.StepSeconds(2.f);
        EXPECT_EQ(bool(bRef), c.bottomAfter > 0) << c.name;
        EXPECT_EQ(bool(tRef), c.topAfter > 0) << c.name;
    }
}

TEST(TroopMaster, GroupsOfTheSameOwnerNeverFight)
{
    Battlefield bf;
    // Same lane and same travel, so the crowds overlap from the start; being close is not enough
    // for a fight when the owner is the same.
    TroopMaster* a = bf.One(0, 5, 1, 0.5f);
    TroopMaster* b = bf.One(0, 3, 1, 0.5f);
    bf.world.StepSeconds(0.5f);
    EXPECT_EQ(a->Health(), 5);
    EXPECT_EQ(b->Health(), 3);
}

TEST(TroopMaster, TwoTouchingCrowdsMakeOneFight)
{
    Battlefield bf;
    TroopMaster* b = bf.One(0, 10, 0, Battlefield::kMeetTravel);
    TroopMaster* t = bf.One(1, 3, 0, Battlefield::kMeetTravel);
    // Both crowds hear the contact begin; damage must be taken once, not twice.
    bf.world.StepUntil([&] { return t->Health() <= 0; }, 120);
    // One fight gives 10 - 3 = 7. If both crowds applied the contact, the winner would be left
    // with 4.
    EXPECT_EQ(b->Health(), 7);
    EXPECT_EQ(t->Health(), 0);
    EXPECT_FALSE(b->myTroop->expectedCollision) << "the handshake is cleared by the fight";
}

TEST(TroopMaster, WallHitsDamageTheOpposingHouseUnlessKillXTroops)
{
    struct Case
    {
        const char* name;
        int killX;
        int owner;
        int hurtPlayer;
        int houseAfter;
    };
    // A group of 7 takes a house from 10 to 3. In kill-X-troops mode player 0's group still dies
    // at the wall but leaves the house at 10.
    const Case cases[] = {
        {"bottom group hits the top house", 0, 0, 1, 3},
        {"top group hits the bottom house", 0, 1, 0, 3},
        {"kill-X-troops: player 0 deals nothing", 4, 0, 1, 10},
    };
    for (const Case& c : cases)
    {
        Battlefield bf;
        bf.board->settings.modeKillXTroops = c.killX;
        // Travel 0.76 puts the group close enough to reach the wall within 1.5 s.
        TroopMaster* g = bf.One(c.owner, 7, 2, 0.76f);
        engine::Ref<TroopMaster> ref(g);
        bf.world.StepSeconds(1.5f);
        EXPECT_EQ(bf.players[c.hurtPlayer]->GetPlayerHealth(), c.houseAfter) << c.name;
        EXPECT_EQ(bf.players[1 - c.hurtPlayer]->GetPlayerHealth(), 10) << c.name;
        // The group may already have been removed, so the reference is tested before its health is
        // read.
        EXPECT_TRUE(!ref || ref->Health() <= 0) << c.name << ": a group dies at the wall";
        bf.world.StepSeconds(2.f);
        EXPECT_FALSE(ref) << c.name;
    }
}

TEST(TroopMaster, KillXTroopsCountsDamageToTheComputerAndEndsTheLevel)
{
    Battlefield bf;
    bf.board->settings.modeKillXTroops = 6;
    // The mode setting and the countdown are separate fields, and this test fills in both by hand.
    bf.board->nTroopsLeftToKill = 6;
    std::vector<int> shown;
    bf.board->hooks.troopsLeftChanged = [&](int n) { shown.push_back(n); };
    int damageNumbers = 0;
    bf.board->hooks.damageNumberCreated = [&](int, engine::Vec2, bool) { ++damageNumbers; };
    TroopMaster* enemy = bf.One(1, 4, 0, 0.2f);
    enemy->Damage(4);
    bf.world.Step(2);
    EXPECT_EQ(shown, std::vector<int>{2});
    TroopMaster* enemy2 = bf.One(1, 5, 0, 0.2f);
    // This group survives with 2 health, so the countdown follows damage dealt and not groups
    // killed: 6 - 4 = 2, then 2 - 3 = -1. The counter isn't held at zero, so code reading it must
    // accept a negative value.
    enemy2->Damage(3);
    bf.world.Step(3);
    EXPECT_EQ(bf.board->nTroopsLeftToKill, -1);
    EXPECT_EQ(bf.players[1]->GetPlayerHealth(), 0) << "the 999 self-hit wins the level";
    EXPECT_EQ(damageNumbers, 0) << "the 999 shows no number";
}

TEST(TroopMaster, NewDealWithFewerLanesMovesGroupsToTheLastLane)
{
    Battlefield bf;
    TroopMaster* g = bf.One(0, 5, 4, 0.2f);
    EXPECT_EQ(g->letter, "D");
    bf.board->settings.laneLetters = {"Q", "R"};
    // Run after the letters change: lane 4 no longer exists on a two-lane board, so the group goes
    // to lane 1 and takes its letter R.
    bf.board->MoveTroopsToValidLanes();
    EXPECT_EQ(g->myLane, 1);
    EXPECT_EQ(g->letter, "R");
    auto* list = bf.players[0]->GetTroopMastersInLane(1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->size(), 1u);
    // The list for lane 4 can still be fetched after the new deal. The group has to leave it, or
    // it would be registered in two lanes.
    EXPECT_TRUE(bf.players[0]->GetTroopMastersInLane(4)->empty());
    bf.world.StepSeconds(1.5f);
    // The crowd eases toward its path, so it trails a little while it walks.
    EXPECT_NEAR(g->myTroop->transform().position().x, bf.board->LaneX(1), 30.f)
        << "the crowd follows the lane's x";
    EXPECT_FLOAT_EQ(g->myTroop->startPos.x, bf.board->LaneX(1));
}

TEST(TroopMaster, SplittingAtBothEdges)
{
    struct Case
    {
        int lane;
        int copyLane;
        int ownLane;
    };
    // Normally the copy goes one lane down and the original one lane up, so lane 2 gives 1 and 3.
    // At an edge the one that can't move stays: the copy in lane 0, the original in lane 4.
    const Case cases[] = {{0, 0, 1}, {4, 3, 4}, {2, 1, 3}};
    for (const Case& c : cases)
    {
        Battlefield bf;
        TroopMaster* g = bf.One(0, 8, c.lane, 0.3f);
        const auto before = bf.board->AllTroops().size();
        g->SplitMinionIntoTwo();
        const auto all = bf.board->AllTroops();
        ASSERT_EQ(all.size(), before + 1) << "lane " << c.lane;
        // The board holds just these two groups, so whichever end of the list isn't g must be the
        // copy.
        TroopMaster* copy = all.back() == g ? all.front() : all.back();
        EXPECT_EQ(copy->Health(), 6) << "ceil(0.75 x 8)";
        EXPECT_EQ(copy->myLane, c.copyLane);
        EXPECT_FLOAT_EQ(copy->travelPercentage, 0.3f);
        EXPECT_EQ(g->myLane, c.ownLane);
        // The original keeps all 8 health; the copy's 6 is added to the board, not taken from it.
        EXPECT_EQ(g->Health(), 8);
    }
}

TEST(TroopMaster, SpeedIsCappedButItemsMayRaiseIt)
{
    Battlefield bf;
    bf.board->settings.troopSpeed = 2.f;
    TroopMaster* g = bf.One(0, 3, 0, 0.f);
    EXPECT_FLOAT_EQ(g->GetMinionSpeed(), 1.25f);
    // The full walk takes 5 / speed seconds: 5 / 1.25 = 4, 5 / 2.5 = 2, and 5 / 0.05 = 100 for the
    // zombie below. ChangeSpeed isn't held to the 1.25 cap.
    EXPECT_FLOAT_EQ(g->timeToReachTarget, 4.f);
    g->ChangeSpeed(2.5f);
    EXPECT_FLOAT_EQ(g->timeToReachTarget, 2.f);
    bf.world.StepSeconds(1.f);
    EXPECT_NEAR(g->travelPercentage, 0.5f, 0.02f);

    bf.board->settings.levelId = "zombieslevel9988";
    TroopMaster* zombie = bf.One(1, 3, 0, 0.f);
    // The level id overrides troopSpeed, which is still 2 from above.
    EXPECT_FLOAT_EQ(zombie->GetMinionSpeed(), 0.05f);
    EXPECT_FLOAT_EQ(zombie->timeToReachTarget, 100.f);
}

TEST(TroopMaster, DamageAndHealthIgnoreNonPositiveAmountsAndDeadGroups)
{
    Battlefield bf;
    TroopMaster* g = bf.One(0, 5, 0, 0.1f);
    // Zero and negative amounts are dropped before they reach the queue, so a negative hit can't
    // act as healing.
    g->Damage(0);
    g->Damage(-3);
    g->AddHealth(0);
    EXPECT_TRUE(g->pendingDamage.empty());
    // Health is added at once while damage waits in pendingDamage. The two hits, 3 + 4, are both
    // taken from 7 in the next step.
    g->AddHealth(2);
    EXPECT_EQ(g->Health(), 7);
    g->Damage(3);
    g->Damage(4);
    EXPECT_EQ(g->Health(), 7) << "damage waits for the next update";
    bf.world.Step();
    EXPECT_EQ(g->Health(), 0);
    // Once at 0 the group can't be revived, and new damage isn't even queued.
    g->AddHealth(5);
    g->Damage(2);
    EXPECT_EQ(g->Health(), 0);
    EXPECT_TRUE(g->pendingDamage.empty());
}
