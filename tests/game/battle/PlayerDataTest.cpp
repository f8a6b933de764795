/*
 * Checks house health, lane lists, lane clearing, damage numbers and health bars on a two-player
 * board. A test builds a new Battlefield, sets its rules or hooks, acts through a player and steps
 * the world, because much of the effect appears on a later frame; hooks and scene searches then
 * show what happened. RPC_Hit is read back at once, while InflictDamage and CastKillAllInLane are
 * read after two steps. Houses start at 10 health unless a test changes that.
 */
#include "tests/support/BattleFixture.h"

#include "engine/physics/Rigidbody2D.h"
#include "game/battle/DamageNumber.h"
#include "game/battle/LaneClearingUnit.h"
#include "game/battle/ProgBarHealth.h"

#include <fmt/format.h>

using namespace battle_test;

// Player 1's house goes 10 - 7 = 3, then 3 - 2 = 1, then stops at 0 instead of going negative.
TEST(PlayerData, HitsFloorDamageAndEndTheRoundOnce)
{
    Battlefield bf;
    std::vector<int> roundEnds;
    std::vector<std::string> log;
    bf.board->hooks.onRoundEnd = [&](int loser) { roundEnds.push_back(loser); };
    bf.board->hooks.logAction = [&](const std::string& text, bool) { log.push_back(text); };
    PlayerData* me = bf.players[0];
    me->InflictDamage(bf.players[1], 7);
    bf.world.Step(2);
    EXPECT_EQ(bf.players[1]->GetPlayerHealth(), 3);
    bf.players[1]->RPC_Hit(2.9f);
    EXPECT_EQ(bf.players[1]->GetPlayerHealth(), 1) << "2.9 takes 2";
    // Both hits are sent before the world steps, so the second lands on a house that is already
    // empty. It must add neither a second round end nor a second log line.
    me->InflictDamage(bf.players[1], 7);
    me->InflictDamage(bf.players[1], 7);
    bf.world.Step(2);
    EXPECT_EQ(bf.players[1]->GetPlayerHealth(), 0);
    EXPECT_EQ(roundEnds, std::vector<int>{1});
    EXPECT_EQ(log, std::vector<std::string>{"ENEMY died!"});
    bf.players[0]->RPC_Hit(-4.f);
    EXPECT_EQ(bf.players[0]->GetPlayerHealth(), 10) << "a negative hit heals nobody";
}

TEST(PlayerData, SuddenDeathArcadeScoringAndTheDamageCurve)
{
    {
        Battlefield bf;
        bf.board->settings.suddenDeath = true;
        bf.players[0]->RPC_Hit(1.f);
        EXPECT_EQ(bf.players[0]->GetPlayerHealth(), 0) << "sudden death empties player 0's house";
        // The same hit of 1 that took all 10 from player 0 costs player 1 just 1.
        bf.players[1]->RPC_Hit(1.f);
        EXPECT_EQ(bf.players[1]->GetPlayerHealth(), 9) << "the computer is not in sudden death";
    }
    {
        Battlefield bf;
        bf.board->settings.arcade = true;
        bf.board->settings.playerMaxHealth = 100;
        // OnEnable is what loads playerMaxHealth into a house, so the setting has to be in place
        // first; the 100 and 93 expected below depend on this order.
        bf.players[0]->OnEnable(); // a new round at the arcade's health
        bf.players[1]->OnEnable();
        int shown = -1;
        bf.board->hooks.arcadeScoreChanged = [&](int s) { shown = s; };
        // In arcade mode a hit on player 1 is added to arcadeScore instead of being taken from the
        // house, and the hook receives the new total.
        bf.players[1]->RPC_Hit(6.f);
        EXPECT_EQ(bf.board->arcadeScore, 6);
        EXPECT_EQ(shown, 6);
        EXPECT_EQ(bf.players[1]->GetPlayerHealth(), 100) << "the computer's house is untouched in arcade";
        bf.board->arcadeCurves.PlayerTakeDamageMultipler = {1.5f, 1.5f, 0.f, 0.f};
        // Here the curve gives 1.5, so 5 becomes 7.5 and is floored: 100 - 7 = 93. Rounding to the
        // nearest whole number would leave 92.
        bf.players[0]->RPC_Hit(5.f);
        EXPECT_EQ(bf.players[0]->GetPlayerHealth(), 93) << "floor(5 x 1.5) = 7";
    }
}

TEST(PlayerData, RegistrySortsEachLaneFrontMostFirst)
{
    Battlefield bf;
    // The groups are created in an order that matches neither ascending nor descending travel, so
    // a list kept in creation order would fail. The last argument is the travel fraction, and the
    // largest comes first.
    TroopMaster* back = bf.One(0, 2, 3, 0.1f);
    TroopMaster* front = bf.One(0, 2, 3, 0.3f);
    TroopMaster* middle = bf.One(0, 2, 3, 0.2f);
    bf.world.Step();
    auto* lane = bf.players[0]->GetTroopMastersInLane(3);
    ASSERT_EQ(lane->size(), 3u);
    EXPECT_EQ((*lane)[0].Get(), front);
    EXPECT_EQ((*lane)[1].Get(), middle);
    EXPECT_EQ((*lane)[2].Get(), back);
    // A lane number beyond the board gives a null pointer rather than an empty list, so callers
    // must check before using the result.
    EXPECT_EQ(bf.players[0]->GetTroopMastersInLane(10), nullptr);
}

TEST(PlayerData, LaneKillDestroysOpposingGroupsInItsLaneOnly)
{
    Battlefield bf;
    bf.board->settings.troopSpeed = 0.1f; // nobody walks off the board while the unit runs
    TroopMaster* enemyInLane = bf.One(1, 9, 2, 0.2f);
    TroopMaster* enemyOtherLane = bf.One(1, 9, 3, 0.2f);
    TroopMaster* mine = bf.One(0, 4, 2, 0.1f);
    TroopMaster* turned = bf.One(0, 3, 2, 0.05f);
    // The group was spawned by player 0 and now stands in the cleared lane under player 1. The
    // present owner decides who is hit, not the spawner.
    turned->FlipOwner(false); // now fights for the opponent
    // These references turn false when their group is destroyed. The raw pointers must not be used
    // after the unit has run.
    engine::Ref<TroopMaster> a(enemyInLane), b(enemyOtherLane), c(mine), d(turned);
    bf.players[0]->CastKillAllInLane(2);
    bf.world.Step(2);
    auto units = bf.world.scene().FindObjectsOfType<LaneClearingUnit>();
    ASSERT_EQ(units.size(), 1u);
    EXPECT_TRUE(units[0]->bEnemyDir) << "launched by this client's player: it runs up";
    EXPECT_GT(units[0]->rb->velocity().y, 0.f);
    bf.world.StepSeconds(6.f);
    EXPECT_FALSE(a);
    EXPECT_FALSE(d) << "a group that turned to the opponent's side is cleared too";
    EXPECT_TRUE(b);
    EXPECT_TRUE(c && c->Health() == 4);
    EXPECT_TRUE(bf.world.scene().FindObjectsOfType<LaneClearingUnit>().empty())
        << "it explodes at the far wall";
}

TEST(PlayerData, OpponentsLaneClearRunsDownToThisClientsWall)
{
    Battlefield bf;
    bf.players[1]->CastKillAllInLane(0);
    bf.world.Step(2);
    auto units = bf.world.scene().FindObjectsOfType<LaneClearingUnit>();
    ASSERT_EQ(units.size(), 1u);
    EXPECT_FALSE(units[0]->bEnemyDir);
    EXPECT_LT(units[0]->rb->velocity().y, 0.f);
    EXPECT_EQ(units[0]->bodySprite, units[0]->enemySideSprite);
    engine::Ref<LaneClearingUnit> unit(units[0]);
    bf.world.StepSeconds(3.f);
    ASSERT_TRUE(unit);
    EXPECT_FALSE(unit->exploded) << "it passes the top wall it starts behind";
    // The predicate also stops if the unit vanishes, so the assertion after it can tell an
    // explosion seen on its own frame from a unit that is already gone.
    bf.world.StepUntil([&] { return !unit || unit->exploded; }, 120);
    ASSERT_TRUE(unit);
    EXPECT_LT(unit->transform().position().y, -500.f);
    EXPECT_TRUE(unit->exploded) << "and explodes at the bottom one";
}

TEST(PlayerData, DamageNumbersFloatAwayFromTheBoardCentre)
{
    Battlefield bf;
    std::vector<std::pair<int, bool>> numbers;
    bf.board->hooks.damageNumberCreated = [&](int d, engine::Vec2, bool enemy)
    { numbers.emplace_back(d, enemy); };
    bf.world.Step(2); // the bars bind to their players
    bf.players[1]->RPC_Hit(7.f);
    bf.players[0]->RPC_Hit(2.f);
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(numbers[0], std::make_pair(7, true));
    EXPECT_EQ(numbers[1], std::make_pair(2, false));
    // After 0.6 s the labels still exist and their offsets have reached the end values, -60 for
    // the enemy side and 60 for the other. Four seconds later both are gone.
    bf.world.StepSeconds(0.6f);
    auto shown = bf.world.scene().FindObjectsOfType<DamageNumber>();
    ASSERT_EQ(shown.size(), 2u);
    for (DamageNumber* n : shown)
    {
        EXPECT_EQ(n->text.text(), fmt::format("-{}", n->damage));
        EXPECT_FLOAT_EQ(n->offsetY, n->bIsEnemy ? -60.f : 60.f);
    }
    bf.world.StepSeconds(4.f);
    EXPECT_TRUE(bf.world.scene().FindObjectsOfType<DamageNumber>().empty());
}

TEST(ProgBarHealth, ShadowLagsThenFollowsAndTheHouseBurnsBelow65Percent)
{
    Battlefield bf;
    bf.world.Step(2);
    ProgBarHealth* bar = bf.stage.bars[1];
    ASSERT_EQ(bar->player.Get(), bf.players[1]);
    EXPECT_EQ(bf.players[1]->healthBar.Get(), bar);
    EXPECT_FALSE(bar->player_Housefire.shown);
    bf.players[1]->RPC_Hit(4.f);
    bf.world.Step();
    // The main bar drops on the next frame to (10 - 4) / 10, while changeFill is still near 1 less
    // a fixed 0.02.
    EXPECT_FLOAT_EQ(bar->health.mainFill, 0.6f);
    EXPECT_NEAR(bar->changeFill, 1.f - 0.02f, 1e-4f) << "the shadow waits at the old value";
    EXPECT_TRUE(bar->player_Housefire.shown);
    // The fire grows with the health lost: 0.4 is missing, so the scale is 0.5 + 1.5 x 0.4 = 1.1.
    EXPECT_NEAR(bar->player_Housefire.scaleX, 0.5f + 1.5f * 0.4f, 1e-4f);
    EXPECT_EQ(bar->health.maxText, "/10");
    bf.world.StepSeconds(2.2f);
    EXPECT_NEAR(bar->changeFill, 0.6f - 0.02f, 0.02f) << "then follows after the delay";
}
