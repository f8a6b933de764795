// Powerups on their own, for screenshots:
//   "items-board"   a deer stopped over a lane dropping a powerup, and a powerup
//                   already waiting in another lane with its letter
//   "items-drag"    the item grid holding powerups, one being dragged over the board
//                   with the lane marker following it
//   "items-target"  a crowd highlighted as the target of a dragged troop item, and
//                   the frozen-opponent marker on the opponent's house
#include "app/AppScenes.h"
#include "app/scenes/FrameScript.h"

#include "engine/core/GameObject.h"
#include "engine/core/Prefabs.h"
#include "engine/core/Scene.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BattleDemo.h"
#include "game/battle/Troop.h"
#include "game/battle/TroopMaster.h"
#include "game/inventory/TslModel.h"
#include "game/inventory/TslView.h"
#include "game/items/BaseItem.h"
#include "game/items/Deer.h"
#include "game/items/ItemInteractionHandler.h"
#include "game/items/ItemsManager.h"
#include "game/items/PowerupPickup.h"
#include "game/match/ItemsMatchSetup.h"

#include <functional>
#include <utility>
#include <vector>

namespace
{

using namespace lexiclaw;
using engine::net::Value;

using ItemsScript = app::FrameScript;

struct ItemsStage
{
    BattleDemo demo;
    ItemsManager* items = nullptr;
    ItemsScript* script = nullptr;
};

ItemsStage BuildStage(engine::Scene& scene)
{
    ItemsStage s;
    s.demo = BuildBattleDemo(scene, {"C", "L", "A", "W", "S"});
    s.demo.stage.board->settings.troopSpeed = 0.2f;
    InstallItemsInMatch(scene);
    s.items = scene.FindObjectOfType<ItemsManager>(true);
    s.items->UpdateEnabledItems(true, {}, {});
    s.script = scene.CreateObject("ItemsScript")->AddComponent<ItemsScript>();
    return s;
}

int IndexOf(const ItemsManager& items, std::string_view asset)
{
    for (size_t i = 0; i < items.enabledItems.size(); ++i)
        if (items.enabledItems[i].assetName == asset) return int(i);
    return 0;
}

PowerupPickup* PlacePowerup(engine::Scene& scene, const ItemsManager& items, std::string_view asset, int lane,
                            float fraction)
{
    engine::GameObject* go = engine::Prefabs::Current().Instantiate(PowerupPickup::kPrefabName, scene);
    auto* p = go->GetComponent<PowerupPickup>();
    p->InitFromData({Value(int32_t(IndexOf(items, asset))), Value(fraction), Value(int32_t(lane))});
    return p;
}

/// Puts powerups into the player's grid as a pickup would.
void FillGrid(engine::Scene& scene, const ItemsManager& items, std::initializer_list<const char*> assets)
{
    for (const char* a : assets)
        PlacePowerup(scene, items, a, 0, 0.5f)->PickupItem(0);
}

void BuildBoard(engine::Scene& scene)
{
    ItemsStage s = BuildStage(scene);
    s.demo.Spawn(0, 6, 0, 0.2f);
    s.demo.Spawn(1, 8, 4, 0.25f);
    PlacePowerup(scene, *s.items, "PU_FrostBite", 3, 0.35f);

    engine::GameObject* go = engine::Prefabs::Current().Instantiate(Deer::kPrefabName, scene);
    auto* deer = go->GetComponent<Deer>();
    deer->InitFromData(
        {Value(int32_t(IndexOf(*s.items, "PU_DoubleUp"))), Value(int32_t(1)), Value(0.62f), Value(true)});
    // Already walked to its lane: it stops there and drops.
    deer->xTravelPercentage = (deer->dropPosition.x - deer->startPos.x) / (deer->endPos.x - deer->startPos.x);
    go->transform().SetPosition(deer->dropPosition + deer->deerOffet);
    deer->StartPooping();
    // The drop itself needs the room's master; the gallery puts the powerup down by hand.
    s.script->steps.emplace_back(85, [&scene, items = s.items]
                                 { PlacePowerup(scene, *items, "PU_DoubleUp", 1, 0.62f); });
}

void StartDrag(engine::Scene& scene, const char* asset, engine::Vec2 pointer)
{
    auto* view = scene.FindObjectOfType<Tessel::TslView>(true);
    auto* handler = scene.FindObjectOfType<ItemInteractionHandler>(true);
    if (!view || !handler) return;
    view->pointerInput = false; // a scripted drag: no pointer is held
    handler->pointerWorldPosition = [pointer] { return std::optional<engine::Vec2>(pointer); };
    for (auto& r : view->Slots)
    {
        Tessel::TslSlot* slot = r.Get();
        Tessel::TslSlotItem* it = slot ? slot->Item.Get() : nullptr;
        const BaseItem* b = it ? it->gameObject().GetComponent<BaseItem>() : nullptr;
        if (b && b->item && b->item->assetName == asset)
        {
            view->OnDragBegin(*slot);
            view->OnDrag(nullptr, pointer);
            return;
        }
    }
}

void BuildDrag(engine::Scene& scene)
{
    ItemsStage s = BuildStage(scene);
    s.demo.Spawn(0, 9, 1, 0.3f);
    s.demo.Spawn(1, 7, 2, 0.35f);
    FillGrid(scene, *s.items, {"PU_DoubleUp", "PU_LaneSweeper", "PU_HalfPint", "PU_GoldenTile"});
    s.script->steps.emplace_back(20, [&scene] { StartDrag(scene, "PU_LaneSweeper", {-150.f, 120.f}); });
}

void BuildTarget(engine::Scene& scene)
{
    ItemsStage s = BuildStage(scene);
    TroopMaster* mine = s.demo.Spawn(0, 12, 2, 0.35f);
    s.demo.Spawn(1, 5, 3, 0.3f);
    FillGrid(scene, *s.items, {"PU_Zoomies", "PU_DoubleUp"});
    // This client's freeze has just landed on the opponent's tiles.
    s.script->steps.emplace_back(5,
                                 [&scene]
                                 {
                                     if (auto* h = scene.FindObjectOfType<ItemInteractionHandler>(true))
                                         h->ShowEnemyHasFreezeEffect(true);
                                 });
    engine::Ref<TroopMaster> ref(mine);
    s.script->steps.emplace_back(20,
                                 [&scene, ref]
                                 {
                                     if (TroopMaster* t = ref.Get(); t && t->myTroop.Get())
                                         StartDrag(scene, "PU_DoubleUp",
                                                   t->myTroop.Get()->transform().position() +
                                                       engine::Vec2{10.f, 5.f});
                                 });
}

} // namespace

LEXICLAW_APP_SCENE("items-board",
                   "a deer dropping a powerup over a lane, and a powerup waiting with its lane letter",
                   BuildBoard);
LEXICLAW_APP_SCENE("items-drag",
                   "the item grid with powerups, one dragged over the board with the lane marker", BuildDrag);
LEXICLAW_APP_SCENE("items-target", "a crowd highlighted as an item's target and the frozen-opponent marker",
                   BuildTarget);
