/*
 * Takes powerups through their whole life on a headless board: a timed schedule sends deer, a deer
 * stops over its lane and drops one pickup, and a crowd reaching the pickup in its lane claims it
 * for its player. Each test builds its own field and either drives the spawner's clock by hand or
 * sends deer and pickups directly. Waiting is done by stepping the world until a condition holds,
 * with a limit, so a stalled deer or crowd fails the test instead of hanging it. The spawner's
 * start hook is cleared wherever the test wants to decide itself when deer come.
 */
#include "ItemFixture.h"

#include "engine/net/Hub.h"
#include "game/items/Deer.h"
#include "game/word/GameController.h"

namespace
{

using namespace items_test;

/// The schedule on its own clock, with every lane valid.
struct Schedule : ItemField
{
    // The clock hook captures this, so a Schedule has to stay where it was built: a copy's hook
    // would go on reading the original's clock.
    Schedule()
    {
        spawner->onPlayStarted = nullptr;
        spawner->gameTime = [this] { return clock; };
        spawner->valid_powerup_lanes = {0, 1, 2, 3, 4};
        // Comes last, when the clock and the lanes are in place. The clock reads 0 here, so the
        // times given to At count from the start of the level.
        spawner->OnLevelStarted();
    }
    int DeerCount() { return int(world.scene().FindObjectsOfType<Deer>().size()); }
    // Runs one check of the schedule at time t. It doesn't step the world itself, so jumping from
    // 71 to 100.4 costs no frames.
    void At(double t)
    {
        clock = t;
        spawner->HandlePowerupItemSpawns();
    }
    double clock = 0;
};

TEST(PowerupSpawner, FirstDeerAfterTenSecondsThenEveryThirtyAndFullBoardsLoseTheirTurn)
{
    Schedule s;
    // The times sit just around the due moments: 9.9 is too early and 10.1 is due, 39.0 comes only
    // 28.9 s after that, and 40.2 comes 30.1 s after it. The later turns at 70.3 and 100.4 keep
    // the same 30.1 s distance.
    s.At(9.9);
    // attempts counts the turns that came up, deerSent those that sent a deer. The two drift apart
    // when the board blocks a turn.
    EXPECT_EQ(s.spawner->attempts, 0);
    s.At(10.1);
    EXPECT_EQ(s.spawner->deerSent, 1);
    s.At(39.0);
    EXPECT_EQ(s.spawner->attempts, 1);
    s.At(40.2);
    EXPECT_EQ(s.spawner->deerSent, 2);

    // Lanes 3 and 4 stay free and valid, so the next turn can only be blocked by the number of
    // powerups, not by a lack of lanes.
    for (int lane : {0, 1, 2})
        s.Drop("PU_DoubleUp", lane);
    s.At(70.3);
    EXPECT_EQ(s.spawner->attempts, 3);
    EXPECT_EQ(s.spawner->deerSent, 2) << "three powerups on the board: this attempt is lost";
    s.At(71.0);
    EXPECT_EQ(s.spawner->attempts, 3) << "lost, not postponed";

    s.spawner->valid_powerup_lanes = {0, 1};
    // The last entry has to be the pickup in lane 2. Hiding another one would free lane 0 or 1,
    // and the next turn could send a deer.
    auto onBoard = PowerupSpawner::OnBoardPowerups();
    onBoard.back()->gameObject().SetActive(false); // picked up: two left, both valid lanes taken
    s.At(100.4);
    EXPECT_EQ(s.spawner->attempts, 4);
    EXPECT_EQ(s.spawner->deerSent, 2) << "every valid lane occupied";

    s.items->enabledItems.clear();
    // The next turn was due at about 130, so a count that stays at 4 shows that an empty item list
    // stops the turn from being counted at all.
    s.At(200.0);
    EXPECT_EQ(s.spawner->attempts, 4) << "no enabled items: no deer ever";
}

TEST(PowerupSpawner, PalindromeModeDropsOnlyWhereAPlayableWordStarts)
{
    ItemField f;
    bool palindromes = true;
    // The hook holds the local by reference, so flipping it further down changes the mode; a new
    // lane check is then requested to apply it.
    f.spawner->requirePalindromes = [&] { return palindromes; };
    f.spawner->RunValidPowerupLaneCheck();
    f.world.StepSeconds(8.f);
    EXPECT_TRUE(f.spawner->valid_powerup_lanes.empty()) << "no submitted word list: no lane";
    // No word starts with C or A, so lanes 0 and 1 drop out. The words are mostly in small letters
    // and the lanes in capitals, so the match ignores case.
    f.spawner->SubmitValidWordList({"tat", "dad", "Sos"});
    f.world.StepSeconds(3.f);
    EXPECT_EQ(f.spawner->valid_powerup_lanes, (std::vector<int>{2, 3, 4})) << "lanes C A T S D: T, S and D";

    palindromes = false;
    f.spawner->RunValidPowerupLaneCheck();
    f.world.StepSeconds(1.5f);
    EXPECT_EQ(f.spawner->valid_powerup_lanes.size(), 5u);
}

// A deer carrying Zoomies to lane 3, dropping it a quarter of the way up.
engine::GameObject* SendZoomiesDeer(ItemField& f)
{
    // The values are read by position: index in the enabled items, lane, drop height as a fraction
    // of the way up, and whether the deer enters from the left.
    return f.net->InstantiateRoomObject(Deer::kPrefabName, {}, 0.f,
                                        {engine::net::Value(int32_t(f.EnabledIndex("PU_Zoomies"))),
                                         engine::net::Value(int32_t(3)), engine::net::Value(0.25f),
                                         engine::net::Value(true)});
}

TEST(Deer, WalksStopsOverItsLaneDropsOnePowerupAndLeaves)
{
    ItemField f;
    f.spawner->onPlayStarted = nullptr;
    engine::GameObject* go = SendZoomiesDeer(f);
    ASSERT_TRUE(go);
    // Held by Ref because the deer is destroyed during the test; Get() then turns null, which is
    // what the last wait looks for.
    engine::Ref<Deer> deer(go->GetComponent<Deer>());
    EXPECT_LE(deer->startPos.x, -350.f) << "it enters from beyond the left edge";
    EXPECT_LT(deer->startPos.x, f.board->LaneX(0));
    EXPECT_FLOAT_EQ(deer->dropPosition.x, f.board->LaneX(3));
    ASSERT_TRUE(f.world.StepUntil([&] { return deer->isPooping; }, 60 * 10));
    EXPECT_NEAR(go->transform().position().x, f.board->LaneX(3), 3.f);
    ASSERT_TRUE(f.world.StepUntil([&] { return !PowerupSpawner::OnBoardPowerups().empty(); }, 60 * 3));
    PowerupPickup* p = PowerupSpawner::OnBoardPowerups().front();
    EXPECT_EQ(p->myLane, 3);
    EXPECT_EQ(p->Letter, "S");
    // A straight blend between the two spawn heights: with spawns at -400 and 400, a quarter would
    // be -400 + 800 * 0.25 = -200.
    const float quarter =
        f.board->localPlayer_SpawnTransform.y +
        (f.board->enemyPlayer_SpawnTransform.y - f.board->localPlayer_SpawnTransform.y) * 0.25f;
    EXPECT_FLOAT_EQ(p->transform().position().y, quarter) << "a quarter of the way up on the master's screen";
    EXPECT_FLOAT_EQ(PowerupPickup::LocalFraction(0.25f), 0.25f);
    ASSERT_TRUE(f.world.StepUntil([&] { return !deer.Get(); }, 60 * 15)) << "it walks off and goes";
    EXPECT_EQ(PowerupSpawner::OnBoardPowerups().size(), 1u) << "at most one drop per deer";
}

TEST(Deer, DropsNothingOnceTheMatchHasEnded)
{
    ItemField f;
    f.spawner->onPlayStarted = nullptr;
    // The deer learns that play is over through this controller's hook, so the controller is set
    // up before the deer is sent.
    GameController* gc = f.world.scene().CreateObject("GameController")->AddComponent<GameController>();
    gc->hooks.isGameInProgress = [] { return false; };
    engine::GameObject* go = SendZoomiesDeer(f);
    ASSERT_TRUE(go);
    engine::Ref<Deer> deer(go->GetComponent<Deer>());
    // Waits for the deer to leave before looking at the board; checked earlier, an empty board
    // could just mean that it hasn't reached its lane yet.
    ASSERT_TRUE(f.world.StepUntil([&] { return !deer.Get(); }, 60 * 30)) << "it still walks by and goes";
    EXPECT_TRUE(PowerupSpawner::OnBoardPowerups().empty());
}

TEST(Deer, ReachesTheOuterLanesFromEitherSide)
{
    ItemField f;
    f.spawner->onPlayStarted = nullptr;
    const int last = f.board->boardLaneCount() - 1;
    // Keeps lane 0 and the last lane apart, so the four cases really are different.
    ASSERT_GT(last, 0);
    struct Case
    {
        int lane;
        bool fromLeft;
    };
    for (const Case c : {Case{0, true}, Case{0, false}, Case{last, true}, Case{last, false}})
    {
        SCOPED_TRACE("lane " + std::to_string(c.lane) + (c.fromLeft ? " from the left" : " from the right"));
        engine::GameObject* go = f.net->InstantiateRoomObject(
            Deer::kPrefabName, {}, 0.f,
            {engine::net::Value(int32_t(f.EnabledIndex("PU_Zoomies"))), engine::net::Value(int32_t(c.lane)),
             engine::net::Value(0.5f), engine::net::Value(c.fromLeft)});
        ASSERT_TRUE(go);
        engine::Ref<Deer> deer(go->GetComponent<Deer>());
        // The Ref is tested first: a deer that left without dropping makes the wait run out
        // instead of being dereferenced.
        EXPECT_TRUE(f.world.StepUntil([&] { return deer && deer->droppedPowerup; }, 60 * 12))
            << "it stops and drops";
        // The cases share one field, so each deer has to be gone before the next one is sent.
        ASSERT_TRUE(f.world.StepUntil([&] { return !deer.Get(); }, 60 * 15));
    }
}

TEST(PowerupPickup, CrowdInItsLanePicksItUpAndAFullGridLeavesItOnTheBoard)
{
    ItemField f;
    f.board->settings.troopSpeed = 0.5f;
    // Fill all but nothing: the grid of the match is 4 x 1.
    std::vector<BaseItem*> held;
    // One item for each cell, which leaves no room for the pickup below.
    for (int i = 0; i < kItemGridCellsX; ++i)
        held.push_back(f.Held("PU_Zoomies"));
    PowerupPickup* p = f.Drop("PU_DoubleUp", 1, 0.3f);
    f.world.StepSeconds(1.2f);
    EXPECT_FALSE(p->PickupItem(0));
    EXPECT_TRUE(p->gameObject().activeSelf()) << "a full grid leaves it where it is";
    EXPECT_EQ(p->ownerID, -1);

    // Using one item frees a cell, so the same pickup that was refused above can now be taken on
    // contact.
    held.front()->UseItem(f.world.Create("droppedItem"), -1, false, 0);
    TroopMaster* mine = f.One(0, 3, 1, 0.f);
    ASSERT_TRUE(mine);
    ASSERT_TRUE(f.world.StepUntil([&] { return !p->gameObject().activeSelf(); }, 60 * 12))
        << "picked up on contact";
    EXPECT_EQ(p->ownerID, 0);
    EXPECT_TRUE(p->Item->IsStored());
    EXPECT_TRUE(f.world.log().Contains("powerup picked up: player 0 'Double Up'"));
}

TEST(PowerupPickup, OpponentsGroupFillsTheDisplayAndOtherLanesAreIgnored)
{
    ItemField f;
    f.board->settings.troopSpeed = 0.5f;
    PowerupPickup* p = f.Drop("PU_HalfPint", 2, 0.7f);
    f.One(1, 3, 3, 0.f); // another lane: walks past
    TroopMaster* theirs = f.One(1, 3, 2, 0.f);
    ASSERT_TRUE(theirs);
    ASSERT_TRUE(f.world.StepUntil([&] { return !p->gameObject().activeSelf(); }, 60 * 12));
    auto slots = f.world.scene().FindObjectsOfType<EnemyDummyItem>(true);
    ASSERT_FALSE(slots.empty());
    EXPECT_EQ(slots.front()->item.Get(), &p->gameObject());
    // The slot refers to the item as soon as it is picked up, but its image is checked only after
    // one more step.
    f.world.Step();
    EXPECT_TRUE(slots.front()->imageEnabled());
    EXPECT_EQ(slots.front()->shownSprite(), "items/item_halfpint");
    EXPECT_FALSE(p->Item->IsStored()) << "not in this player's grid";
}

TEST(PowerupPickup, FewerLanesMoveAPowerupToTheLastLaneAndRelabelIt)
{
    ItemField f;
    PowerupPickup* p = f.Drop("PU_FrostBite", 4, 0.5f);
    f.world.StepSeconds(1.1f);
    EXPECT_EQ(p->Letter, "D");
    // With three letters left, lane 4 no longer exists; the highest index is now 2, whose letter
    // is L.
    f.board->settings.laneLetters = {"O", "W", "L"};
    f.spawner->MovePowerupToValidLane();
    f.world.StepSeconds(1.1f);
    EXPECT_EQ(p->myLane, 2);
    EXPECT_EQ(p->Letter, "L");
    EXPECT_NEAR(p->transform().position().x, f.board->LaneX(2), 0.5f);
}

TEST(PowerupPickup, UsedPowerupIsShownToTheOpponentAndRemovedASecondLater)
{
    ItemField f;
    BaseItem* item = f.Held("PU_HalfPint");
    engine::Ref<engine::GameObject> obj(&item->gameObject());
    item->UseItem(f.world.Create("droppedItem"), -1, true, 0);
    EXPECT_TRUE(item->gameObject().GetComponent<PowerupPickup>()->isUsed);
    // Half a second in, the object must still exist; after one more second, 1.5 in total, it must
    // be gone.
    f.world.StepSeconds(0.5f);
    EXPECT_TRUE(obj.Get());
    EXPECT_LT(obj->transform().localScale().x, 0.01f) << "it never grows back onto the user's board";
    f.world.StepSeconds(1.0f);
    EXPECT_FALSE(obj.Get());
}

} // namespace
