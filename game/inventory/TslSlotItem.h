#pragma once
// TslSlotItem: the grid side of an item - its footprint in cells, icon, highlight,
// stacking, rotation and where it is held (grid cell or equipment slot). It lives
// on the item's scene object next to the game's item component.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

#include <string>

namespace engine
{
class Transform;
}

namespace Tessel
{

class TslModel;
class TslSlot;
class TslSlotItem;

enum class IconAssetType
{
    Sprite = 0,
    Mesh = 1,
};

enum class RotateDirection
{
    None = 0,
    CW = 1,
    CCW = 2,
};

/// A grid cell.
struct Pos
{
    int X = 0;
    int Y = 0;
    bool operator==(const Pos&) const = default;
};

/// What the game's item logic does when the grid stores, equips or unequips an
/// item. The grid calls these before its notifications.
class TslItemHooks
{
  public:
    virtual ~TslItemHooks() = default;
    virtual void StoreItem() {}
    virtual void EquipItem() {}
    virtual void UnequipItem() {}
    /// A base template is deactivated, not destroyed, when an equip replaces it.
    virtual bool IsBaseTemplate() const { return false; }
};

/// (item, model, slot or nullptr for a grid cell)
using ItemEvent = engine::Event<TslSlotItem&, TslModel&, TslSlot*>;

class TslSlotItem : public engine::Component
{
  public:
    IconAssetType IconType = IconAssetType::Sprite;
    /// Sprite name (data/art/...); mesh icons are named the same way.
    std::string Icon;
    std::string Icon3D;
    std::string IconMaterial;
    engine::Vec2 IconOrientation{};
    int CellWidth = 1;
    int CellHeight = 1;
    engine::Color Highlight = engine::Color::Clear();
    /// Stacking type; only values > 0 stack.
    int ItemTypeId = 0;
    int MaxStack = 1;
    int StackCount = 1;
    int coolDown = 0;
    int Equipped = -1;
    int xInvPos = -1;
    int yInvPos = -1;
    engine::Ref<TslModel> Container;
    engine::Transform* PreviousParent = nullptr;
    RotateDirection RotatedDir = RotateDirection::None;

    ItemEvent OnCanStore, OnCanEquip, OnCanRemove, OnCanUnequip;
    ItemEvent OnStoreInInventory, OnRemoveFromInventory, OnEquip, OnUnequip;
    ItemEvent OnStoreInInventoryFailed, OnEquipFailed;
    ItemEvent OnDragBegin, OnDragEnd, OnDragOntoBoard, OnClick;

    bool IsEquipped() const;
    bool IsStored() const;
    bool Rotated() const { return RotatedDir != RotateDirection::None; }

    /// Turns the item. Square items and a repeated direction change nothing; a
    /// stored item moves to a nearby free block for its new footprint, or stays
    /// unturned when there is none. Returns whether it turned.
    bool Rotate(RotateDirection dir);

    /// The game's hooks on the same object, or nullptr.
    TslItemHooks* Hooks() const;
};

} // namespace Tessel
