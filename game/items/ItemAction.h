#pragma once
// ItemAction: what one entry of an item's action list does to its target. The
// action object is created as a child of the target when the item is used; its
// effect happens at once and the object removes itself 30 s later. There is one
// operation per target type; an action overrides the one its item is meant for.
#include "engine/core/Component.h"
#include "game/items/BaseEquippableItem.h"

#include <memory>
#include <string>

namespace engine
{
class GameObject;
}

namespace lexiclaw
{

class PlayerData;
class Troop;

class ItemAction : public engine::Component
{
  public:
    static constexpr float kLifetime = 30.f;

    ItemActionData itemActionData;
    BaseEquippableItem item;
    bool targetSelf = true;
    bool applyStatOnAttack = false;

    void SetItemActionData(const BaseEquippableItem& newItem, const ItemActionData& cad);

    /// TARGET_BOARD.
    virtual void OnUseItem(int castingPlayerID);
    /// TARGET_LANE: `slotNumber` is the lane.
    virtual void OnUseItem(int slotNumber, int castingPlayerID);
    /// TARGET_HOUSE.
    virtual void OnUseItem(PlayerData* player, int castingPlayerID);
    /// TARGET_TROOP.
    virtual void OnUseItem(Troop* minion, int castingPlayerID);

  protected:
    void ScheduleRemoval();
};

// The arguments are a class name and a parameter declaration, which parentheses would break.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define LEXICLAW_ITEM_ACTION(Name, Arg)                                                                      \
    class Name : public ItemAction                                                                           \
    {                                                                                                        \
      public:                                                                                                \
        using ItemAction::OnUseItem;                                                                         \
        void OnUseItem(Arg, int castingPlayerID) override;                                                   \
    };
// NOLINTEND(bugprone-macro-parentheses)

/// The group's health doubles (locally).
LEXICLAW_ITEM_ACTION(IA_DoubleTroopSize, Troop* minion)
/// The group walks 0.5 faster (locally; its travel reaches the peer by serialisation).
LEXICLAW_ITEM_ACTION(IA_TroopSpeedUp, Troop* minion)
/// The group splits into two halves in neighbouring lanes.
LEXICLAW_ITEM_ACTION(IA_TroopSplit, Troop* minion)
/// The group changes sides on both clients.
LEXICLAW_ITEM_ACTION(IA_TroopTurnAround, Troop* minion)
/// The caster launches a lane-clearing unit down the lane on every client.
LEXICLAW_ITEM_ACTION(IA_KillAllInLane, int slotNumber)
/// A ScoreUp buff of 3 for 20 s on one random tile of this client's wheel.
LEXICLAW_ITEM_ACTION(IA_IncreasePlayerRandomTileValue, PlayerData* player)

#undef LEXICLAW_ITEM_ACTION

/// One random tile of the opponent freezes for 15 s; the caster sees the opponent's
/// house marked. The computer's freeze always hits player 0.
class IA_FreezeRandomEnemyTile : public ItemAction
{
  public:
    using ItemAction::OnUseItem;
    void OnUseItem(int castingPlayerID) override;
};

/// Every group not of the caster loses half its health, rounded up.
class IA_HalfPowerAllTroops : public ItemAction
{
  public:
    using ItemAction::OnUseItem;
    void OnUseItem(int castingPlayerID) override;
};

/// Adds the named action to `object`; nullptr (logged) for an unknown name.
ItemAction* AddItemAction(engine::GameObject& object, const std::string& actionTemplate);

} // namespace lexiclaw
