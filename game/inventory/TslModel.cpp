// The grid's rules. ArrangeItems re-packs every grid item largest-first (by width
// in a grid taller than wide, else by height), optionally turning items to the
// grid's long side; a re-pack that does not fit restores the old layout.
#include "game/inventory/TslModel.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <map>

namespace Tessel
{

namespace
{

bool Contains(const std::vector<TslSlotItem*>& v, const TslSlotItem* item)
{
    return std::find(v.begin(), v.end(), item) != v.end();
}

} // namespace

// ---------------------------------------------------------------- slot item

bool TslSlotItem::IsEquipped() const
{
    return Container.Get() && Equipped >= 0;
}
bool TslSlotItem::IsStored() const
{
    return Container.Get() && xInvPos >= 0 && yInvPos >= 0;
}

TslItemHooks* TslSlotItem::Hooks() const
{
    for (auto& c : gameObject().components())
        if (auto* h = dynamic_cast<TslItemHooks*>(c.get())) return h;
    return nullptr;
}

// Outside a grid the sides are simply swapped. In a grid a spot for the turned footprint is found
// first, so a failed search leaves the item and its cells untouched.
bool TslSlotItem::Rotate(RotateDirection dir)
{
    if (dir == RotatedDir || CellWidth == CellHeight) return false;
    TslModel* model = Container.Get();
    if (!model || !IsStored())
    {
        std::swap(CellWidth, CellHeight);
        RotatedDir = dir;
        return true;
    }
    auto pos = model->FindVailencePosition(*this, CellHeight, CellWidth, dir);
    if (!pos) return false;
    // The old cells are cleared before the sides swap, as Store fills cells from the new sides.
    // Remove empties Container, so the model was read beforehand.
    model->Remove(this, false);
    std::swap(CellWidth, CellHeight);
    RotatedDir = dir;
    model->Store(*this, pos->X, pos->Y, false);
    return true;
}

void TslSlot::AssignItem(TslSlotItem* item)
{
    Item = engine::Ref<TslSlotItem>(item);
    ShownIcon = item ? (item->IconType == IconAssetType::Sprite ? item->Icon : item->Icon3D) : DefaultIcon;
}

// A touch that rested longer than MinHoverTime is no click. Without a touch screen the resting
// time does not count.
bool TslSlot::ReleaseIsClick(bool endsDrag, bool touchScreen, float restedSeconds)
{
    return !endsDrag && !(touchScreen && restedSeconds > MinHoverTime);
}

bool TslSlot::PointerClick(bool endsDrag, bool touchScreen, float restedSeconds)
{
    if (!ReleaseIsClick(endsDrag, touchScreen, restedSeconds)) return false;
    engine::Ref<TslSlot> self(this);
    OnClick.Invoke(*this);
    if (!self) return true; // a listener removed the slot
    // Read after the slot's listeners ran, since they may have changed the item. A slot without a
    // Model falls back to the item's container.
    if (TslSlotItem* item = Item.Get())
        if (TslModel* model = Model.Get() ? Model.Get() : item->Container.Get())
            item->OnClick.Invoke(*item, *model, this);
    return true;
}

// ---------------------------------------------------------------- model

TslModel::TslModel(int cellsX, int cellsY)
    : m_cellsX(std::max(0, cellsX)), m_cellsY(std::max(0, cellsY)), m_slots(size_t(m_cellsX * m_cellsY))
{
}

void TslModel::Update()
{
    if (!AutoDetectItems) return;
    if (engine::Time::time() < m_nextDetect) return;
    m_nextDetect = engine::Time::time() + AutoDetectRate;
    DetectItems();
}

TslSlotItem* TslModel::GetSlotContents(int x, int y) const
{
    if (!InGrid(x, y)) return nullptr;
    return m_slots[size_t(x + y * m_cellsX)].Get();
}

std::optional<std::vector<TslSlotItem*>>
TslModel::GetRangeContents(int x, int y, int w, int h, const std::vector<TslSlotItem*>& filter) const
{
    if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > m_cellsX || y + h > m_cellsY) return std::nullopt;
    std::vector<TslSlotItem*> out;
    // An item covering several cells is listed once, so a 2x2 block counts as one item. Store
    // relies on this when it looks for a single stack to join.
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx)
            if (TslSlotItem* it = GetSlotContents(xx, yy); it && !Contains(filter, it) && !Contains(out, it))
                out.push_back(it);
    return out;
}

bool TslModel::RangeIsEmpty(int x, int y, int w, int h, const std::vector<TslSlotItem*>& filter) const
{
    // A range that leaves the grid is not empty, so searches may try positions past the edge
    // without a bounds test of their own.
    auto r = GetRangeContents(x, y, w, h, filter);
    return r && r->empty();
}

std::vector<TslSlotItem*> TslModel::GridItems() const
{
    std::vector<TslSlotItem*> out;
    for (auto& r : m_slots)
        if (TslSlotItem* it = r.Get(); it && !Contains(out, it)) out.push_back(it);
    return out;
}

std::vector<TslSlotItem*> TslModel::EquipmentItems() const
{
    std::vector<TslSlotItem*> out;
    for (auto& s : Equipment)
        if (TslSlot* slot = s.Get())
            if (TslSlotItem* it = slot->Item.Get()) out.push_back(it);
    return out;
}

std::vector<TslSlotItem*> TslModel::AllItems() const
{
    auto out = GridItems();
    for (TslSlotItem* it : EquipmentItems())
        out.push_back(it);
    return out;
}

// Each listener may clear the flag, and a refusal by the item's listeners skips the model's. The
// flag is set again at the end so that a refusal does not leak into the next question.
bool TslModel::AskCan(ItemEvent& itemEvent, ItemEvent& modelEvent, TslSlotItem& item, TslSlot* slot)
{
    CanPerformAction = true;
    itemEvent.Invoke(item, *this, slot);
    if (CanPerformAction) modelEvent.Invoke(item, *this, slot);
    const bool ok = CanPerformAction;
    CanPerformAction = true;
    return ok;
}

void TslModel::Reserve(TslSlotItem& item, int x, int y, int w, int h)
{
    m_reserve = Reservation{engine::Ref<TslSlotItem>(&item), x, y, w, h};
}

// The listeners come last, so they are asked only about places that are free, unreserved and open
// to the item's type.
bool TslModel::CanStore(TslSlotItem& item, int x, int y, const std::vector<TslSlotItem*>& filter)
{
    if (!RangeIsEmpty(x, y, item.CellWidth, item.CellHeight, filter)) return false;
    if (m_reserve && m_reserve->item.Get() && m_reserve->item.Get() != &item)
    {
        const Reservation& r = *m_reserve;
        // Blocks are apart when one ends at or before the other's start. With cells (2, 1, 2, 2)
        // reserved, a 1x1 item at (4, 1) passes because 2 + 2 <= 4; at (3, 2) no test holds and it
        // is refused.
        const bool apart =
            x + item.CellWidth <= r.x || r.x + r.w <= x || y + item.CellHeight <= r.y || r.y + r.h <= y;
        if (!apart) return false;
    }
    if (limitStorageToType && (itemTypeOf ? itemTypeOf(item) : 0) != storageAllowedItemType) return false;
    return AskCan(item.OnCanStore, OnCanStoreItem, item, nullptr);
}

// Scans each row from the left, top row first. The listeners can be asked again for each free
// position, so one search may call them many times for the same item.
std::optional<Pos> TslModel::FindFirstFreeSpace(TslSlotItem& item, const std::vector<TslSlotItem*>& filter)
{
    for (int y = 0; y < m_cellsY; ++y)
        for (int x = 0; x < m_cellsX; ++x)
            if (CanStore(item, x, y, filter)) return Pos{x, y};
    return std::nullopt;
}

// A stack with room for a single unit is enough, even when the rest of the item would not fit.
bool TslModel::HasRoomForItem(TslSlotItem& item, bool checkEquipSlot, bool checkStacks)
{
    if (FindFirstFreeSpace(item)) return true;
    if (checkStacks)
        for (TslSlotItem* other : GridItems())
            if (CanStack(item, *other)) return true;
    if (checkEquipSlot)
        for (auto& s : Equipment)
            if (TslSlot* slot = s.Get(); slot && !slot->Item.Get() && !slot->Blocked)
                if (AskCan(item.OnCanEquip, OnCanEquipItem, item, slot)) return true;
    return false;
}

// An ItemTypeId of 0 never stacks. Only the target must have room; StackStore works out how much
// fits.
bool TslModel::CanStack(const TslSlotItem& item, const TslSlotItem& stack)
{
    return &item != &stack && item.MaxStack > 1 && stack.MaxStack > 1 && item.ItemTypeId > 0 &&
           item.ItemTypeId == stack.ItemTypeId && stack.StackCount < stack.MaxStack;
}

bool TslModel::StackStore(TslSlotItem* item, TslSlotItem* stack)
{
    if (!item)
    {
        engine::Log::Error("Invalid item passed to TslModel.StackStore()");
        return false;
    }
    if (!stack)
    {
        engine::Log::Error("Invalid stack passed to TslModel.StackStore()");
        return false;
    }
    if (!CanStack(*item, *stack)) return false;
    // Putting 5 units onto 8 of 10 moves 2, leaving 3 behind, and the result is false. With 2
    // units the item ends at 0, is destroyed and the result is true. False can therefore follow a
    // partial merge.
    const int moved = std::min(item->StackCount, stack->MaxStack - stack->StackCount);
    stack->StackCount += moved;
    item->StackCount -= moved;
    MarkDirty(stack);
    if (item->StackCount > 0) return false;
    engine::Destroy(&item->gameObject());
    return true;
}

// The storing step raises no stored or equipped events, so they are raised here once the outcome
// is known. An item merged into a stack is about to be destroyed and gets neither.
bool TslModel::Pickup(TslSlotItem& item)
{
    if (!StoreAtFirstFreeSpaceIfPossible(item))
    {
        NotifyStoreFailed(item);
        return false;
    }
    if (item.isDestroyPending()) return true; // merged into a stack
    if (item.IsEquipped())
        NotifyEquipped(item, SlotAt(item.Equipped));
    else
        NotifyStored(item);
    item.gameObject().SetActive(false);
    return true;
}

bool TslModel::StoreAtFirstFreeSpaceIfPossible(TslSlotItem& item)
{
    // An item this model already holds is refused, so it cannot take a second place.
    if (item.Container.Get() == this && (item.IsStored() || item.IsEquipped())) return false;
    // Equipped stacks are filled first. After a partial merge the loop goes on with the smaller
    // count, so the rest can join another stack or take a place of its own.
    if (item.MaxStack > 1 && AutoStack)
        for (auto& s : Equipment)
            if (TslSlot* slot = s.Get())
                if (TslSlotItem* stack = slot->Item.Get(); stack && StackStore(&item, stack)) return true;
    auto tryEquip = [&]
    {
        for (size_t i = 0; i < Equipment.size(); ++i)
            if (TslSlot* slot = Equipment[i].Get(); slot && !slot->SkipAutoEquip && Equip(item, *slot, true))
                return true;
        return false;
    };
    if (AutoEquip && AutoEquipFirst && tryEquip()) return true;
    if (auto pos = FindFirstFreeSpace(item); pos && Store(item, pos->X, pos->Y, false)) return true;
    if (AutoEquip && !AutoEquipFirst && tryEquip()) return true;
    return false;
}

bool TslModel::Store(TslSlotItem& item, int x, int y, bool checkCanMethods)
{
    if (checkCanMethods)
    {
        // A range holding exactly one other item that can take this one means a merge, not a
        // store. The result is then StackStore's, so leftover units give false.
        if (auto inRange = GetRangeContents(x, y, item.CellWidth, item.CellHeight, {&item});
            inRange && inRange->size() == 1 && CanStack(item, *inRange->front()))
            return StackStore(&item, inRange->front());
        if (!CanStore(item, x, y, {&item}))
        {
            NotifyStoreFailed(item);
            return false;
        }
    }
    else if (!GetRangeContents(x, y, item.CellWidth, item.CellHeight))
        return false; // never write outside the grid, checks or not
    // Without the checks only the bounds were tested and the cells' old contents are overwritten,
    // so such callers must pass a free block.
    for (int yy = y; yy < y + item.CellHeight; ++yy)
        for (int xx = x; xx < x + item.CellWidth; ++xx)
            m_slots[size_t(xx + yy * m_cellsX)] = engine::Ref<TslSlotItem>(&item);
    item.xInvPos = x;
    item.yInvPos = y;
    item.Equipped = -1;
    Adopt(item);
    MarkDirty(&item);
    return true;
}

// PreviousParent is recorded only when the item comes from outside, so a move within this model
// keeps the parent that Release returns it to.
void TslModel::Adopt(TslSlotItem& item)
{
    if (item.Container.Get() != this)
    {
        item.PreviousParent = item.transform().parent();
        item.Container = engine::Ref<TslModel>(this);
    }
    if (ModifyTransforms) item.transform().SetParent(&transform(), true);
}

// Clears only the item's side of the link. Remove and Unequip empty the cells or the slot before
// calling it.
void TslModel::Release(TslSlotItem& item)
{
    item.xInvPos = item.yInvPos = -1;
    item.Equipped = -1;
    if (ModifyTransforms) item.transform().SetParent(item.PreviousParent, true);
    item.Container = {};
}

TslSlotItem* TslModel::Remove(TslSlotItem* item, bool checkCanMethods)
{
    if (!item)
    {
        engine::Log::Error("Missing item reference.");
        return nullptr;
    }
    if (checkCanMethods && !AskCan(item->OnCanRemove, OnCanRemoveItem, *item, nullptr)) return nullptr;
    if (item->IsEquipped() && item->Container.Get() == this)
        return Unequip(*item, checkCanMethods) ? item : nullptr;
    // Cells are matched by item, not worked out from its position and size, so none is left behind
    // when those no longer agree.
    for (auto& r : m_slots)
        if (r.Get() == item) r = {};
    Release(*item);
    MarkDirty(nullptr);
    return item;
}

// Adds the notifications that Remove and Unequip do not raise. An equipped item raises the unequip
// events first, then the remove events.
bool TslModel::Drop(TslSlotItem& item)
{
    if (item.Container.Get() != this || (!item.IsStored() && !item.IsEquipped())) return false;
    if (item.IsEquipped())
    {
        // Looked up before Unequip resets Equipped to -1, because the event still needs the slot.
        TslSlot* slot = SlotAt(item.Equipped);
        if (!Unequip(item, true)) return false;
        NotifyUnequipped(item, slot);
    }
    else if (!Remove(&item, true))
        return false;
    NotifyRemoved(item);
    return true;
}

TslSlot* TslModel::SlotAt(int index) const
{
    if (index < 0 || size_t(index) >= Equipment.size()) return nullptr;
    return Equipment[size_t(index)].Get();
}

bool TslModel::CanEquip(TslSlotItem& item, TslSlot& slot)
{
    CanPerformAction = true;
    // The slot's listeners are asked before an occupant is touched, so their refusal leaves the
    // old item in place.
    slot.OnCanEquip.Invoke(slot, item);
    if (!CanPerformAction)
    {
        CanPerformAction = true;
        return false;
    }
    if (TslSlotItem* old = slot.Item.Get(); old && old != &item)
    {
        // Replacing an occupant needs the consent of both model and slot. The old item is not
        // asked and raises no unequip events; a base template is only deactivated, other items are
        // destroyed.
        if (!DestroyOldEquipped || slot.DontDestroyOldEquipped) return false;
        const bool keep = old->Hooks() && old->Hooks()->IsBaseTemplate();
        Unequip(*old, false);
        if (keep)
            old->gameObject().SetActive(false);
        else
            engine::Destroy(&old->gameObject());
    }
    else if (slot.Blocked)
        return false;
    return AskCan(item.OnCanEquip, OnCanEquipItem, item, &slot);
}

// Raises only the failure events; on success the notification is left to the caller, as in Pickup.
// With checks off an occupant is not unequipped, so the slot must be emptied first.
bool TslModel::Equip(TslSlotItem& item, TslSlot& slot, bool checks)
{
    if (checks && !CanEquip(item, slot))
    {
        item.OnEquipFailed.Invoke(item, *this, &slot);
        OnEquipItemFailed.Invoke(item, *this, &slot);
        return false;
    }
    slot.AssignItem(&item);
    slot.Dirty = true;
    // The slot's own index wins, and a negative one is replaced by its position in Equipment.
    // SlotAt reads the number as that position, so the two must agree for Unequip to find the
    // item.
    item.Equipped = slot.EquipmentIndex >= 0 ? slot.EquipmentIndex : -1;
    for (size_t i = 0; i < Equipment.size() && item.Equipped < 0; ++i)
        if (Equipment[i].Get() == &slot) item.Equipped = int(i);
    item.xInvPos = item.yInvPos = -1;
    Adopt(item);
    MarkDirty(&item);
    return true;
}

bool TslModel::Equip(TslSlotItem& item, int index, bool checks)
{
    TslSlot* slot = SlotAt(index);
    return slot && Equip(item, *slot, checks);
}

bool TslModel::Unequip(TslSlotItem& item, bool checks)
{
    TslSlot* slot = SlotAt(item.Equipped);
    // Slot and item must point at each other, so an outdated Equipped or an item of another model
    // cannot empty this slot.
    if (!slot || slot->Item.Get() != &item) return false;
    if (checks && !AskCan(item.OnCanUnequip, OnCanUnequipItem, item, slot)) return false;
    slot->AssignItem(nullptr);
    slot->Dirty = true;
    Release(item);
    MarkDirty(nullptr);
    return true;
}

bool TslModel::CanSwap(TslSlotItem& item, TslSlot& slot)
{
    // The last answer is reused until another pair is asked or ResetSwapCache is called; changes
    // to the grid do not clear it.
    if (PreviousSwapResult.valid && PreviousSwapResult.slot.Get() == &slot &&
        PreviousSwapResult.item.Get() == &item)
        return PreviousSwapResult.result;
    bool result = false;
    TslSlotItem* current = slot.Item.Get();
    if (!current)
        result = !slot.Blocked && AskCan(item.OnCanEquip, OnCanEquipItem, item, &slot);
    else if (current != &item && !slot.Blocked)
    {
        // Tried for real, then undone: the displaced item must find room in the grid.
        const bool oldDestroy = DestroyOldEquipped;
        // The trial raises no equip or store notifications, but its steps do fire OnUpdateDirty,
        // so listeners of that event can run in the middle of it.
        Unequip(*current, false);
        if (Equip(item, slot, false))
        {
            if (auto pos = FindFirstFreeSpace(*current); pos && Store(*current, pos->X, pos->Y, false))
            {
                result = true;
                Remove(current, false);
            }
            Unequip(item, false);
        }
        Equip(*current, slot, false);
        DestroyOldEquipped = oldDestroy;
    }
    PreviousSwapResult = {engine::Ref<TslSlot>(&slot), engine::Ref<TslSlotItem>(&item), result, true};
    return result;
}

std::optional<TslSlotItem*> TslModel::SwapEquip(TslSlotItem& sourceItem, TslSlot* sourceSlot,
                                                TslSlot& destSlot)
{
    if (TslSlotItem* dest = destSlot.Item.Get(); dest && CanStack(sourceItem, *dest))
    {
        // The result is nullptr even when only part fits; leftover units stay with the source item
        // where it was.
        StackStore(&sourceItem, dest);
        return nullptr;
    }
    // Saved now because leaving a cell or slot resets these fields to -1, and the rollbacks below
    // need them.
    const bool wasStored = sourceItem.IsStored() && sourceItem.Container.Get() == this;
    const Pos oldPos{sourceItem.xInvPos, sourceItem.yInvPos};
    TslSlot* oldSlot = sourceItem.IsEquipped() ? SlotAt(sourceItem.Equipped) : nullptr;
    TslSlotItem* displaced = destSlot.Item.Get();
    if (!displaced)
    {
        if (sourceItem.Container.Get() == this)
        {
            if (oldSlot ? !Unequip(sourceItem, true) : !Remove(&sourceItem, true)) return std::nullopt;
        }
        if (Equip(sourceItem, destSlot, true)) return nullptr;
        // Going back skips the checks, since a refusal here would leave the item without a place.
        if (oldSlot)
            Equip(sourceItem, *oldSlot, false);
        else if (wasStored)
            Store(sourceItem, oldPos.X, oldPos.Y, false);
        return std::nullopt;
    }
    if (sourceItem.Container.Get() == this &&
        (oldSlot ? !Unequip(sourceItem, true) : !Remove(&sourceItem, true)))
        return std::nullopt;
    // The source is already out, so the cells it freed count as room for the displaced item.
    Unequip(*displaced, false);
    bool ok = Equip(sourceItem, destSlot, false);
    bool placed = false;
    if (ok)
    {
        // The source slot takes the displaced item only when it is an equipment slot of this model
        // and now empty; otherwise the grid is searched.
        TslSlot* back = sourceSlot && sourceSlot->Model.Get() == this && sourceSlot->IsEquipmentSlot()
                            ? sourceSlot
                            : nullptr;
        if (back && !back->Item.Get())
            placed = Equip(*displaced, *back, false);
        else if (auto pos = FindFirstFreeSpace(*displaced))
            placed = Store(*displaced, pos->X, pos->Y, false);
    }
    if (ok && placed)
    {
        NotifyUnequipped(*displaced, &destSlot);
        NotifyEquipped(sourceItem, &destSlot);
        return displaced;
    }
    // The source must leave the slot before the displaced item returns to it. The displaced item
    // needs no removal, as it found no other place.
    if (ok) Unequip(sourceItem, false);
    Equip(*displaced, destSlot, false);
    if (oldSlot)
        Equip(sourceItem, *oldSlot, false);
    else if (wasStored)
        Store(sourceItem, oldPos.X, oldPos.Y, false);
    return std::nullopt;
}

void TslModel::MarkDirty(TslSlotItem* item)
{
    ++DirtyId;
    if (item && item->IsEquipped())
        if (TslSlot* slot = SlotAt(item->Equipped)) slot->Dirty = true;
    OnUpdateDirty.Invoke();
}

void TslModel::MarkAllDirty()
{
    for (auto& s : Equipment)
        if (TslSlot* slot = s.Get()) slot->Dirty = true;
    OnUpdateDirty.Invoke();
}

void TslModel::RefreshGridSize(int w, int h)
{
    OnBeginGridResize.Invoke();
    w = std::max(0, w);
    h = std::max(0, h);
    auto items = GridItems();
    for (TslSlotItem* it : items)
        Drop(*it);
    m_cellsX = w;
    m_cellsY = h;
    m_slots.assign(size_t(w * h), {});
    const bool autoEquip = AutoEquip;
    // Off while the items return, so they do not occupy equipment slots. First fit may change
    // their positions, and an item without room raises the store-failed events and stays out.
    AutoEquip = false;
    for (TslSlotItem* it : items)
        Pickup(*it);
    AutoEquip = autoEquip;
    OnEndGridResize.Invoke();
}

bool TslModel::ArrangeItems(bool allowRotation, RotateDirection rotateDir)
{
    struct Saved
    {
        TslSlotItem* item;
        Pos pos;
        int w, h;
        RotateDirection dir;
    };
    std::vector<Saved> saved;
    for (TslSlotItem* it : GridItems())
        saved.push_back({it, {it->xInvPos, it->yInvPos}, it->CellWidth, it->CellHeight, it->RotatedDir});
    for (auto& s : saved)
        Remove(s.item, false);
    const bool tall = m_cellsY > m_cellsX;
    std::vector<TslSlotItem*> order;
    for (auto& s : saved)
    {
        TslSlotItem* it = s.item;
        if (allowRotation)
        {
            const bool turn = tall ? (it->CellWidth < it->CellHeight && it->CellWidth <= m_cellsX)
                                   : (it->CellHeight < it->CellWidth && it->CellHeight <= m_cellsY);
            // The items are out of the grid here, so Rotate just swaps their sides. In a 10x4 grid
            // a 3x1 item has 1 < 3 and 1 <= 4 and becomes 1x3.
            if (turn) it->Rotate(it->Rotated() ? RotateDirection::None : rotateDir);
        }
        order.push_back(it);
    }
    // Large items go first so that small ones can fill the gaps; equal ones keep their former row
    // order.
    std::stable_sort(order.begin(), order.end(),
                     [tall](TslSlotItem* a, TslSlotItem* b)
                     { return tall ? a->CellWidth > b->CellWidth : a->CellHeight > b->CellHeight; });
    bool ok = true;
    for (TslSlotItem* it : order)
    {
        auto pos = FindFirstFreeSpace(*it);
        if (!pos || !Store(*it, pos->X, pos->Y, false))
        {
            ok = false;
            break;
        }
    }
    if (!ok)
    {
        // Everything placed so far is taken out before anything goes back, as new blocks may cover
        // old places. The sides are restored before Store, which fills cells by them.
        for (auto& s : saved)
            if (s.item->IsStored()) Remove(s.item, false);
        for (auto& s : saved)
        {
            s.item->CellWidth = s.w;
            s.item->CellHeight = s.h;
            s.item->RotatedDir = s.dir;
            Store(*s.item, s.pos.X, s.pos.Y, false);
        }
    }
    MarkDirty(nullptr);
    return ok;
}

// Tests only bounds and emptiness, not listeners or the reservation. Pass A looks right and down
// from the item's cell, pass B left and up, and the turning direction decides which goes first.
std::optional<Pos> TslModel::FindVailencePosition(TslSlotItem& item, int newW, int newH, RotateDirection dir)
{
    const int x0 = item.xInvPos, y0 = item.yInvPos;
    auto fits = [&](int x, int y) { return RangeIsEmpty(x, y, newW, newH, {&item}); };
    auto passA = [&]() -> std::optional<Pos>
    {
        for (int y = y0; y < y0 + newH; ++y)
            for (int x = x0; x < x0 + newW; ++x)
                if (fits(x, y)) return Pos{x, y};
        return std::nullopt;
    };
    auto passB = [&]() -> std::optional<Pos>
    {
        // A 1x3 item at (9, 0) in a 10x4 grid, turned to 3x1, fails pass A because 9 + 3 > 10.
        // Here x runs 9, 8, 7, and 7 + 3 = 10 fits if those cells are free.
        for (int y = y0; y > y0 - newH; --y)
            for (int x = x0; x > x0 - newW; --x)
                if (fits(x, y)) return Pos{x, y};
        return std::nullopt;
    };
    const bool forward = dir == RotateDirection::CW ||
                         (dir == RotateDirection::None && item.RotatedDir == RotateDirection::CCW);
    if (forward)
    {
        if (auto p = passA()) return p;
        return passB();
    }
    if (auto p = passB()) return p;
    return passA();
}

void TslModel::DetectItems()
{
    // Collected first, since Pickup and Drop can reparent an item and so change the child list
    // being walked.
    std::vector<TslSlotItem*> children;
    for (engine::Transform* ch : transform().children())
        if (auto* it = ch->gameObject().GetComponent<TslSlotItem>()) children.push_back(it);
    for (TslSlotItem* it : children)
    {
        TslModel* owner = it->Container.Get();
        const bool autoEquip = AutoEquip;
        if (!owner)
        {
            // Adopt records the parent the item has at that moment. Moving it to the dump location
            // first keeps a later Release from returning it under this grid, where detection would
            // take it in again.
            if (DefaultDumpLocation) it->transform().SetParent(DefaultDumpLocation, true);
            AutoEquip = false;
            Pickup(*it);
        }
        else if (owner != this)
        {
            owner->Drop(*it);
            AutoEquip = false;
            Pickup(*it);
        }
        else
        {
            // Compares the item's record with its slot or its top-left cell only; the rest of the
            // block is not looked at.
            const bool where = it->IsEquipped()
                                   ? (SlotAt(it->Equipped) && SlotAt(it->Equipped)->Item.Get() == it)
                                   : GetSlotContents(it->xInvPos, it->yInvPos) == it;
            if (!where)
            {
                for (auto& r : m_slots)
                    if (r.Get() == it) r = {};
                // Pickup refuses an item that still counts as held here, so its record is cleared
                // first.
                Release(*it);
                AutoEquip = false;
                Pickup(*it);
            }
        }
        AutoEquip = autoEquip;
    }
}

// ---------------------------------------------------------------- notifications

void TslModel::NotifyStored(TslSlotItem& item)
{
    // The item's own hook runs before the events, so listeners see the item after its logic has
    // reacted.
    if (TslItemHooks* h = item.Hooks()) h->StoreItem();
    item.OnStoreInInventory.Invoke(item, *this, nullptr);
    OnStoreItem.Invoke(item, *this, nullptr);
}

void TslModel::NotifyRemoved(TslSlotItem& item)
{
    item.OnRemoveFromInventory.Invoke(item, *this, nullptr);
    OnRemoveItem.Invoke(item, *this, nullptr);
}

void TslModel::NotifyEquipped(TslSlotItem& item, TslSlot* slot)
{
    if (TslItemHooks* h = item.Hooks()) h->EquipItem();
    item.OnEquip.Invoke(item, *this, slot);
    // A null slot skips only this event; the item's and the model's still go out.
    if (slot) slot->OnEquip.Invoke(*slot, item);
    OnEquipItem.Invoke(item, *this, slot);
}

void TslModel::NotifyUnequipped(TslSlotItem& item, TslSlot* slot)
{
    if (TslItemHooks* h = item.Hooks()) h->UnequipItem();
    item.OnUnequip.Invoke(item, *this, slot);
    if (slot) slot->OnUnequip.Invoke(*slot, item);
    OnUnequipItem.Invoke(item, *this, slot);
}

void TslModel::NotifyStoreFailed(TslSlotItem& item)
{
    item.OnStoreInInventoryFailed.Invoke(item, *this, nullptr);
    OnStoreItemFailed.Invoke(item, *this, nullptr);
}

} // namespace Tessel
