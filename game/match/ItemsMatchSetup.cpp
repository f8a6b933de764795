/*
 * Builds the item side of a match and joins it to pieces that other code has already put in the
 * scene. InstallItemsInMatch creates the grid, its view, the drop handler, the opponent's display
 * and the powerup spawner, then wraps existing hooks so that earlier receivers still run.
 * WireLatePieces runs at install and again when play starts, because the players and their
 * computers come later. Crowd contacts lead to pickups, deals lead to the spawner, and the
 * computer's slot lists lead back to item use. Hooks reach the objects made here through
 * engine::Ref or Instance() and do nothing once those are gone.
 */
#include "game/match/ItemsMatchSetup.h"

#include "engine/core/GameObject.h"
#include "engine/core/Prefabs.h"
#include "engine/core/Scene.h"
#include "engine/core/Tween.h"
#include "engine/gfx/SpriteRenderer.h"
#include "engine/physics/Collider2D.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/PlayerData.h"
#include "game/battle/Troop.h"
#include "game/battle/TroopMaster.h"
#include "game/inventory/TslModel.h"
#include "game/inventory/TslView.h"
#include "game/items/BaseItem.h"
#include "game/items/Deer.h"
#include "game/items/EnemyDummyItem.h"
#include "game/items/ItemInteractionHandler.h"
#include "game/items/ItemsManager.h"
#include "game/items/PowerupPickup.h"
#include "game/items/PowerupSpawner.h"
#include "game/match/AIPlayer.h"
#include "game/match/GameNetworkManager.h"
#include "game/word/GameController.h"
#include "game/word/LetterWheel.h"

namespace lexiclaw
{

// InstallItemsInMatch calls this for each match scene, while the prefab table belongs to the
// engine, so a second match finds the names already there. The Has checks make that repeat
// harmless.
void RegisterItemPrefabs(engine::Prefabs& prefabs)
{
    if (!prefabs.Has(Deer::kPrefabName)) prefabs.Register(Deer::kPrefabName, BuildDeerObject);
    if (!prefabs.Has(PowerupPickup::kPrefabName))
        prefabs.Register(PowerupPickup::kPrefabName, BuildPowerupObject);
    // Short-lived effects: a sparkle where an item is used, a puff where a deer drops one.
    auto effect = [](const char* sprite, float size)
    {
        // The builder runs long after this lambda has returned, so it copies both values. The
        // sprite pointer stays valid because the callers below pass string literals.
        return [sprite, size](engine::GameObject& o)
        {
            o.AddComponent<engine::SpriteRenderer>(sprite, engine::Vec2{size, size});
            // The effect starts at a fifth of its size and grows to full size in 0.35 s; OutBack
            // overshoots a little before it settles.
            o.transform().SetLocalScale({0.2f, 0.2f});
            engine::Tweens::Scale(&o, {1.f, 1.f}, 0.35f).SetEase(engine::Ease::OutBack);
        };
    };
    if (!prefabs.Has("ItemUseSparkle")) prefabs.Register("ItemUseSparkle", effect("items/fx_sparkle", 160.f));
    if (!prefabs.Has("ItemDropPuff")) prefabs.Register("ItemDropPuff", effect("items/fx_puff", 80.f));
}

namespace
{

/// Marks a match piece whose hooks the items have joined.
class ItemsWired : public engine::Component
{
};

/// A crowd touched `collider`: a powerup in the crowd's lane is picked up by the
/// crowd's player on this client, or shown as the opponent's on the other.
bool PowerupContact(Troop& crowd, engine::Collider2D& collider)
{
    // The pickup may sit on a parent of the touched collider. False means "not a powerup", which
    // lets the next hook in the chain look at the contact.
    PowerupPickup* p = collider.gameObject().GetComponentInParent<PowerupPickup>();
    if (!p) return false;
    TroopMaster* m = crowd.myMaster.Get();
    // It is a powerup but this crowd may not take it: no master, already used, another lane, or
    // inactive. True still ends the chain, since the contact has been recognised. The null test
    // must stay first, as the lane test reads through m.
    if (!m || p->isUsed || m->myLane != p->myLane || !p->gameObject().activeInHierarchy()) return true;
    p->OnGroupContact(m->ownerID);
    return true;
}

/// What the computer needs to know of an item it holds, or nothing for an empty slot;
/// the caller says how the item is used.
std::optional<AIItem> ComputerViewOf(const BaseItem* base)
{
    if (!base || !base->item) return std::nullopt;
    AIItem ai;
    // Target type and team cross over by number, so the item's enums and AIItem's must keep
    // matching values; reordering one of them would make the computer aim at the wrong kind of
    // target.
    ai.targetType = AIItem::Target(int(base->item->targetType));
    ai.targetTeam = AIItem::Team(int(base->item->targetTeam));
    return ai;
}

// Must agree with the test in ComputerViewOf, so that the holdsItem answer and the itemSlots list
// never disagree about a slot.
bool Holds(const BaseItem* base)
{
    return base && base->item;
}

// The quick question behind AIPlayer::holdsItem: it stops at the first held item and builds no
// closures, unlike EnemySlotsForComputer.
bool EnemySlotsHoldItem()
{
    engine::Engine* e = engine::Engine::Current();
    if (!e) return false;
    for (EnemyDummyItem* slot : e->scenes().FindObjectsOfType<EnemyDummyItem>(true))
        if (engine::GameObject* held = slot->item.Get(); held && Holds(held->GetComponent<BaseItem>()))
            return true;
    return false;
}

// Gives one entry per display slot, empty ones included, so an index in the list is also the
// slot's place in the search. With four slots and only the second filled, the result is empty,
// item, empty, empty.
std::vector<std::optional<AIItem>> EnemySlotsForComputer()
{
    std::vector<std::optional<AIItem>> out;
    engine::Engine* e = engine::Engine::Current();
    if (!e) return out;
    for (EnemyDummyItem* slot : e->scenes().FindObjectsOfType<EnemyDummyItem>(true))
    {
        engine::GameObject* held = slot->item.Get();
        BaseItem* base = held ? held->GetComponent<BaseItem>() : nullptr;
        std::optional<AIItem> ai = ComputerViewOf(base);
        if (!ai)
        {
            out.emplace_back();
            continue;
        }
        // The computer may call `use` well after this list was built, when the item or slot can be
        // gone, so both are held as Refs and checked again at that moment.
        engine::Ref<BaseItem> ref(base);
        engine::Ref<EnemyDummyItem> slotRef(slot);
        ai->use = [ref, slotRef](engine::GameObject& target, int lane)
        {
            // The slot is cleared before the item is used, so it no longer offers the item while
            // UseItem runs. The item is still reached through its own Ref.
            if (EnemyDummyItem* s = slotRef.Get()) s->item = {};
            if (BaseItem* b = ref.Get()) b->UseItem(&target, lane, true, 1);
        };
        out.push_back(std::move(ai));
    }
    return out;
}

/// Where a finger would let go of an item meant for `target` (or `lane`).
engine::Vec2 DropPoint(engine::GameObject& target, int lane)
{
    BattleBoard& board = Board();
    // A crowd moves, so its position is read when the item is used, not when the list is built.
    // Crowds and houses are tested before the lane, so for them `lane` is ignored.
    if (target.GetComponent<Troop>()) return target.transform().position();
    if (const PlayerData* house = target.GetComponent<PlayerData>())
        return house->playerID == board.GetMyPlayerNumber() ? board.localPlayer_SpawnTransform
                                                            : board.enemyPlayer_SpawnTransform;
    // A lane target lands on the lane's x at mid-board, y 0. A negative lane names no lane and
    // falls through to the origin.
    if (lane >= 0) return {board.LaneX(lane), 0.f};
    return {0.f, 0.f};
}

/// The computer on the player's own seat holds what the player would: the items in
/// this device's grid. It uses one as a finger does, by letting go of it over its
/// target, so the drop's own targeting and checks decide what it hits.
bool OwnGridHoldsItem()
{
    // Without a manager or a model the answer is simply no, the same as for an empty grid.
    ItemsManager* mgr = ItemsManager::Instance();
    Tessel::TslModel* model = mgr ? mgr->GetInventoryModel() : nullptr;
    if (!model) return false;
    for (Tessel::TslSlotItem* slot : model->AllItems())
        if (slot && Holds(slot->gameObject().GetComponent<BaseItem>())) return true;
    return false;
}

// Keeps an empty entry for each cell object without an item, like EnemySlotsForComputer, but `use`
// goes through the drop handler instead of calling UseItem directly.
std::vector<std::optional<AIItem>> OwnGridForComputer()
{
    std::vector<std::optional<AIItem>> out;
    ItemsManager* mgr = ItemsManager::Instance();
    Tessel::TslModel* model = mgr ? mgr->GetInventoryModel() : nullptr;
    if (!model) return out;
    for (Tessel::TslSlotItem* slot : model->AllItems())
    {
        BaseItem* base = slot ? slot->gameObject().GetComponent<BaseItem>() : nullptr;
        std::optional<AIItem> ai = ComputerViewOf(base);
        if (!ai)
        {
            out.emplace_back();
            continue;
        }
        engine::Ref<BaseItem> ref(base);
        ai->use = [ref](engine::GameObject& target, int lane)
        {
            BaseItem* b = ref.Get();
            ItemInteractionHandler* h = ItemInteractionHandler::Instance();
            if (!b || !h) return;
            // The handler must learn the drop point first: AcceptsDrop and DropOnBoard receive
            // only the item, so the place can reach them only through the drag state. If the drop
            // is not accepted, nothing further is done here.
            h->UpdateDrag(DropPoint(target, lane));
            if (h->AcceptsDrop(b->gameObject())) h->DropOnBoard(b->gameObject());
        };
        out.push_back(std::move(ai));
    }
    return out;
}

/// Hooks of the pieces made after the scene is built (players with their computer
/// opponents, the letter wheel); each is wired once.
void WireLatePieces(engine::Scene& scene, PowerupSpawner* spawner)
{
    engine::Ref<PowerupSpawner> spawnerRef(spawner);
    for (LetterWheel* wheel : scene.FindObjectsOfType<LetterWheel>(true))
    {
        // The tag is what makes a second pass harmless. Without it the wheel's hook would be
        // wrapped around itself, and each deal would move the powerups twice.
        if (!wheel->gameObject().GetComponent<ItemsWired>())
            wheel->gameObject().AddComponent<ItemsWired>();
        else
            continue;
        // The earlier hook is copied into the new one and runs first; assigning without it would
        // silently disconnect whoever set it.
        auto prevMove = wheel->setupHooks.moveOntoRemainingLanes;
        wheel->setupHooks.moveOntoRemainingLanes = [prevMove, spawnerRef]
        {
            if (prevMove) prevMove();
            if (PowerupSpawner* s = spawnerRef.Get()) s->MovePowerupToValidLane();
        };
        auto prevLanes = wheel->setupHooks.recomputePowerupLanes;
        wheel->setupHooks.recomputePowerupLanes = [prevLanes, spawnerRef]
        {
            if (prevLanes) prevLanes();
            if (PowerupSpawner* s = spawnerRef.Get()) s->RunValidPowerupLaneCheck();
        };
    }
    for (AIPlayer* ai : scene.FindObjectsOfType<AIPlayer>(true))
    {
        if (!ai->gameObject().GetComponent<ItemsWired>())
            ai->gameObject().AddComponent<ItemsWired>();
        else
            continue;
        // The computer opponent's powerups are the ones in the opponent's display; on
        // the player's own seat it uses the player's grid.
        if (!ai->itemSlots)
        {
            // The seat is read once, here, so drivesHumanSeat must be set before this pass; the
            // match scene sets it as it adds the computer. Both functions are replaced together so
            // that they describe the same slots, and a source set earlier is kept.
            ai->itemSlots = ai->drivesHumanSeat ? OwnGridForComputer : EnemySlotsForComputer;
            ai->holdsItem = ai->drivesHumanSeat ? OwnGridHoldsItem : EnemySlotsHoldItem;
        }
        // The spawner gets the same word list as the earlier receiver, after it.
        auto prev = ai->submitValidWordList;
        ai->submitValidWordList = [prev, spawnerRef](const std::vector<std::string>& words)
        {
            if (prev) prev(words);
            if (PowerupSpawner* s = spawnerRef.Get()) s->SubmitValidWordList(words);
        };
    }
    // Here the empty hook itself is the once-only test, so no tag is needed and a receiver set
    // earlier is left in place. The handler is looked up at each call.
    if (GameNetworkManager* gnm = scene.FindObjectOfType<GameNetworkManager>(true);
        gnm && !gnm->opponentFrozenChanged)
        gnm->opponentFrozenChanged = [](bool frozen)
        {
            if (ItemInteractionHandler* h = ItemInteractionHandler::Instance())
                h->ShowEnemyHasFreezeEffect(frozen);
        };
}

} // namespace

// Call it after the board, game controller and network manager are in the scene. Only pieces found
// now are hooked, apart from those WireLatePieces picks up at the start of play; a game controller
// added later would never run the powerup spawn step.
void InstallItemsInMatch(engine::Scene& scene)
{
    if (engine::Engine* e = engine::Engine::Current()) RegisterItemPrefabs(e->prefabs());

    engine::GameObject* items = scene.CreateObject("Inventory Model");
    auto* model = items->AddComponent<Tessel::TslModel>(kItemGridCellsX, kItemGridCellsY);
    // The grid model knows nothing of items and asks through this callback; an object without item
    // data reports type 0.
    model->itemTypeOf = [](const Tessel::TslSlotItem& it)
    {
        const BaseItem* b = it.gameObject().GetComponent<BaseItem>();
        return b && b->item ? int(b->item->itemType) : 0;
    };
    auto* mgr = items->AddComponent<ItemsManager>();
    mgr->tslmodel = engine::Ref<Tessel::TslModel>(model);

    engine::GameObject* viewGo = scene.CreateObject("PlayerInventoryView");
    viewGo->transform().SetPosition({325.f, -760.f});
    auto* view = viewGo->AddComponent<Tessel::TslView>();
    // 360 by 90 is room for 4 by 1 cells of 90 units, so a change to the grid constants needs a
    // matching change here.
    view->ParentRect = {360.f, 90.f};
    view->BindModel(model);
    if (BattleBoard* b = scene.FindObjectOfType<BattleBoard>(true))
        view->worldDropTarget = engine::Ref<engine::GameObject>(&b->gameObject());

    engine::GameObject* handlerGo = scene.CreateObject("ItemInteractionHandler");
    auto* handler = handlerGo->AddComponent<ItemInteractionHandler>();
    handler->view = engine::Ref<Tessel::TslView>(view);
    // A drop that did nothing says why; the item is back in its cell already.
    engine::Ref<ItemInteractionHandler> handlerRef(handler);
    view->OnDragEndInvalid.Add(
        [handlerRef](Tessel::TslSlotItem& it, Tessel::TslSlot*, engine::GameObject* over)
        {
            const BaseItem* base = it.gameObject().GetComponent<BaseItem>();
            // A null `over` also stays silent, and it is tested before its name is read.
            ItemInteractionHandler* h = handlerRef.Get();
            // Put back onto the grid's own panel: nothing to explain.
            if (!h || !base || !base->item || !over || over->name() == Tessel::TslView::kInventoryPanelName)
                return;
            h->DropRefused(*base->item);
        });
    BattleBoard& board = Board();
    // Makes a hidden marker under the handler and hands back a Ref to it. Capturing by reference
    // is fine because the lambda is used only inside this function.
    auto marker =
        [&](const char* name, const char* sprite, engine::Vec2 size, engine::Vec2 at, engine::Color tint)
    {
        engine::GameObject* go = scene.CreateObject(name);
        go->transform().SetParent(&handlerGo->transform(), false);
        go->transform().SetPosition(at);
        auto* sr = go->AddComponent<engine::SpriteRenderer>(sprite, size);
        sr->color = tint;
        sr->sortingOrder = 15;
        go->SetActive(false);
        return engine::Ref<engine::GameObject>(go);
    };
    const engine::Color white = engine::Color::White();
    handler->laneHighlighter = marker("LaneHighlighter", "items/lane_marker", {120.f, 240.f}, {}, white);
    handler->boardHighlighter = marker("BoardHighlighter", "items/house_marker", {900.f, 900.f}, {},
                                       engine::Color::FromHex("#FFC93C").WithAlpha(0.6f));
    // House markers sit 110 units beyond the spawn points, subtracted on the player's side and
    // added on the opponent's. A local spawn at y -500 would put the marker at -610.
    handler->playerHouseHighlighter =
        marker("PlayerHouseHighlighter", "items/house_marker", {330.f, 330.f},
               board.localPlayer_SpawnTransform - engine::Vec2{0.f, 110.f}, white);
    handler->enemyHouseHighlighter = marker("EnemyHouseHighlighter", "items/house_marker", {330.f, 330.f},
                                            board.enemyPlayer_SpawnTransform + engine::Vec2{0.f, 110.f},
                                            engine::Color::FromHex("#E5484D"));
    handler->enemyHouseFreezeHighlighter =
        marker("EnemyHouseFreezeHighlighter", "items/freeze_marker", {300.f, 300.f},
               board.enemyPlayer_SpawnTransform + engine::Vec2{0.f, 110.f}, white);

    engine::GameObject* display = scene.CreateObject("EnemyInventory");
    // The computer's lists find these slots by component type, not by name or parent.
    for (int i = 0; i < kEnemyDisplaySlots; ++i)
    {
        engine::GameObject* s = scene.CreateObject("EnemyItemSlot " + std::to_string(i));
        s->transform().SetParent(&display->transform(), false);
        s->AddComponent<EnemyDummyItem>();
    }

    auto* spawner = scene.CreateObject("PowerupSpawner")->AddComponent<PowerupSpawner>();
    engine::Ref<PowerupSpawner> spawnerRef(spawner);
    engine::Ref<ItemsManager> mgrRef(mgr);

    if (BattleBoard* b = scene.FindObjectOfType<BattleBoard>(true))
    {
        auto previous = b->hooks.powerupContact;
        // Items look first. Any powerup contact ends here, even one that picks nothing up; other
        // colliders go to the earlier hook, or count as unhandled if there was none.
        b->hooks.powerupContact = [previous](Troop& crowd, engine::Collider2D& c)
        {
            if (PowerupContact(crowd, c)) return true;
            return previous ? previous(crowd, c) : false;
        };
    }
    // Reaches whatever exists now, such as the network manager. Pieces wired here are tagged or
    // already filled, so the pass at the start of play skips them.
    WireLatePieces(scene, spawner);
    // The first frame of play, on every client: the players, the wheel and the first
    // deal exist now, and so does the match's enabled subset.
    spawner->onPlayStarted = [spawnerRef, mgrRef]
    {
        PowerupSpawner* s = spawnerRef.Get();
        if (!s) return;
        // The scene is taken from the spawner, since the `scene` reference could be stale by the
        // time this runs.
        WireLatePieces(s->gameObject().scene(), s);
        if (ItemsManager* m = mgrRef.Get()) m->UpdateEnabledItems();
        s->OnLevelStarted();
        s->RunValidPowerupLaneCheck();
    };
    if (GameController* gc = scene.FindObjectOfType<GameController>(true))
    {
        auto previous = gc->hooks.powerupSpawnStep;
        gc->hooks.powerupSpawnStep = [previous, spawnerRef]
        {
            // Earlier spawn steps keep their turn before the powerups.
            if (previous) previous();
            if (PowerupSpawner* s = spawnerRef.Get()) s->HandlePowerupItemSpawns();
        };
    }
}

// Reads the static library list, because no ItemsManager instance need exist yet when a room is
// prepared.
std::vector<std::string> ItemNamesForRoom()
{
    return ItemsManager::LibraryItemNames();
}

} // namespace lexiclaw
