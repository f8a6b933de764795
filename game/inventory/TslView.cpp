/*
 * Shows a model's item grid as slots and turns pointer input into hovers, clicks and drags that
 * move items. Update polls the pointer and, at a slower rate, lets UpdateView rebuild or resize
 * the grid and copy the model's contents into the slots; LateUpdate pushes slot state to the
 * sprites. A drag takes the item out of its model in OnDragBegin, previews the target in OnDrag
 * and places, returns or discards the item in OnDragEnd. The item's origin is kept in DraggedItem,
 * so that must stay set until the item has been returned.
 */
#include "game/inventory/TslView.h"

#include "game/inventory/SlotBatch.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/gfx/Input.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/SpriteRenderer.h"
#include "game/inventory/BoardDropTarget.h"

#include <cmath>
#include <tuple>
#include <utility>

namespace Tessel
{

namespace
{

// Views touched by the current drag, shared by all views. OnDrag registers a view here and
// DeselectAll empties the list, so highlights can be cleared across views. The Refs let a view be
// destroyed while it is still listed.
std::vector<engine::Ref<TslView>>& ClearList()
{
    static std::vector<engine::Ref<TslView>> list;
    return list;
}

} // namespace

// Also switches the icon's object on or off; LateUpdate draws the icon only while that object is
// active.
void DragIcon::SetIconActive(Mode m)
{
    mode = m;
    gameObject().SetActive(m != Mode::None);
}

void DragIcon::Reset()
{
    sprite.clear();
    size = {};
    rotation = 0.f;
    position = {};
}

void TslView::Awake()
{
    // An icon assigned beforehand is kept. A new one starts inactive and gets its sprite renderer
    // only when LateUpdate first draws it.
    if (!dragIcon.Get())
    {
        engine::GameObject* go = gameObject().scene().CreateObject("DragIcon");
        dragIcon = engine::Ref<DragIcon>(go->AddComponent<DragIcon>());
        go->SetActive(false);
    }
    BindModel(Model.Get());
}

void TslView::Update()
{
    if (pointerInput) PollPointer();
    // Only the model sync is throttled by UpdateFreq. The pointer is polled every frame, because a
    // press or release lasts for a single frame.
    if (engine::Time::time() - m_lastUpdate > UpdateFreq)
    {
        m_lastUpdate = engine::Time::time();
        UpdateView();
    }
}

// The cell sprite sits on the slot's own object, the other two layers on children. Their names
// matter: RefreshSlotGraphics and BatchGraphics look them up as "Highlight" and "IconImage".
// Sorting orders are 100, 101 and 102, all below the drag icon's 200.
void TslView::AddSlotGraphics(TslSlot& slot)
{
    // Three layers: the cell, its highlight, the icon; the UI layer, in canvas units.
    auto add = [&](engine::GameObject& go, int order)
    {
        auto* sr = go.AddComponent<engine::SpriteRenderer>(slotSprite, engine::Vec2{1.f, 1.f});
        sr->worldSpace = false;
        sr->sortingLayer = engine::kUiLayer;
        sr->sortingOrder = 100 + order;
        return sr;
    };
    add(slot.gameObject(), 0);
    for (const char* name : {"Highlight", "IconImage"})
    {
        engine::GameObject* child = slot.gameObject().scene().CreateObject(name);
        child->transform().SetParent(&slot.transform(), false);
        add(*child, name[0] == 'H' ? 1 : 2);
    }
}

// Copies the slot's state to its three sprites and does nothing for a slot without a background
// renderer, such as one made while drawSlots was off.
void TslView::RefreshSlotGraphics(TslSlot& slot)
{
    auto* bg = slot.gameObject().GetComponent<engine::SpriteRenderer>();
    if (!bg) return;
    // Slightly smaller than the cell, which leaves a gap between neighbours: a 100 unit cell draws
    // 94 wide.
    bg->size = slot.size * 0.94f;
    bg->SetEnabled(!slot.hidden);
    bool batched = false;
    if (engine::GameObject* h = Graphic(slot, "Highlight", &batched))
        if (auto* sr = h->GetComponent<engine::SpriteRenderer>())
        {
            if (!batched) sr->size = slot.size * 0.94f; // a batch keeps its own geometry
            // The drawn alpha is 60% of the slot's, but HighlightVisible below tests the slot's
            // own unscaled alpha.
            sr->color = slot.HighlightColor.WithAlpha(slot.HighlightColor.a * 0.6f);
            sr->SetEnabled(!slot.hidden && slot.HighlightVisible());
        }
    if (engine::GameObject* ic = Graphic(slot, "IconImage", &batched))
        if (auto* sr = ic->GetComponent<engine::SpriteRenderer>())
        {
            // The icon is square and follows the shorter side: a merged 200 x 100 slot gets an 80
            // x 80 icon.
            const float side = std::min(slot.size.x, slot.size.y) * 0.8f;
            sr->sprite = slot.ShownIcon;
            if (!batched) sr->size = {side, side};
            // An item is required, so a default icon held in ShownIcon is not drawn by this layer.
            sr->SetEnabled(!slot.hidden && slot.Item.Get() && !slot.ShownIcon.empty());
        }
}

// Finds a slot's layer by name, first among the slot's own children and then in the batches. The
// batched flag tells the caller that the size belongs to the batch and must not be overwritten.
// Returns nullptr when neither has it.
engine::GameObject* TslView::Graphic(TslSlot& slot, std::string_view name, bool* batched) const
{
    if (batched) *batched = false;
    if (engine::Transform* t = slot.transform().Find(name)) return &t->gameObject();
    for (const auto& b : batches)
        if (SlotBatch* batch = b.Get())
            if (engine::GameObject* go = batch->Find(slot, name))
            {
                if (batched) *batched = true;
                return go;
            }
    return nullptr;
}

void TslView::BatchGraphics()
{
    for (const char* name : {"Highlight", "IconImage"})
    {
        SlotBatch* batch = nullptr;
        // Batches are recognised by object name, so one made for an earlier grid is used again
        // after CreateGrid rather than duplicated.
        for (const auto& b : batches)
            if (b.Get() && b->gameObject().name() == std::string("Batch ") + name) batch = b.Get();
        if (!batch)
        {
            engine::GameObject* go = gameObject().scene().CreateObject(std::string("Batch ") + name);
            go->transform().SetParent(&transform(), false);
            batch = go->AddComponent<SlotBatch>();
            batches.push_back(engine::Ref<SlotBatch>(batch));
        }
        // Slots whose child of that name is gone are skipped, so only graphics still attached to a
        // slot are handed over.
        for (auto& s : Slots)
            if (TslSlot* slot = s.Get())
                if (engine::Transform* t = slot->transform().Find(name)) batch->Add(*slot, t->gameObject());
    }
}

void TslView::LateUpdate()
{
    if (!drawSlots) return;
    for (auto& s : Slots)
        if (TslSlot* slot = s.Get()) RefreshSlotGraphics(*slot);
    if (DragIcon* icon = dragIcon.Get(); icon && icon->gameObject().activeSelf())
    {
        auto* sr = icon->gameObject().GetComponent<engine::SpriteRenderer>();
        if (!sr)
        {
            sr = icon->gameObject().AddComponent<engine::SpriteRenderer>();
            sr->worldSpace = false;
            sr->sortingLayer = engine::kUiLayer;
            // Above the slot layers, so the dragged item stays visible over the grid.
            sr->sortingOrder = 200;
        }
        sr->sprite = icon->sprite;
        sr->size = icon->size;
        icon->transform().SetPosition(icon->position);
        icon->transform().SetRotation(icon->rotation);
    }
}

// Returns the first visible slot whose rectangle contains the point, edges included, so a border
// shared by two cells goes to the one earlier in Slots. Hidden cells are skipped because the
// merged slot covers their area. inCell is left untouched when nothing is hit.
TslSlot* TslView::SlotAtCanvas(engine::Vec2 p, engine::Vec2* inCell) const
{
    for (auto& r : Slots)
    {
        TslSlot* slot = r.Get();
        if (!slot || slot->hidden) continue;
        const engine::Vec2 c = slot->transform().position();
        const engine::Vec2 half = slot->size * 0.5f;
        if (p.x < c.x - half.x || p.x > c.x + half.x || p.y < c.y - half.y || p.y > c.y + half.y) continue;
        if (inCell && half.x > 0.f && half.y > 0.f)
        {
            // 0 ... 1 from the top-left of the cell under the pointer (canvas y is up).
            const float fx = (p.x - (c.x - half.x)) / CellScaleX, fy = ((c.y + half.y) - p.y) / CellScaleY;
            *inCell = {fx - std::floor(fx), fy - std::floor(fy)};
        }
        return slot;
    }
    return nullptr;
}

// Runs one frame of input. PollPress may start a drag, in which case the rest runs in the same
// frame, so a flick can begin and drop at once.
void TslView::PollPointer()
{
    engine::Engine* e = engine::Engine::Current();
    if (!e) return;
    const engine::Input& in = engine::Input::Of(*e);
    // A drop lands where the finger lifted, even if the mouse moved on in the same frame.
    const engine::Vec2 p = in.pointerUp() ? in.releasePosition() : in.pointerPosition();
    if (!DraggedItem) PollPress(in, p);
    if (!DraggedItem) return;
    // Targeting works on the battlefield, which the match screen draws through a
    // zoomed, shifted camera: the pointer's canvas point is not its world point.
    if (BoardDropTarget* board = BoardDropTarget::Find())
    {
        const engine::Renderer* r = e->GetService<engine::Renderer>();
        // Done before the release is handled, so the board has been given the final position by
        // the time OnDragEnd asks whether it accepts the drop.
        board->UpdateDrag(r ? r->CanvasToWorld(p) : p);
    }
    // Starting value for when no slot is hit, since SlotAtCanvas then writes nothing.
    engine::Vec2 inCell{0.25f, 0.25f};
    TslSlot* over = SlotAtCanvas(p, &inCell);
    OnDrag(over, p, inCell);
    // The drag goes on only while the pointer is held without a release. A pointer that is no
    // longer held ends the drag even if no release was reported.
    if (!in.pointerUp() && in.pointerHeld()) return;
    engine::GameObject* target = nullptr;
    const engine::Vec2 c = transform().position();
    const bool overPanel =
        std::fabs(p.x - c.x) <= ParentRect.x * 0.5f && std::fabs(p.y - c.y) <= ParentRect.y * 0.5f;
    if (over)
        target = &over->gameObject();
    else if (overPanel)
    {
        // Inside the panel but over no slot, the target is an inactive object made on first use.
        // OnDragEnd recognises it purely by its name, kInventoryPanelName.
        if (!m_panel.Get())
        {
            m_panel = engine::Ref<engine::GameObject>(gameObject().scene().CreateObject(kInventoryPanelName));
            m_panel->SetActive(false);
        }
        target = m_panel.Get();
    }
    else
        target = worldDropTarget.Get();
    OnDragEnd(target);
}

// Follows a press until it becomes a drag, a long-press hover or a click. m_pressSlot is set from
// press to outcome and cleared before any drag or click event is raised, so one press cannot
// produce two outcomes.
void TslView::PollPress(const engine::Input& in, engine::Vec2 p)
{
    if (in.pointerDown())
    {
        // Where the finger went down, not where it is by now: a quick flick can
        // press, move and even lift within one frame.
        const engine::Vec2 at = in.pressPosition();
        TslSlot* slot = SlotAtCanvas(at);
        m_pressSlot = engine::Ref<TslSlot>(slot);
        m_pressPos = at;
        // Unscaled time, so a long press is still measured correctly when game time is slowed or
        // paused.
        m_pressTime = engine::Time::unscaledTime();
        m_pressHover = false;
    }
    // A mouse resting over an item (not pressed, not dragging) hovers it.
    if (!touchScreen && in.pointerPresent() && !in.pointerHeld()) SetHoverSlot(SlotAtCanvas(p));
    TslSlot* slot = m_pressSlot.Get();
    if (!slot) return;
    const float rested = engine::Time::unscaledTime() - m_pressTime;
    if (in.pointerHeld() && !in.pointerUp())
    {
        // Moving too far gives up the press even on an empty slot, so sliding back onto it does
        // not count as a click.
        if ((p - m_pressPos).Length() > kDragThreshold)
        {
            m_pressSlot = {};
            if (slot->Item.Get()) OnDragBegin(*slot);
            return;
        }
        // A finger resting on an item shows what it is, as a hovering mouse would.
        if (touchScreen && !m_pressHover && rested > TslSlot::MinHoverTime && slot->Item.Get())
        {
            // Makes the long press report once, and tells the release branch that a matching end
            // of hover is due.
            m_pressHover = true;
            OnHoverSlot.Invoke(*slot);
        }
        return;
    }
    m_pressSlot = {};
    if (m_pressHover) OnEndHoverSlot.Invoke(*slot);
    // Lifted away from where it was pressed before a frame saw it move: a flick,
    // so the drag begins now and the caller drops it where the finger lifted.
    if ((p - m_pressPos).Length() > kDragThreshold && slot->Item.Get())
    {
        OnDragBegin(*slot);
        return;
    }
    // Click handlers may destroy the slot, so the Ref is tested after PointerClick and before the
    // slot is used again.
    engine::Ref<TslSlot> ref(slot);
    if (slot->PointerClick(false, touchScreen, rested) && ref) OnClickSlot.Invoke(*slot);
}

// The item to show information about: the dragged one first, then the pressed one, then the
// hovered one. During a drag it does not fall back to the others, so the result is nullptr if the
// dragged item has been destroyed.
TslSlotItem* TslView::InspectedItem(bool* dragging) const
{
    if (dragging) *dragging = false;
    if (DraggedItem)
    {
        if (dragging) *dragging = true;
        return DraggedItem->Item.Get();
    }
    if (TslSlot* pressed = m_pressSlot.Get())
        if (TslSlotItem* it = pressed->Item.Get()) return it;
    if (TslSlot* hover = m_hoverSlot.Get()) return hover->Item.Get();
    return nullptr;
}

// Moves the hover to another slot, raising the old slot's end events before the new slot's start
// events. An empty slot counts as no slot, and repeating the current slot raises nothing, so this
// can be called every frame.
void TslView::SetHoverSlot(TslSlot* slot)
{
    if (slot && !slot->Item.Get()) slot = nullptr;
    if (m_hoverSlot.Get() == slot) return;
    if (TslSlot* old = m_hoverSlot.Get())
    {
        old->OnEndHover.Invoke(*old);
        OnEndHoverSlot.Invoke(*old);
    }
    m_hoverSlot = engine::Ref<TslSlot>(slot);
    if (!slot) return;
    slot->OnHover.Invoke(*slot);
    // The slot's own OnHover handlers have just run and may have ended the hover, destroyed the
    // slot or begun a drag, so this is checked again before the view's event.
    if (m_hoverSlot.Get() && !DraggedItem) OnHoverSlot.Invoke(*slot);
}

// Slots holds only the grid cells this view created; the model's equipment slots are left alone.
void TslView::OnDestroy()
{
    for (auto& s : Slots)
        if (TslSlot* slot = s.Get()) engine::Destroy(&slot->gameObject());
    Slots.clear();
}

// Connects the view to a model. With nullptr it looks for a model on an object named "Inventory
// Model", the last match winning, and then for any model. If none exists the view stays unbound
// and UpdateView does nothing.
void TslView::BindModel(TslModel* model)
{
    if (!model)
        if (engine::Engine* e = engine::Engine::Current())
            for (TslModel* m : e->scenes().FindObjectsOfType<TslModel>(true))
                if (m->gameObject().name() == "Inventory Model") model = m;
    if (!model)
        if (engine::Engine* e = engine::Engine::Current())
            model = e->scenes().FindObjectOfType<TslModel>(true);
    Model = engine::Ref<TslModel>(model);
    if (!model) return;
    // The handlers capture a Ref instead of this, because the model can outlive the view and may
    // still raise its events after the view is gone.
    engine::Ref<TslView> self(this);
    model->OnEndGridResize.Add(
        [self]
        {
            if (self) self->UpdateView();
        });
    model->OnUpdateDirty.Add(
        [self]
        {
            if (self) self->SyncViewToModel();
        });
    // Grid cells get these links in CreateGrid. Equipment slots belong to the model, so they are
    // linked here and point to the view that was bound last.
    for (auto& s : model->Equipment)
        if (TslSlot* slot = s.Get())
        {
            slot->View = self;
            slot->Model = engine::Ref<TslModel>(model);
            slot->SetHighlightColor(NormalColor);
        }
    UpdateView();
}

void TslView::UpdateView()
{
    TslModel* model = Model.Get();
    if (DisableRendering || !model) return;
    // Existing slots are reused as long as the cell counts match; only a changed count destroys
    // and recreates them.
    if (CachedSlotsX == model->GridCellsX() && CachedSlotsY == model->GridCellsY())
        ResizeGrid();
    else
        CreateGrid();
    SyncViewToModel();
    // Batching happens once per created grid: m_batched is cleared by CreateGrid and set here.
    // Each slot is temporarily shown at one cell, captured, and then given back its merged size
    // and hidden flag, which SyncViewToModel had already set.
    if (drawSlots && batchSlotGraphics && !m_batched && !Slots.empty())
    {
        // Captured at their laid-out 1 x 1 size, so merges scale from it.
        std::vector<std::pair<bool, engine::Vec2>> saved;
        for (auto& s : Slots)
        {
            TslSlot* slot = s.Get();
            saved.emplace_back(slot ? slot->hidden : false, slot ? slot->size : engine::Vec2{});
            if (!slot) continue;
            slot->hidden = false;
            slot->size = {CellScaleX, CellScaleY};
            RefreshSlotGraphics(*slot);
        }
        BatchGraphics();
        for (size_t i = 0; i < Slots.size(); ++i)
            if (TslSlot* slot = Slots[i].Get()) std::tie(slot->hidden, slot->size) = saved[i];
        m_batched = true;
    }
}

void TslView::CreateGrid()
{
    for (auto& s : Slots)
        if (TslSlot* slot = s.Get()) engine::Destroy(&slot->gameObject());
    Slots.clear();
    TslModel* model = Model.Get();
    if (!model) return;
    CachedSlotsX = model->GridCellsX();
    CachedSlotsY = model->GridCellsY();
    // Row by row order is required: CellAt computes the index from it, and SyncViewToModel relies
    // on reaching an item's first cell before the others it covers.
    for (int y = 0; y < CachedSlotsY; ++y)
        for (int x = 0; x < CachedSlotsX; ++x)
        {
            engine::GameObject* go =
                gameObject().scene().CreateObject("Slot " + std::to_string(x) + "," + std::to_string(y));
            go->transform().SetParent(&transform(), false);
            auto* slot = go->AddComponent<TslSlot>();
            slot->xPos = x;
            slot->yPos = y;
            slot->View = engine::Ref<TslView>(this);
            slot->Model = engine::Ref<TslModel>(model);
            slot->SetHighlightColor(NormalColor);
            if (drawSlots) AddSlotGraphics(*slot);
            Slots.push_back(engine::Ref<TslSlot>(slot));
        }
    // A real cell size is not negative, so the unchanged-size check in ResizeGrid cannot skip the
    // new slots.
    CellScaleX = -1.f; // forces the layout
    ResizeGrid();
    m_batched = false;
}

// Divides ParentRect evenly among the cells: 600 units and 6 columns give 100 each. Every slot is
// laid out as a single cell, so a SyncViewToModel must follow to restore merged items, as
// UpdateView does.
void TslView::ResizeGrid()
{
    TslModel* model = Model.Get();
    if (!model || model->GridCellsX() <= 0 || model->GridCellsY() <= 0) return;
    const float sx = ParentRect.x / float(model->GridCellsX());
    const float sy = ParentRect.y / float(model->GridCellsY());
    if (sx == CellScaleX && sy == CellScaleY) return;
    CellScaleX = sx;
    CellScaleY = sy;
    for (auto& s : Slots)
        if (TslSlot* slot = s.Get())
        {
            slot->transform().SetLocalPosition(CalculateCellPos(slot->xPos, slot->yPos, 1, 1));
            slot->size = {sx, sy};
            slot->Dirty = true;
        }
}

// Centre of a w x h block relative to the panel's centre. With a 400 wide panel and 100 unit
// cells, x = 0 and w = 1 give 50 - 200 = -150, and w = 2 gives -100; right to left order mirrors
// the sign. The vertical sign is negative for top to bottom because canvas y points up.
engine::Vec2 TslView::CalculateCellPos(int x, int y, int w, int h) const
{
    const float hs = horizontalOrder == HorizontalOrder::RightToLeft ? -1.f : 1.f;
    const float vs = verticalOrder == VerticalOrder::BottomToTop ? 1.f : -1.f;
    return {hs * (CellScaleX * float(x) + CellScaleX * float(w) / 2.f - ParentRect.x / 2.f),
            vs * (CellScaleY * float(y) + CellScaleY * float(h) / 2.f - ParentRect.y / 2.f)};
}

TslSlot* TslView::CellAt(int x, int y) const
{
    // Without the column check, an x past the right edge would index into the next row.
    if (x < 0 || y < 0 || x >= CachedSlotsX || y >= CachedSlotsY) return nullptr;
    const size_t i = size_t(x + y * CachedSlotsX);
    return i < Slots.size() ? Slots[i].Get() : nullptr;
}

void TslView::SyncViewToModel()
{
    TslModel* model = Model.Get();
    if (!model) return;
    // All merges are undone first, since an item may have moved or gone since the last sync and
    // the cells it covered must show again.
    for (auto& s : Slots)
        if (TslSlot* slot = s.Get())
        {
            slot->GridWidth = slot->GridHeight = 1;
            slot->transform().SetLocalPosition(CalculateCellPos(slot->xPos, slot->yPos, 1, 1));
            slot->size = {CellScaleX, CellScaleY};
            slot->hidden = false;
            slot->OverridingSlot = {};
        }
    for (auto& s : Slots)
    {
        TslSlot* slot = s.Get();
        if (!slot || slot->hidden) continue;
        TslSlotItem* item = model->GetSlotContents(slot->xPos, slot->yPos);
        // Only the cell at the item's stored position grows to the full footprint. A 2 x 2 item at
        // (1,0) enlarges that slot and hides (2,0), (1,1) and (2,1), each pointing back through
        // OverridingSlot. Hidden cells skip AssignItem below and keep their previous Item, so read
        // the merged slot instead.
        if (item && item->xInvPos == slot->xPos && item->yInvPos == slot->yPos)
        {
            slot->GridWidth = item->CellWidth;
            slot->GridHeight = item->CellHeight;
            slot->size = {CellScaleX * float(item->CellWidth), CellScaleY * float(item->CellHeight)};
            slot->transform().SetLocalPosition(
                CalculateCellPos(slot->xPos, slot->yPos, item->CellWidth, item->CellHeight));
            for (int yy = 0; yy < item->CellHeight; ++yy)
                for (int xx = 0; xx < item->CellWidth; ++xx)
                    if ((xx || yy))
                        if (TslSlot* other = CellAt(slot->xPos + xx, slot->yPos + yy))
                        {
                            other->hidden = true;
                            other->OverridingSlot = engine::Ref<TslSlot>(slot);
                        }
        }
        slot->AssignItem(item);
    }
    // Equipment slots are refreshed only when marked Dirty; whoever changes one has to set the
    // flag for the view to notice.
    for (auto& s : model->Equipment)
        if (TslSlot* slot = s.Get(); slot && slot->Dirty)
        {
            slot->AssignItem(slot->Item.Get());
            if (slot->Blocked) slot->SetHighlightColor(BlockedColor);
            slot->Dirty = false;
        }
}

// Starts a drag by taking the item out of its model. Returns false, with DraggedItem still unset,
// when dragging is disabled or already under way, the slot is empty, or the model refuses to
// release the item.
bool TslView::OnDragBegin(TslSlot& slot)
{
    if (DisableDragging || DraggedItem) return false;
    TslSlotItem* item = slot.Item.Get();
    TslModel* model = slot.Model.Get() ? slot.Model.Get() : Model.Get();
    if (!item || !model) return false;
    // The origin is recorded before Unequip or Remove runs, so the old position is known whatever
    // those calls do to the item.
    CachedItem c;
    c.Item = engine::Ref<TslSlotItem>(item);
    c.xPos = item->xInvPos;
    c.yPos = item->yInvPos;
    c.Width = item->CellWidth;
    c.Height = item->CellHeight;
    c.EquipIndex = item->Equipped;
    c.Slot = engine::Ref<TslSlot>(&slot);
    c.Model = engine::Ref<TslModel>(model);
    if (item->IsEquipped())
    {
        if (!model->Unequip(*item, true))
        {
            engine::Log::Error("There was an error while attempting to unequip item.");
            return false;
        }
    }
    else if (!model->Remove(item, true))
    {
        engine::Log::Error("There was an error while attempting to remove the item from the inventory grid.");
        return false;
    }
    else
        model->Reserve(*item, c.xPos, c.yPos, c.Width, c.Height);
    // The hover ends before DraggedItem is set, so its listeners run first; the drag events below
    // are raised with the drag already active.
    SetHoverSlot(nullptr);
    DraggedItem = c;
    item->OnDragBegin.Invoke(*item, *model, &slot);
    SetupDragIcon(*item, slot);
    OnSlotDragBegin.Invoke(slot);
    return true;
}

void TslView::SetupDragIcon(TslSlotItem& item, TslSlot& slot)
{
    DragIcon* icon = dragIcon.Get();
    if (!icon) return;
    icon->rotation = item.RotatedDir == RotateDirection::CW    ? 270.f
                     : item.RotatedDir == RotateDirection::CCW ? 90.f
                                                               : 0.f;
    int w = item.CellWidth, h = item.CellHeight;
    // The cell sizes describe the turned footprint, while the sprite is rotated separately. An
    // item turned to 2 x 1 is therefore sized 1 x 2 and the rotation lays it over 2 x 1.
    if (item.Rotated()) std::swap(w, h);
    // CellScaleX is used for both sides, so the icon keeps its proportions when cells are not
    // square. The slot's size takes over when the grid has no usable scale, such as the -1 left by
    // CreateGrid for a model without cells.
    if (std::isfinite(CellScaleX) && CellScaleX > 0.01f)
        icon->size = {0.9f * CellScaleX * float(w), 0.9f * CellScaleX * float(h)};
    else
        icon->size = slot.size * 0.9f;
    icon->sprite = item.IconType == IconAssetType::Sprite ? item.Icon : item.Icon3D;
    icon->SetIconActive(item.IconType == IconAssetType::Sprite ? DragIcon::Mode::Icon2D
                                                               : DragIcon::Mode::Icon3D);
}

void TslView::OnDrag(TslSlot* over, engine::Vec2 pointer, engine::Vec2 pointerInCell)
{
    if (!DraggedItem) return;
    auto& list = ClearList();
    bool listed = false;
    for (auto& v : list)
        listed = listed || v.Get() == this;
    if (!listed) list.push_back(engine::Ref<TslView>(this));
    // Highlights are redone only over a slot; between slots or off the grid the last preview stays
    // until the drag ends. The icon follows the pointer either way.
    if (over)
    {
        for (auto& v : list)
            if (TslView* view = v.Get()) view->ClearHighlights();
        if (TslView* view = over->View.Get())
            if (TslSlotItem* item = DraggedItem->Item.Get()) view->SelectSlot(*over, *item, pointerInCell);
    }
    if (DragIcon* icon = dragIcon.Get()) icon->position = pointer;
}

// First cell of a w x h block centred on cell (x, y). An odd size centres exactly: w = 3 at x = 3
// starts at 2. An even size leans to the half of the cell under the pointer: w = 2 at x = 3 starts
// at 2 for inCell.x 0.25 and at 3 for 0.75, in left to right order.
Pos TslView::GetOffsetSlot(int x, int y, int w, int h, engine::Vec2 inCell) const
{
    TslModel* model = Model.Get();
    const int gw = model ? model->GridCellsX() : CachedSlotsX;
    const int gh = model ? model->GridCellsY() : CachedSlotsY;
    int ox = x - w / 2;
    int oy = y - h / 2;
    const bool rightHalf =
        horizontalOrder == HorizontalOrder::RightToLeft ? inCell.x < 0.5f : inCell.x >= 0.5f;
    const bool lowerHalf = verticalOrder == VerticalOrder::BottomToTop ? inCell.y < 0.5f : inCell.y >= 0.5f;
    if (w % 2 == 0 && rightHalf) ++ox;
    if (h % 2 == 0 && lowerHalf) ++oy;
    // Keeps the block inside the grid: with 6 columns and w = 2 the last start is 4. A block wider
    // than the grid makes gw - w negative and ends up at 0.
    ox = std::max(0, std::min(ox, gw - w));
    oy = std::max(0, std::min(oy, gh - h));
    return {ox, oy};
}

// Previews a drop by colour only; the model's contents are not changed here. A valid target takes
// the item's own Highlight, so an item left at the default clear colour shows no highlight there.
void TslView::SelectSlot(TslSlot& slot, TslSlotItem& item, engine::Vec2 inCell)
{
    TslModel* model = slot.Model.Get() ? slot.Model.Get() : Model.Get();
    if (!model) return;
    if (slot.IsEquipmentSlot())
    {
        if (slot.Blocked)
            slot.SetHighlightColor(BlockedColor);
        else
            slot.SetHighlightColor(model->CanSwap(item, slot) ? item.Highlight : InvalidColor);
        return;
    }
    // An item larger than the grid fits nowhere, so the whole grid is marked invalid.
    if (item.CellWidth > model->GridCellsX() || item.CellHeight > model->GridCellsY())
    {
        for (auto& s : Slots)
            if (TslSlot* c = s.Get()) c->SetHighlightColor(InvalidColor);
        return;
    }
    const Pos p = GetOffsetSlot(slot.xPos, slot.yPos, item.CellWidth, item.CellHeight, inCell);
    bool ok = model->CanStore(item, p.X, p.Y, {&item});
    // An occupied block is still valid when it contains exactly one other item and the dragged one
    // can stack onto it.
    if (!ok)
        if (auto in = model->GetRangeContents(p.X, p.Y, item.CellWidth, item.CellHeight, {&item});
            in && in->size() == 1 && TslModel::CanStack(item, *in->front()))
            ok = true;
    const engine::Color c = ok ? item.Highlight : InvalidColor;
    for (int yy = p.Y; yy < p.Y + item.CellHeight; ++yy)
        for (int xx = p.X; xx < p.X + item.CellWidth; ++xx)
            if (TslSlot* cell = CellAt(xx, yy))
            {
                cell->SetHighlightColor(c);
                // A covered cell is hidden, so the colour must also reach the merged slot that is
                // drawn in its place.
                if (TslSlot* over = cell->OverridingSlot.Get()) over->SetHighlightColor(c);
            }
}

void TslView::ClearHighlights()
{
    for (auto& s : Slots)
        if (TslSlot* slot = s.Get())
        {
            TslSlotItem* it = slot->Item.Get();
            slot->SetHighlightColor(slot->Blocked ? BlockedColor : it ? NormalColor : NormalColor);
        }
    if (TslModel* model = Model.Get())
        for (auto& s : model->Equipment)
            if (TslSlot* slot = s.Get()) slot->SetHighlightColor(slot->Blocked ? BlockedColor : NormalColor);
}

// Ends the preview in every registered view. The list is emptied afterwards so that the next drag
// registers its views afresh.
static void DeselectAll()
{
    for (auto& v : ClearList())
        if (TslView* view = v.Get()) view->ClearHighlights();
    ClearList().clear();
}

// Forgets the drag without returning the item, so callers must have placed, returned or discarded
// it first. The reservation is released before the reset because the model is reached through
// DraggedItem. Calling it with no drag only hides the icon.
void TslView::ClearDrag()
{
    if (DraggedItem)
        if (TslModel* m = DraggedItem->Model.Get()) m->ReleaseReserve();
    DraggedItem.reset();
    if (DragIcon* icon = dragIcon.Get())
    {
        icon->SetIconActive(DragIcon::Mode::None);
        icon->Reset();
    }
}

bool TslView::DropIsOnBoardTarget(TslSlotItem& item) const
{
    const BoardDropTarget* board = BoardDropTarget::Find();
    return board && board->AcceptsDrop(item.gameObject());
}

// Decides where the dragged item goes. A slot takes it; a null target or the bare panel discards
// it, or returns it when DisableWorldDropping is set; any other object leads to the board if that
// accepts the item, and otherwise back to the origin.
void TslView::OnDragEnd(engine::GameObject* overObject)
{
    if (TslModel* m = Model.Get()) m->ResetSwapCache();
    // The item can be destroyed during the drag. There is nothing left to place then, so only the
    // reservation and the record are dropped, and listeners get nullptr as the slot.
    if (!DraggedItem || !DraggedItem->Item.Get())
    {
        if (DraggedItem)
            if (TslModel* m = DraggedItem->Model.Get()) m->ReleaseReserve();
        DraggedItem.reset();
        OnSlotDragEnd.Invoke(nullptr);
        return;
    }
    // Taken out now because ClearDrag and PlaceOnBoardFailed reset DraggedItem while these are
    // still needed for the events below.
    TslSlotItem& item = *DraggedItem->Item.Get();
    TslSlot* slot = DraggedItem->Slot.Get();
    TslModel* model = DraggedItem->Model.Get() ? DraggedItem->Model.Get() : Model.Get();

    if (TslSlot* dest = overObject ? overObject->GetComponent<TslSlot>() : nullptr; dest && !DisableDropping)
    {
        // A cell hidden under a merged item stands for that item's slot.
        if (TslSlot* over = dest->OverridingSlot.Get()) dest = over;
        if (!AssignItemToSlot(item, *dest)) ReturnDraggedItemToSlot();
        DeselectAll();
        // Listeners receive the slot the drag came from, not the destination.
        OnSlotDragEnd.Invoke(slot);
        ClearDrag();
        return;
    }
    if (!overObject || overObject->name() == kInventoryPanelName)
    {
        if (DisableWorldDropping)
        {
            ReturnDraggedItemToSlot();
            OnDragEndInvalid.Invoke(item, slot, overObject);
            DeselectAll();
            ClearDrag();
            if (model) item.OnDragEnd.Invoke(item, *model, slot);
        }
        else
        {
            // Thrown away: the drag already took it out of the model.
            item.RotatedDir = RotateDirection::None;
            if (model) model->NotifyRemoved(item);
            ClearDrag();
            DeselectAll();
        }
        return;
    }
    if (DropIsOnBoardTarget(item))
    {
        if (slot) OnSlotDragOntoBoard.Invoke(*slot);
        // The use may return the item (PlaceOnBoardFailed), so the drag stays known until then.
        if (model) item.OnDragOntoBoard.Invoke(item, *model, slot);
        // If a handler above called PlaceOnBoardFailed, DraggedItem is empty and the item is
        // already back, so it must not be dropped on the board as well. The target is looked up
        // again because handlers have run since the first lookup.
        if (BoardDropTarget* board = BoardDropTarget::Find(); board && DraggedItem)
            board->DropOnBoard(item.gameObject());
    }
    else
    {
        ReturnDraggedItemToSlot();
        OnDragEndInvalid.Invoke(item, slot, overObject);
        if (model) item.OnDragEnd.Invoke(item, *model, slot);
    }
    DeselectAll();
    ClearDrag();
}

// Puts the item into the destination's model and returns false when that model refuses, which
// leaves the item out of the model until the caller returns it.
bool TslView::AssignItemToSlot(TslSlotItem& item, TslSlot& dest)
{
    TslModel* model = dest.Model.Get() ? dest.Model.Get() : Model.Get();
    if (!model) return false;
    TslModel* from = DraggedItem ? DraggedItem->Model.Get() : nullptr;
    if (dest.IsEquipmentSlot())
    {
        auto r = model->SwapEquip(item, DraggedItem ? DraggedItem->Slot.Get() : nullptr, dest);
        // An empty result is a refusal. The equip notification is sent from here only when the
        // result is present but its value tests false.
        if (!r) return false;
        if (!*r) model->NotifyEquipped(item, &dest);
        return true;
    }
    const Pos p = GetOffsetSlot(dest.xPos, dest.yPos, item.CellWidth, item.CellHeight, {0.25f, 0.25f});
    if (!model->Store(item, p.X, p.Y, true)) return false;
    // These notifications are for a move between two models; a move within one model sends neither
    // from here.
    if (from && from != model)
    {
        from->NotifyRemoved(item);
        model->NotifyStored(item);
    }
    return true;
}

// Puts the item back where the drag found it, in the grid or in its equipment slot, and does
// nothing if the item or its model is gone. DraggedItem is left set, so callers follow with
// ClearDrag.
void TslView::ReturnDraggedItemToSlot()
{
    if (!DraggedItem) return;
    TslSlotItem* item = DraggedItem->Item.Get();
    TslModel* model = DraggedItem->Model.Get();
    if (!item || !model) return;
    if (DraggedItem->WasStored())
    {
        // The item may have been turned during the drag, so the old footprint is restored before
        // it is stored in its old block.
        item->CellWidth = DraggedItem->Width;
        item->CellHeight = DraggedItem->Height;
        model->Store(*item, DraggedItem->xPos, DraggedItem->yPos, false);
    }
    else if (DraggedItem->WasEquipped() && model->Equip(*item, DraggedItem->EquipIndex, false))
        model->NotifyEquipped(*item, DraggedItem->Slot.Get());
}

// For handlers of the board drop events whose use of the item failed. It has to be called while
// the drag is still known, because the return reads the origin from DraggedItem.
void TslView::PlaceOnBoardFailed()
{
    ReturnDraggedItemToSlot();
    DeselectAll();
    ClearDrag();
}

// Cancels a drag without a drop. OnSlotDragEnd is raised first, while the item is still out of its
// model and DraggedItem is set; the item goes back afterwards.
void TslView::AbandonDrag()
{
    if (!DraggedItem) return;
    OnSlotDragEnd.Invoke(DraggedItem->Slot.Get());
    if (TslModel* m = Model.Get()) m->ResetSwapCache();
    ReturnDraggedItemToSlot();
    DeselectAll();
    ClearDrag();
}

} // namespace Tessel
