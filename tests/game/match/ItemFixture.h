#pragma once
// The battlefield of the battle tests plus the item pieces of a match: the
// library and the player's grid, the targeting handler, the opponent's display
// and the powerup schedule.
#include "game/inventory/TslModel.h"
#include "game/inventory/TslView.h"
#include "game/items/BaseItem.h"
#include "game/items/EnemyDummyItem.h"
#include "game/items/ItemInteractionHandler.h"
#include "game/items/ItemsManager.h"
#include "game/items/PowerupPickup.h"
#include "game/items/PowerupSpawner.h"
#include "game/match/ItemsMatchSetup.h"
#include "tests/support/BattleFixture.h"

namespace items_test
{

using namespace lexiclaw;

class ItemField : public battle_test::Battlefield
{
  public:
    ItemField()
    {
        InstallItemsInMatch(world.scene());
        world.Step();
        items = ItemsManager::Instance();
        model = items->GetInventoryModel();
        handler = ItemInteractionHandler::Instance();
        view = handler->view.Get();
        spawner = PowerupSpawner::Instance();
        items->UpdateEnabledItems(true, {}, {});
    }

    int EnabledIndex(std::string_view asset) const
    {
        for (size_t i = 0; i < items->enabledItems.size(); ++i)
            if (items->enabledItems[i].assetName == asset) return int(i);
        return -1;
    }

    /// A powerup of `asset` dropped by the master in `lane` at `fraction`.
    PowerupPickup* Drop(std::string_view asset, int lane, float fraction = 0.5f)
    {
        engine::GameObject* go =
            net->InstantiateRoomObject(PowerupPickup::kPrefabName, {}, 0.f,
                                       {engine::net::Value(int32_t(EnabledIndex(asset))),
                                        engine::net::Value(fraction), engine::net::Value(int32_t(lane))});
        return go ? go->GetComponent<PowerupPickup>() : nullptr;
    }

    /// A grid item of `asset` picked into the player's grid.
    BaseItem* Held(std::string_view asset, int lane = 0)
    {
        PowerupPickup* p = Drop(asset, lane);
        world.Step();
        EXPECT_TRUE(p && p->PickupItem(0));
        return p ? p->myBaseItem.Get() : nullptr;
    }

    Troop* CrowdOf(TroopMaster* t) { return t ? t->myTroop.Get() : nullptr; }

    ItemsManager* items = nullptr;
    Tessel::TslModel* model = nullptr;
    ItemInteractionHandler* handler = nullptr;
    Tessel::TslView* view = nullptr;
    PowerupSpawner* spawner = nullptr;
};

} // namespace items_test
