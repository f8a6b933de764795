/*
 * Applies items directly through UseItem, with no dragging, and checks what they do to groups, the
 * freeze mark and the grid. Each test builds its own ItemField and works on the groups it puts
 * there. The target is either a crowd's object or a bare object that stands for the ground. The
 * last argument is the player who casts, and the second is -1 except for the lane sweeper, which
 * is given its lane.
 */
#include "ItemFixture.h"

#include "game/battle/BattleRules.h"

namespace
{

using namespace items_test;

TEST(ItemActions, TroopItemsDoubleSpeedUpSplitAndTurnAGroup)
{
    ItemField f;
    TroopMaster* g = f.One(0, 9, 2, 0.1f);
    ASSERT_TRUE(g && f.CrowdOf(g));
    f.Held("PU_DoubleUp")->UseItem(&f.CrowdOf(g)->gameObject(), -1, true, 0);
    EXPECT_EQ(g->Health(), 18) << "beyond the 15 of a fresh spawn";
    EXPECT_TRUE(f.world.log().Contains("[BaseItem.UseItem] Player 0 using item 'Double Up'"));

    const float s0 = g->minionSpeed;
    for (int i = 0; i < 2; ++i)
        f.Held("PU_Zoomies")->UseItem(&f.CrowdOf(g)->gameObject(), -1, true, 0);
    // Two uses add 1.0 between them, so the second one stacks. The travel time depends on the
    // speed and must be updated along with it.
    EXPECT_FLOAT_EQ(g->minionSpeed, s0 + 1.0f);
    EXPECT_FLOAT_EQ(g->timeToReachTarget, battle::TimeToReachTarget(s0 + 1.0f));
    EXPECT_LT(g->timeToReachTarget, battle::TimeToReachTarget(s0));

    const size_t before = f.board->AllTroops().size();
    f.Held("PU_SplitWhiskers")->UseItem(&f.CrowdOf(g)->gameObject(), -1, true, 0);
    EXPECT_EQ(f.board->AllTroops().size(), before + 1);

    TroopMaster* enemy = f.One(1, 4, 1, 0.1f);
    f.Held("PU_Turncoat")->UseItem(&f.CrowdOf(enemy)->gameObject(), -1, true, 0);
    // The owner changes on the same TroopMaster, so the pointer taken before the cast still names
    // the group.
    EXPECT_EQ(enemy->ownerID, 0);
}

TEST(ItemActions, TroopItemOnSomethingWithoutACrowdDoesNothingButIsStillUsed)
{
    ItemField f;
    BaseItem* item = f.Held("PU_DoubleUp");
    engine::GameObject* ground = f.world.Create("droppedItem");
    // Turns null once the object is destroyed, where the raw pointer would dangle.
    engine::Ref<engine::GameObject> groundRef(ground);
    TroopMaster* g = f.One(0, 3, 0, 0.1f);
    item->UseItem(ground, -1, true, 0);
    EXPECT_EQ(g->Health(), 3);
    EXPECT_TRUE(f.model->GridItems().empty()) << "consumed from the grid";
    f.world.StepSeconds(1.2f);
    EXPECT_FALSE(groundRef.Get()) << "the dropped-item target goes after 1 s";
}

TEST(ItemActions, HalfPowerRoundsUpAndSparesTheCaster)
{
    ItemField f;
    TroopMaster* theirs = f.One(1, 5, 0, 0.1f);
    TroopMaster* odd = f.One(1, 1, 1, 0.1f);
    TroopMaster* mine = f.One(0, 5, 2, 0.1f);
    engine::GameObject* ground = f.world.Create("droppedItem");
    f.Held("PU_HalfPint")->UseItem(ground, -1, true, 0);
    engine::Ref<TroopMaster> oddRef(odd);
    f.world.Step(2);
    EXPECT_EQ(theirs->Health(), 2) << "ceil(5 / 2) = 3 removed";
    EXPECT_EQ(mine->Health(), 5);
    // ceil(1 / 2) = 1 takes the group's last health; it may be gone already or still be there with
    // 0.
    EXPECT_TRUE(!oddRef.Get() || oddRef->Health() == 0);
}

TEST(ItemActions, FreezeByTheHumanMarksTheComputerAndTheComputersNeverDoes)
{
    ItemField f;
    f.board->settings.singlePlayer = true;
    ASSERT_FALSE(f.handler->EnemyFreezeShown());
    engine::GameObject* ground = f.world.Create("droppedItem");
    // Cast first, while no mark is up, so that a wrong mark would be seen.
    f.Held("PU_FrostBite")->UseItem(ground, -1, true, 1);
    EXPECT_FALSE(f.handler->EnemyFreezeShown()) << "the computer's freeze is for player 0's wheel";
    f.Held("PU_FrostBite")->UseItem(ground, -1, true, 0);
    EXPECT_TRUE(f.handler->EnemyFreezeShown());

    // The mark from the cast before is still up and would fail the last check.
    f.handler->ShowEnemyHasFreezeEffect(false);
    f.board->settings.singlePlayer = false;
    f.Held("PU_FrostBite")->UseItem(ground, -1, true, 1);
    EXPECT_FALSE(f.handler->EnemyFreezeShown())
        << "online, a freeze cast for the other client is ignored here";
}

TEST(ItemActions, LaneSweeperClearsTheOpponentsGroupsInItsLane)
{
    ItemField f;
    f.board->settings.troopSpeed = 0.1f; // nobody reaches a wall while the sweeper runs
    TroopMaster* target = f.One(1, 4, 3, 0.2f);
    TroopMaster* elsewhere = f.One(1, 4, 1, 0.2f);
    engine::GameObject* ground = f.world.Create("droppedItem");
    // Lane 3 is where `target` walks; `elsewhere` is in lane 1 and must survive.
    f.Held("PU_LaneSweeper")->UseItem(ground, 3, true, 0);
    engine::Ref<TroopMaster> t(target), e(elsewhere);
    f.world.StepSeconds(6.f);
    EXPECT_FALSE(t.Get());
    EXPECT_TRUE(e.Get() && e->Health() > 0);
}

} // namespace
