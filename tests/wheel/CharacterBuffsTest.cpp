/*
 * Checks a single buff's turn countdown by calling its turn hooks by hand, then a troop's buff
 * list and its icon slots over stepped frames. Each test builds its own headless world, so no buff
 * state passes between them. Within a test the steps build on each other: every expected value
 * depends on the calls before it.
 */
#include "engine/core/GameObject.h"
#include "engine/gfx/SpriteRenderer.h"
#include "game/battle/BuffBurn.h"
#include "game/battle/TroopBuffs.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

using lexiclaw::BuffBase;
using lexiclaw::BuffType;
using lexiclaw::TroopBuffs;

TEST(CharacterBuffs, TurnCountdownSparesWhatTheOpponentJustAdded)
{
    testing_support::HeadlessWorld world;
    auto* buff = world.Create("buff")->AddComponent<BuffBase>();
    buff->countDownOnOwnerTurnEnd = true;
    buff->AddValue(3);
    EXPECT_EQ(buff->addedByOpponentThisTurn, 3);
    buff->PlayerTurn_End(); // all of it was added this turn
    EXPECT_EQ(buff->PeekValue(), 3);
    buff->EnemyTurn_Start(); // every buff counts down at the enemy's turn start; resets the count
    EXPECT_EQ(buff->PeekValue(), 3);
    EXPECT_EQ(buff->addedByOpponentThisTurn, 0);
    // With the opponent's count back at 0 nothing shields the value, so this same call now takes
    // one off: 3 becomes 2.
    buff->PlayerTurn_End();
    EXPECT_EQ(buff->PeekValue(), 2);

    buff->removeOnTurnEnd = true;
    // The flag clears the whole remaining 2 here, not just one step of it.
    buff->EnemyTurn_End();
    EXPECT_EQ(buff->PeekValue(), 0);

    buff->MaxValue = 4;
    // 2 + 9 would be 11, so the value stops at MaxValue.
    buff->AddValue(9); // capped: not counted as the opponent's
    EXPECT_EQ(buff->PeekValue(), 4);
    EXPECT_EQ(buff->addedByOpponentThisTurn, 0);
}

TEST(CharacterBuffs, TroopBuffsStackShowIconsAndKeepTheShield)
{
    testing_support::HeadlessWorld world;
    engine::GameObject* troop = world.Create("troop");
    std::vector<engine::Ref<engine::SpriteRenderer>> slots;
    for (int i = 0; i < 3; ++i)
    {
        engine::GameObject* slot = world.scene().CreateObject("slot", &troop->transform());
        slots.emplace_back(slot->AddComponent<engine::SpriteRenderer>());
    }
    auto* buffs = troop->AddComponent<TroopBuffs>();
    buffs->buffSprites = slots;
    // The slots must be assigned first, since Awake is what hides them.
    buffs->Awake();
    for (auto& s : slots)
        EXPECT_FALSE(s->gameObject().activeSelf());

    buffs->ChangeBuff(BuffType::Burn, 2, false);
    buffs->ChangeBuff(BuffType::Burn, 3, false);
    buffs->ChangeBuff(BuffType::Poisoned, 0, false); // nothing to start
    // The shield adds no entry to buffList, which is why the size below is 1 with only Burn in it.
    buffs->ChangeBuff(BuffType::Shield, 5, false);
    EXPECT_EQ(buffs->GetBuffValue(BuffType::Burn), 5);
    EXPECT_EQ(buffs->GetBuffValue(BuffType::Poisoned), 0);
    ASSERT_EQ(buffs->buffList.size(), 1u);
    auto* burn = dynamic_cast<lexiclaw::BuffBurn*>(buffs->FindBuff(BuffType::Burn));
    ASSERT_NE(burn, nullptr);
    EXPECT_EQ(burn->dmgPerBurn, 2);
    EXPECT_EQ(burn->ownerType, lexiclaw::BuffOwnerType::Troop);

    // Icons are checked only after a frame has run.
    world.Step(1);
    EXPECT_TRUE(slots[0]->gameObject().activeSelf());
    EXPECT_EQ(slots[0]->sprite, "wheel/buff-burn");
    EXPECT_FALSE(slots[1]->gameObject().activeSelf());

    buffs->RemoveAllBuffs(true);
    world.Step(1);
    EXPECT_TRUE(buffs->buffList.empty());
    EXPECT_FALSE(slots[0]->gameObject().activeSelf());
}
