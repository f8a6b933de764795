// Powerups in an online match, seen from both devices: what one player's item
// shows on the other screen goes away there too.
#include "tests/support/OnlineMatch.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "game/battle/BattleBoard.h"
#include "game/items/BaseItem.h"
#include "game/items/ItemInteractionHandler.h"
#include "game/items/ItemsManager.h"
#include "game/items/PowerupPickup.h"

#include <gtest/gtest.h>

namespace
{

using namespace lexiclaw;
using testing_support::MatchDevice;
using testing_support::OnlinePair;

int EnabledIndexOf(const std::string& assetName)
{
    const ItemsManager* mgr = ItemsManager::Instance();
    if (!mgr) return -1;
    for (size_t i = 0; i < mgr->enabledItems.size(); ++i)
        if (mgr->enabledItems[i].assetName == assetName) return int(i);
    return -1;
}

/// The master drops a powerup of `assetName` in `lane` at `height`, as a deer would.
void Drop(MatchDevice& master, const std::string& assetName, int lane, float height)
{
    master.Run(
        [&]
        {
            const int index = EnabledIndexOf(assetName);
            ASSERT_GE(index, 0) << assetName;
            master.net->InstantiateRoomObject(PowerupPickup::kPrefabName, {}, 0.f,
                                              {engine::net::Value(int32_t(index)), engine::net::Value(height),
                                               engine::net::Value(int32_t(lane))});
        });
}

bool Shows(MatchDevice& d, const char* name)
{
    return OnlinePair::Read<bool>(d,
                                  [&]
                                  {
                                      engine::GameObject* go = d.world.scene().Find(name);
                                      return go && !go->isDestroyPending();
                                  });
}

} // namespace

TEST(OnlineItems, TheUseSparkleLeavesTheOpponentsScreenToo)
{
    OnlinePair pair({0.1, 0.05});
    ASSERT_TRUE(pair.StartMatch());
    Drop(*pair.a, "PU_HalfPint", 0, 0.5f);
    pair.StepSeconds(1.f);
    // A's player has it in the grid and drops it on the board.
    pair.a->Run(
        [&]
        {
            PowerupPickup* p = pair.a->world.scene().FindObjectOfType<PowerupPickup>(true);
            ASSERT_TRUE(p);
            ASSERT_TRUE(p->PickupItem(0));
            ItemInteractionHandler::Instance()->mouseWorldPos = {0.f, 0.f};
            p->gameObject().GetComponent<BaseItem>()->OnDragOntoBoard();
        });
    pair.StepSeconds(1.f);
    EXPECT_TRUE(Shows(*pair.b, "ItemUseSparkle")) << "the opponent sees the item used";
    pair.StepSeconds(6.f);
    EXPECT_FALSE(Shows(*pair.a, "ItemUseSparkle"));
    EXPECT_FALSE(Shows(*pair.b, "ItemUseSparkle")) << "and it goes away there too";
}
