/*
 * Applies the effects of used items to a crowd, lane, player or the whole board. AddItemAction
 * turns an action name into a component, SetItemActionData gives it its item, and the OnUseItem
 * overload for the target type then does the work. Each override first calls the base version,
 * which schedules the object's removal, and then acts through the crowd's TroopMaster, the casting
 * player, the local letter wheel or ItemNetwork. A missing target skips the effect, but the
 * removal still stands.
 */
#include "game/items/ItemAction.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefabs.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Tween.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/PlayerData.h"
#include "game/battle/Troop.h"
#include "game/battle/TroopMaster.h"
#include "game/items/ItemInteractionHandler.h"
#include "game/items/ItemNetwork.h"
#include "game/word/GameController.h"
#include "game/word/LetterWheel.h"

#include <cmath>
#include <functional>
#include <map>

namespace lexiclaw
{

namespace
{

// Null for a null crowd or one without a master, so the troop actions need just one test before
// they act.
TroopMaster* MasterOf(Troop* minion)
{
    return minion ? minion->myMaster.Get() : nullptr;
}

// The wheel in this process's scenes, or null without an engine or a wheel. It never belongs to
// the remote player, so callers must first work out whether this client is the one affected.
LetterWheel* LocalWheel()
{
    engine::Engine* e = engine::Engine::Current();
    return e ? e->scenes().FindObjectOfType<LetterWheel>() : nullptr;
}

/// A match against the computer: single player or the matchmaking fallback.
bool AgainstComputer()
{
    if (Board().IsSinglePlayer()) return true;
    GameController* gc = GameController::Instance();
    return gc && gc->hooks.isMatchmakingFallback && gc->hooks.isMatchmakingFallback();
}

} // namespace

// Stores copies, so the action keeps its own item data for as long as it lives.
// IA_HalfPowerAllTroops reads useEffect from it, so this has to run before OnUseItem.
void ItemAction::SetItemActionData(const BaseEquippableItem& newItem, const ItemActionData& cad)
{
    item = newItem;
    itemActionData = cad;
}

// Destroys the whole game object and not just this component, so an action needs an object of its
// own; on a shared one it would take the rest along after kLifetime.
void ItemAction::ScheduleRemoval()
{
    engine::Destroy(&gameObject(), kLifetime);
}

void ItemAction::OnUseItem(int)
{
    ScheduleRemoval();
}
void ItemAction::OnUseItem(int, int)
{
    ScheduleRemoval();
}
void ItemAction::OnUseItem(PlayerData*, int)
{
    ScheduleRemoval();
}
void ItemAction::OnUseItem(Troop*, int)
{
    ScheduleRemoval();
}

// The qualified base call here and in the other overrides bypasses virtual dispatch; an
// unqualified one would call the override again without end. Adding the current health doubles it:
// a group at 6 gains 6 and stands at 12.
void IA_DoubleTroopSize::OnUseItem(Troop* minion, int castingPlayerID)
{
    ItemAction::OnUseItem(minion, castingPlayerID);
    if (TroopMaster* m = MasterOf(minion)) m->AddHealthOnAll(m->Health());
}

// ChangeSpeedOnAll gets the resulting speed, not the increase: a group at 1.5 passes 2.0.
void IA_TroopSpeedUp::OnUseItem(Troop* minion, int castingPlayerID)
{
    ItemAction::OnUseItem(minion, castingPlayerID);
    if (TroopMaster* m = MasterOf(minion)) m->ChangeSpeedOnAll(m->minionSpeed + 0.5f);
}

void IA_TroopSplit::OnUseItem(Troop* minion, int castingPlayerID)
{
    ItemAction::OnUseItem(minion, castingPlayerID);
    if (TroopMaster* m = MasterOf(minion)) m->SplitMinionIntoTwo();
}

void IA_TroopTurnAround::OnUseItem(Troop* minion, int castingPlayerID)
{
    ItemAction::OnUseItem(minion, castingPlayerID);
    if (TroopMaster* m = MasterOf(minion)) m->FlipOwner(true);
}

void IA_KillAllInLane::OnUseItem(int slotNumber, int castingPlayerID)
{
    ItemAction::OnUseItem(slotNumber, castingPlayerID);
    if (PlayerData* caster = Board().GetPlayer(castingPlayerID))
        caster->CastKillAllInLane(slotNumber);
    else
        engine::Log::Warn("[IA_KillAllInLane.OnUseItem] no player {} to cast from", castingPlayerID);
}

// Runs its effect just on the caster's own client, because the wheel found here is the local one;
// elsewhere it would raise a tile of the wrong player.
void IA_IncreasePlayerRandomTileValue::OnUseItem(PlayerData* player, int castingPlayerID)
{
    ItemAction::OnUseItem(player, castingPlayerID);
    if (castingPlayerID != Board().GetMyPlayerNumber()) return;
    if (LetterWheel* wheel = LocalWheel()) wheel->AddBuff_TileScoreUp(3);
}

void IA_FreezeRandomEnemyTile::OnUseItem(int castingPlayerID)
{
    ItemAction::OnUseItem(castingPlayerID);
    const int me = Board().GetMyPlayerNumber();
    // In an online match only the caster's client goes on, so the freeze is sent once. Against the
    // computer this client must also act for the computer's casts, since castingPlayerID then
    // differs from the local number.
    const bool computerMatch = AgainstComputer();
    if (castingPlayerID != me && !computerMatch) return;
    // GetEnemyNumber is relative to this client, so for a cast by computer player 1 it would not
    // name the human; that case is set to 0 directly. A cast by player 0 freezes the board's enemy
    // number.
    const int frozen = computerMatch && castingPlayerID == 1 ? 0 : Board().GetEnemyNumber();
    if (ItemNetwork* net = ItemNetwork::Find())
    {
        net->FreezeRandomEnemyTile(frozen);
        return;
    }
    // No match network manager (a bare battlefield): what its receiver would do here.
    if (frozen == me)
    {
        if (LetterWheel* wheel = LocalWheel()) wheel->AddDeuff_FreezeTile();
    }
    else if (ItemInteractionHandler* h = ItemInteractionHandler::Instance())
        h->ShowEnemyHasFreezeEffect(true);
}

// Halves the health first, through the network or directly, then plays the visuals on this client
// in a separate pass. In the direct path 5 health takes ceil(2.5) = 3 damage and leaves 2, while a
// group at 1 drops to 0.
void IA_HalfPowerAllTroops::OnUseItem(int castingPlayerID)
{
    ItemAction::OnUseItem(castingPlayerID);
    if (ItemNetwork* net = ItemNetwork::Find())
        net->HalfAllEnemyTroopsHealth(castingPlayerID);
    else
        for (TroopMaster* t : Board().AllTroops())
            if (t && t->ownerID != castingPlayerID && t->Health() > 0)
                t->Damage(int(std::ceil(t->Health() * 0.5)));

    for (TroopMaster* t : Board().AllTroops())
    {
        Troop* crowd = t ? t->myTroop.Get() : nullptr;
        // A master may have no crowd object to show an effect on, and the caster's own groups are
        // spared here as in the damage pass.
        if (!crowd || t->ownerID == castingPlayerID) continue;
        // The effect is optional: an empty or unregistered prefab name skips it, and the crowd
        // still shakes.
        if (!item.useEffect.empty() && engine::Prefabs::Current().Has(item.useEffect))
        {
            const engine::Vec2 at = crowd->transform().position() - engine::Vec2{0.1f, 0.1f};
            if (engine::GameObject* fx = engine::Prefabs::Current().Instantiate(item.useEffect, at))
                engine::Destroy(fx, 5.f);
        }
        engine::Tweens::ShakeRotation(&crowd->gameObject(), 20.f, 0.2f);
    }
}

ItemAction* AddItemAction(engine::GameObject& object, const std::string& actionTemplate)
{
    using Maker = std::function<ItemAction*(engine::GameObject&)>;
    // Built once, on the first call. The keys must match the action names in the item data
    // exactly, including case, and a new action class can't be created from data until it has an
    // entry here.
    static const std::map<std::string, Maker, std::less<>> kActions = {
        {"IA_DoubleTroopSize",
         [](engine::GameObject& o) -> ItemAction* { return o.AddComponent<IA_DoubleTroopSize>(); }},
        {"IA_TroopSpeedUp",
         [](engine::GameObject& o) -> ItemAction* { return o.AddComponent<IA_TroopSpeedUp>(); }},
        {"IA_TroopSplit",
         [](engine::GameObject& o) -> ItemAction* { return o.AddComponent<IA_TroopSplit>(); }},
        {"IA_TroopTurnAround",
         [](engine::GameObject& o) -> ItemAction* { return o.AddComponent<IA_TroopTurnAround>(); }},
        {"IA_KillAllInLane",
         [](engine::GameObject& o) -> ItemAction* { return o.AddComponent<IA_KillAllInLane>(); }},
        {"IA_IncreasePlayerRandomTileValue",
         [](engine::GameObject& o) -> ItemAction*
         { return o.AddComponent<IA_IncreasePlayerRandomTileValue>(); }},
        {"IA_FreezeRandomEnemyTile",
         [](engine::GameObject& o) -> ItemAction* { return o.AddComponent<IA_FreezeRandomEnemyTile>(); }},
        {"IA_HalfPowerAllTroops",
         [](engine::GameObject& o) -> ItemAction* { return o.AddComponent<IA_HalfPowerAllTroops>(); }},
    };
    auto it = kActions.find(actionTemplate);
    if (it == kActions.end())
    {
        engine::Log::Warn("[ItemAction.AddItemAction] unknown action '{}'", actionTemplate);
        return nullptr;
    }
    return it->second(object);
}

} // namespace lexiclaw
