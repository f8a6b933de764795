#pragma once
// TslModel: the data and rules of an item grid - a rectangle of cells where each
// item covers a block, plus ordered equipment slots holding one item each. It
// decides where an item may go (first-fit, stacking, equipping, rotating,
// arranging) and raises the notifications the view and the item logic react to,
// always in the order: the item's event, the slot's (equipment), the model's.
//
// Main thread only. Items are referenced by Ref and read as empty once destroyed.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "game/inventory/TslSlot.h"
#include "game/inventory/TslSlotItem.h"

#include <functional>
#include <optional>
#include <vector>

namespace engine
{
class Transform;
}

namespace Tessel
{

/// The last equipment-slot swap test, so a drag does not redo it every frame.
struct SwapCache
{
    engine::Ref<TslSlot> slot;
    engine::Ref<TslSlotItem> item;
    bool result = false;
    bool valid = false;
};

class TslModel : public engine::Component
{
  public:
    TslModel(int cellsX = 10, int cellsY = 4);

    int GridCellsX() const { return m_cellsX; }
    int GridCellsY() const { return m_cellsY; }
    void SetGridCellsX(int x) { RefreshGridSize(x, m_cellsY); }
    void SetGridCellsY(int y) { RefreshGridSize(m_cellsX, y); }

    std::vector<engine::Ref<TslSlot>> Equipment;
    bool AutoDetectItems = false;
    float AutoDetectRate = 1.f;
    bool ModifyTransforms = true;
    engine::Transform* DefaultDumpLocation = nullptr;
    bool AutoEquip = true;
    bool AutoEquipFirst = true;
    bool DestroyOldEquipped = true;
    bool AutoStack = true;
    bool AllowSocketing = true;
    bool limitStorageToType = false;
    int storageAllowedItemType = 0;
    /// Cleared by a "can" listener to refuse the action being asked about.
    bool CanPerformAction = true;
    int DirtyId = 0;
    SwapCache PreviousSwapResult;
    /// The item type of an item for `limitStorageToType`; empty: every item is type 0.
    std::function<int(const TslSlotItem&)> itemTypeOf;

    engine::Event<> OnUpdateDirty, OnModelChanged, OnBeginGridResize, OnEndGridResize;
    ItemEvent OnCanStoreItem, OnCanEquipItem, OnCanRemoveItem, OnCanUnequipItem;
    ItemEvent OnStoreItem, OnRemoveItem, OnEquipItem, OnUnequipItem, OnStoreItemFailed, OnEquipItemFailed;

    void Update() override;

    // --- Queries ---
    TslSlotItem* GetSlotContents(int x, int y) const;
    /// Distinct items in the rectangle except those in `filter`; nullopt when it leaves the grid.
    std::optional<std::vector<TslSlotItem*>>
    GetRangeContents(int x, int y, int w, int h, const std::vector<TslSlotItem*>& filter = {}) const;
    bool RangeIsEmpty(int x, int y, int w, int h, const std::vector<TslSlotItem*>& filter = {}) const;
    bool SlotIsEmpty(int x, int y) const { return !GetSlotContents(x, y) && InGrid(x, y); }
    std::vector<TslSlotItem*> GridItems() const;
    std::vector<TslSlotItem*> EquipmentItems() const;
    std::vector<TslSlotItem*> AllItems() const;
    bool CanStore(TslSlotItem& item, int x, int y, const std::vector<TslSlotItem*>& filter = {});
    std::optional<Pos> FindFirstFreeSpace(TslSlotItem& item, const std::vector<TslSlotItem*>& filter = {});
    bool HasRoomForItem(TslSlotItem& item, bool checkEquipSlot, bool checkStacks);

    // --- Changes ---
    /// Stores at the first fit with all notifications and deactivates the item's object.
    bool Pickup(TslSlotItem& item);
    bool StoreAtFirstFreeSpaceIfPossible(TslSlotItem& item);
    bool Store(TslSlotItem& item, int x, int y, bool checkCanMethods = true);
    /// The removed item, nullptr on a veto or a missing item.
    TslSlotItem* Remove(TslSlotItem* item, bool checkCanMethods = true);
    bool Drop(TslSlotItem& item);
    bool CanEquip(TslSlotItem& item, TslSlot& slot);
    bool Equip(TslSlotItem& item, TslSlot& slot, bool checks = true);
    bool Equip(TslSlotItem& item, int index, bool checks = true);
    bool Unequip(TslSlotItem& item, bool checks = true);
    bool CanSwap(TslSlotItem& item, TslSlot& slot);
    void ResetSwapCache() { PreviousSwapResult = {}; }
    /// The displaced item on success (nullptr when the slot was empty or stacked);
    /// nullopt when the swap failed and everything went back.
    std::optional<TslSlotItem*> SwapEquip(TslSlotItem& sourceItem, TslSlot* sourceSlot, TslSlot& destSlot);
    void MarkDirty(TslSlotItem* item = nullptr);
    void MarkAllDirty();
    void RefreshGridSize(int w, int h);
    /// Re-packs the grid (see the file comment of the .cpp); false and unchanged when it does not fit.
    bool ArrangeItems(bool allowRotation, RotateDirection rotateDir = RotateDirection::CW);
    /// Adopts child item objects now (what auto-detection does periodically).
    void DetectItems();

    /// Stacking rule: `item` may join `stack`.
    static bool CanStack(const TslSlotItem& item, const TslSlotItem& stack);
    /// Merges as much of `item` into `stack` as fits; true when all of it did (the
    /// item object is then destroyed). Errors are logged and return false.
    bool StackStore(TslSlotItem* item, TslSlotItem* stack);

    // Notification helpers (item, slot, model order), used by the view too.
    void NotifyStored(TslSlotItem& item);
    void NotifyRemoved(TslSlotItem& item);
    void NotifyEquipped(TslSlotItem& item, TslSlot* slot);
    void NotifyUnequipped(TslSlotItem& item, TslSlot* slot);
    void NotifyStoreFailed(TslSlotItem& item);

    /// Keeps the cells (x, y, w, h) for `item` while it is out of the grid for a
    /// moment (dragged): no other item is stored there until ReleaseReserve, so a
    /// pickup during the drag cannot take the cells the item goes back to.
    void Reserve(TslSlotItem& item, int x, int y, int w, int h);
    void ReleaseReserve() { m_reserve.reset(); }

    /// Finds a place for a turned footprint near `item`'s cell, ignoring `item`.
    std::optional<Pos> FindVailencePosition(TslSlotItem& item, int newW, int newH, RotateDirection dir);

    bool InGrid(int x, int y) const { return x >= 0 && y >= 0 && x < m_cellsX && y < m_cellsY; }

  private:
    struct Reservation
    {
        engine::Ref<TslSlotItem> item;
        int x = 0, y = 0, w = 0, h = 0;
    };
    std::optional<Reservation> m_reserve;
    bool AskCan(ItemEvent& itemEvent, ItemEvent& modelEvent, TslSlotItem& item, TslSlot* slot);
    void Release(TslSlotItem& item);
    void Adopt(TslSlotItem& item);
    TslSlot* SlotAt(int index) const;

    int m_cellsX = 10;
    int m_cellsY = 4;
    std::vector<engine::Ref<TslSlotItem>> m_slots; // x + y * cellsX
    float m_nextDetect = 0.f;
};

} // namespace Tessel
