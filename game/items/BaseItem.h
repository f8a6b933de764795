#pragma once
// BaseItem: links an item definition to a scene object - a powerup on the board or
// an item in the grid. It fills the grid item's icon, stack type and highlight,
// plays the pickup sound when the grid stores it, chooses the target when the
// item is dragged onto the board and runs the item's actions when it is used.
#include "engine/core/Component.h"
#include "game/inventory/TslSlotItem.h"
#include "game/items/BaseEquippableItem.h"

#include <optional>

namespace engine
{
class GameObject;
}

namespace lexiclaw
{

class BaseItem : public engine::Component, public Tessel::TslItemHooks
{
  public:
    static constexpr const char* kDroppedItemName = "droppedItem";

    std::optional<BaseEquippableItem> item;

    void Start() override { Init(nullptr); }

    /// Takes `newItem` (when given) and shows it on the object's sprite and grid item.
    void Init(const BaseEquippableItem* newItem);

    void StoreItem() override;
    void EquipItem() override;
    void UnequipItem() override;
    bool IsBaseTemplate() const override { return item && item->baseItem; }

    /// Creates each action on `target` and runs it for the item's target type; marks
    /// a powerup used. On the using client only.
    void ExecuteItem(engine::GameObject& target, int lane, int castingPlayerID);
    /// The use itself: log, sound on both clients, effect, consuming one from the
    /// grid, then (with `bExecute`) the actions.
    void UseItem(engine::GameObject* target, int lane, bool bExecute, int castingPlayerID);
    /// The grid's drag-onto-board: picks the target from the item interaction
    /// handler, or returns the item to its slot when there is none.
    void OnDragOntoBoard();

    /// The stable stacking id of an item name (the absolute value of its hash).
    static int TypeIdOf(const std::string& itemName);
};

} // namespace lexiclaw
