// Stills of the match screen that show how a player reads and aims on it, each a
// real offline match steered to its moment:
//   "match-readable"      a busy board: crowds of 2 to 15 on both sides, fights
//                         in progress and a house being hit (take it at 540 x 960)
//   "items-drag-targets"  Zoomies dragged out of the grid: every crowd it can go on
//                         lit, the one it would land on marked
//   "items-info"          a powerup pressed in the grid: its name and what it does
//   "first-match-hint"    the first prompt of a new player's first story match
//   "items-practice"      for a try in a window: a quiet match whose grid is kept
//                         topped up with every kind of powerup in turn, slow crowds
//                         of both sides coming on, houses that never fall
//   "items-practice-normal" the same with crowds at the game's own speed, to check
//                         that aiming holds where it counts
#include "app/AppScenes.h"
#include "app/scenes/ScriptedMatch.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/Input.h"
#include "engine/gfx/Renderer.h"
#include "engine/net/Network.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BattleDemo.h"
#include "game/battle/PlayerData.h"
#include "game/battle/Troop.h"
#include "game/battle/TroopMaster.h"
#include "game/inventory/TslModel.h"
#include "game/inventory/TslSlot.h"
#include "game/inventory/TslView.h"
#include "game/items/BaseItem.h"
#include "game/items/ItemInteractionHandler.h"
#include "game/items/ItemsManager.h"
#include "game/items/PowerupPickup.h"
#include "game/match/AIPlayer.h"
#include "game/match/ItemsMatchSetup.h"
#include "game/word/MatchSettingKeys.h"

#include <iterator>
#include <string>
#include <vector>

namespace
{

using namespace engine;
using namespace lexiclaw;

void QuietComputer()
{
    for (AIPlayer* ai : Engine::Current()->scenes().FindObjectsOfType<AIPlayer>())
        ai->SetEnabled(false);
}

BattleDemo DemoOf(BattleBoard& board)
{
    BattleDemo demo;
    demo.stage.board = &board;
    demo.players[0] = board.GetPlayer(0);
    demo.players[1] = board.GetPlayer(1);
    return demo;
}

/// A powerup of `asset` picked into the player's grid, as a crowd picks it up.
void GiveItem(const std::string& asset)
{
    ItemsManager* items = ItemsManager::Instance();
    net::Network* net = net::Network::Current();
    if (!items || !net) return;
    int index = -1;
    for (size_t i = 0; i < items->enabledItems.size(); ++i)
        if (items->enabledItems[i].assetName == asset) index = int(i);
    if (index < 0) return;
    GameObject* go = net->InstantiateRoomObject(
        PowerupPickup::kPrefabName, {}, 0.f, {net::Value(int32_t(index)), net::Value(0.5f), net::Value(0)});
    if (auto* p = go ? go->GetComponent<PowerupPickup>() : nullptr) p->PickupItem(0);
}

/// The canvas point of the grid cell holding `asset`, if it is in the grid.
std::optional<Vec2> CellOf(const std::string& asset)
{
    auto* view = Engine::Current()->scenes().FindObjectOfType<Tessel::TslView>();
    if (!view) return std::nullopt;
    for (auto& r : view->Slots)
    {
        Tessel::TslSlot* slot = r.Get();
        Tessel::TslSlotItem* it = slot ? slot->Item.Get() : nullptr;
        const BaseItem* b = it ? it->gameObject().GetComponent<BaseItem>() : nullptr;
        if (b && b->item && b->item->assetName == asset) return slot->transform().position();
    }
    return std::nullopt;
}

Vec2 OnScreen(Vec2 world)
{
    const Renderer* r = Engine::Current()->GetService<Renderer>();
    return r ? r->WorldToCanvas(world) : world;
}

/// Drags the grid item of `asset`, the pointer a thumb's width beside `crowd`.
void StartDrag(const std::string& asset, Ref<Troop> crowd)
{
    Engine* e = Engine::Current();
    auto* view = e->scenes().FindObjectOfType<Tessel::TslView>();
    auto* handler = e->scenes().FindObjectOfType<ItemInteractionHandler>();
    if (!view || !handler) return;
    auto pointer = [crowd]() -> std::optional<Vec2>
    {
        if (const Troop* t = crowd.Get()) return t->transform().position() + Vec2{55.f, -35.f};
        return std::nullopt;
    };
    view->pointerInput = false;
    handler->pointerWorldPosition = pointer;
    for (auto& r : view->Slots)
    {
        Tessel::TslSlot* slot = r.Get();
        Tessel::TslSlotItem* it = slot ? slot->Item.Get() : nullptr;
        const BaseItem* b = it ? it->gameObject().GetComponent<BaseItem>() : nullptr;
        if (b && b->item && b->item->assetName == asset)
        {
            view->OnDragBegin(*slot);
            if (auto p = pointer()) view->OnDrag(nullptr, OnScreen(*p));
            return;
        }
    }
}

/// Keeps the dragged item's icon where the scripted pointer is, as a finger carries it.
void FollowWithIcon()
{
    Engine* e = Engine::Current();
    auto* view = e->scenes().FindObjectOfType<Tessel::TslView>();
    auto* handler = e->scenes().FindObjectOfType<ItemInteractionHandler>();
    if (!view || !handler || !handler->pointerWorldPosition) return;
    if (auto p = handler->pointerWorldPosition()) view->OnDrag(nullptr, OnScreen(*p));
}

void BuildReadable(Scene& scene)
{
    app::BuildScriptedMatch(scene, OfflineMode::Fallback,
                            [](uint64_t f)
                            {
                                BattleBoard* board = BattleBoard::Instance();
                                if (!board) return;
                                if (f == 2) QuietComputer();
                                if (f != 10) return;
                                BattleDemo demo = DemoOf(*board);
                                const int lanes = std::max(1, board->boardLaneCount());
                                board->settings.troopSpeed = 0.6f;
                                // Lane by lane: a big crowd meeting a small one, two even
                                // ones about to clash, lone walkers and one at the wall.
                                demo.Spawn(0, 15, 0, 0.40f);
                                demo.Spawn(1, 2, 0, 0.52f);
                                demo.Spawn(0, 6, 1 % lanes, 0.45f);
                                demo.Spawn(1, 7, 1 % lanes, 0.50f);
                                demo.Spawn(0, 2, 2 % lanes, 0.20f);
                                demo.Spawn(1, 12, 3 % lanes, 0.30f);
                                demo.Spawn(0, 9, 4 % lanes, 0.70f);
                                demo.Spawn(1, 4, 5 % lanes, 0.82f);
                                demo.Spawn(0, 11, 6 % lanes, 0.97f);
                            });
}

void BuildDragTargets(Scene& scene)
{
    app::BuildScriptedMatch(scene, OfflineMode::Fallback,
                            [](uint64_t f)
                            {
                                BattleBoard* board = BattleBoard::Instance();
                                if (!board) return;
                                if (f == 2) QuietComputer();
                                static Ref<Troop> aimed;
                                if (f == 10)
                                {
                                    board->settings.troopSpeed = 0.2f;
                                    BattleDemo demo = DemoOf(*board);
                                    const int lanes = std::max(1, board->boardLaneCount());
                                    TroopMaster* t = demo.Spawn(0, 8, 1 % lanes, 0.35f);
                                    demo.Spawn(0, 4, 3 % lanes, 0.20f);
                                    demo.Spawn(1, 10, 2 % lanes, 0.45f);
                                    demo.Spawn(1, 5, 4 % lanes, 0.40f);
                                    aimed = t ? t->myTroop : Ref<Troop>();
                                    GiveItem("PU_Zoomies");
                                    GiveItem("PU_LaneSweeper");
                                }
                                // A still has no finger: the drag is picked up as a press would pick
                                // it, and the pointer, with the item under it, follows the crowd a
                                // thumb's width off its centre.
                                if (f == 40) StartDrag("PU_Zoomies", aimed);
                                if (f > 40) FollowWithIcon();
                            });
}

void BuildInfo(Scene& scene)
{
    app::BuildScriptedMatch(scene, OfflineMode::Fallback,
                            [](uint64_t f)
                            {
                                if (f == 2) QuietComputer();
                                if (f == 10)
                                {
                                    GiveItem("PU_SplitWhiskers");
                                    GiveItem("PU_FrostBite");
                                }
                                // A mouse resting on the item, as a press shows it too.
                                if (f >= 30)
                                    if (auto cell = CellOf("PU_SplitWhiskers"))
                                        Input::Of(*Engine::Current()).PointerMove(*cell);
                            });
}

void BuildFirstHint(Scene& scene)
{
    app::BuildScriptedMatch(scene, OfflineMode::Story,
                            [](uint64_t f)
                            {
                                if (f == 2) QuietComputer();
                            });
}

void BuildPractice(Scene& scene, bool slow)
{
    app::BuildScriptedMatch(
        scene, OfflineMode::Fallback,
        [slow](uint64_t f)
        {
            BattleBoard* board = BattleBoard::Instance();
            if (!board) return;
            if (f == 2) QuietComputer();
            if (f < 10) return;
            // Slow enough to aim at with a mouse.
            if (f == 10 && slow)
                if (net::Network* net = net::Network::Current())
                    net->SetRoomProperties({{RoomKeys::TroopSpeed, net::Value(0.05f)}});
            static const char* const kinds[] = {"PU_Zoomies",  "PU_SplitWhiskers", "PU_DoubleUp",
                                                "PU_Turncoat", "PU_LaneSweeper",   "PU_FrostBite",
                                                "PU_HalfPint", "PU_GoldenTile"};
            static size_t nextKind = 0;
            if (f == 10) nextKind = 0;
            ItemsManager* items = ItemsManager::Instance();
            Tessel::TslModel* model = items ? items->GetInventoryModel() : nullptr;
            if (model && f % 30 == 0 && model->AllItems().size() < size_t(kItemGridCellsX))
                GiveItem(kinds[nextKind++ % std::size(kinds)]);
            if (f % 180 != 0) return;
            BattleDemo demo = DemoOf(*board);
            const int lanes = std::max(1, board->boardLaneCount());
            int own = 0, theirs = 0;
            for (TroopMaster* t : board->AllTroops())
                if (t && t->Health() > 0) ++(t->ownerID == 0 ? own : theirs);
            const int lane = int((f / 180) % uint64_t(lanes));
            if (own < 3) demo.Spawn(0, 4 + int(f % 7), lane, 0.1f);
            if (theirs < 3) demo.Spawn(1, 3 + int(f % 9), (lane + 2) % lanes, 0.1f);
            for (int p = 0; p < 2; ++p)
                if (PlayerData* house = board->GetPlayer(p))
                    house->playerHealth = house->GetPlayerMaxHealth();
        });
}

} // namespace

LEXICLAW_APP_SCENE("match-readable", "a busy board: crowds of every size on both sides, fights and hits",
                   BuildReadable);
LEXICLAW_APP_SCENE("items-drag-targets",
                   "a powerup dragged: its valid targets lit, the one it would hit marked", BuildDragTargets);
LEXICLAW_APP_SCENE(
    "items-practice",
    "for a try in a window: every kind of powerup in turn, slow crowds, houses that never fall",
    [](Scene& scene) { BuildPractice(scene, true); });
LEXICLAW_APP_SCENE(
    "items-practice-normal",
    "for a try in a window: every kind of powerup in turn, crowds at normal speed, houses that never fall",
    [](Scene& scene) { BuildPractice(scene, false); });
LEXICLAW_APP_SCENE("items-info", "a powerup pressed in the grid: its name and what it does", BuildInfo);
LEXICLAW_APP_SCENE("first-match-hint", "the first prompt of a new player's first story match",
                   BuildFirstHint);
