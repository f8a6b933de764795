#pragma once
// TslView: shows a TslModel as a rectangle of TslSlot cells (a multi-cell item's
// cells merge into one slot showing its icon) and runs the player's drags:
// between cells, onto equipment slots, and out onto the battlefield, where the
// item is used on what the item interaction handler targets.
//
// Cell (0, 0) is top-left for the default orders. Main thread only.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/inventory/TslModel.h"

#include <optional>
#include <string>
#include <vector>

namespace engine
{
class Input;
}

namespace Tessel
{

class SlotBatch;

enum class HorizontalOrder
{
    LeftToRight = 0,
    RightToLeft = 1,
};
enum class VerticalOrder
{
    TopToBottom = 0,
    BottomToTop = 1,
};

/// The floating icon under the pointer during a drag.
class DragIcon : public engine::Component
{
  public:
    enum class Mode
    {
        None,
        Icon2D,
        Icon3D,
    };
    Mode mode = Mode::None;
    std::string sprite;
    engine::Vec2 size{};
    float rotation = 0.f;
    engine::Vec2 position{};

    void SetIconActive(Mode m);
    void Reset();
};

/// Where a drag began.
struct CachedItem
{
    engine::Ref<TslSlotItem> Item;
    int xPos = -1, yPos = -1, Width = 1, Height = 1, EquipIndex = -1;
    engine::Ref<TslSlot> Slot;
    engine::Ref<TslModel> Model;
    bool WasEquipped() const { return EquipIndex >= 0; }
    bool WasStored() const { return xPos >= 0 && yPos >= 0; }
};

class TslView : public engine::Component
{
  public:
    static constexpr float UpdateFreq = 1.f;
    static constexpr const char* kInventoryPanelName = "PlayerInventoryPanelParent";

    engine::Ref<TslModel> Model;
    bool DisableRendering = false, DisableDragging = false, DisableDropping = false,
         DisableWorldDropping = false;
    HorizontalOrder horizontalOrder = HorizontalOrder::LeftToRight;
    VerticalOrder verticalOrder = VerticalOrder::TopToBottom;
    engine::Color NormalColor = engine::Color::Clear();
    engine::Color SocketValidColor{0.f, 1.f, 0.f, 1.f};
    engine::Color InvalidColor{1.f, 0.f, 0.f, 1.f};
    engine::Color BlockedColor{0.5f, 0.5f, 0.5f, 1.f};
    std::vector<engine::Ref<TslSlot>> Slots;
    /// The view's rectangle size (canvas units); its centre is the object's position.
    engine::Vec2 ParentRect{400.f, 160.f};
    float CellScaleX = -1.f, CellScaleY = -1.f;
    std::optional<CachedItem> DraggedItem;
    int CachedSlotsX = -1, CachedSlotsY = -1;
    engine::Ref<DragIcon> dragIcon;
    /// Follows the engine's pointer: press on a cell and move to drag, release to
    /// drop; a press released without moving is a click on the cell.
    bool pointerInput = true;
    /// The pointer is a finger: a long press shows hover information, not a click.
    bool touchScreen = false;
    /// How far (canvas units) a press must move before it becomes a drag.
    static constexpr float kDragThreshold = 8.f;
    /// The object a release over the battlefield reports (the board); empty: none.
    engine::Ref<engine::GameObject> worldDropTarget;
    /// The cell under a canvas point (merged cells answer for their block), or nullptr.
    TslSlot* SlotAtCanvas(engine::Vec2 p, engine::Vec2* inCell = nullptr) const;
    /// Draws the cells (slot art, highlight, icon) and the drag icon with sprites.
    bool drawSlots = true;
    /// Gathers each layer of the cells' graphics (highlights, icons) into one shared
    /// batch object when the grid is built (see SlotBatch).
    bool batchSlotGraphics = false;
    std::vector<engine::Ref<SlotBatch>> batches;
    std::string slotSprite = "items/slot";

    engine::Event<TslSlotItem&, TslSlot*, engine::GameObject*> OnDragEndInvalid;
    engine::Event<TslSlot&> OnHoverSlot, OnEndHoverSlot, OnClickSlot, OnSlotDragBegin, OnSlotDragOntoBoard;
    engine::Event<TslSlot*> OnSlotDragEnd;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    void BindModel(TslModel* model);
    void UpdateView();
    void CreateGrid();
    void ResizeGrid();
    void SyncViewToModel();
    engine::Vec2 CalculateCellPos(int x, int y, int w, int h) const;
    TslSlot* CellAt(int x, int y) const;

    /// Starts dragging `slot`'s item; false when dragging is off, busy or the slot is empty.
    bool OnDragBegin(TslSlot& slot);
    /// Pointer moved over `over` (a slot or nullptr); `pointer` in canvas units.
    void OnDrag(TslSlot* over, engine::Vec2 pointer, engine::Vec2 pointerInCell = {0.25f, 0.25f});
    /// Released over `overObject` (nullptr: nothing). A slot drops into the grid; the
    /// inventory panel or nothing removes the item (or returns it when world
    /// dropping is off); anything else is a drop onto the board.
    void OnDragEnd(engine::GameObject* overObject);
    /// Drop onto a slot; returns whether the item was placed.
    bool AssignItemToSlot(TslSlotItem& item, TslSlot& dest);
    void PlaceOnBoardFailed();
    void ReturnDraggedItemToSlot();
    /// Drops the drag in progress (the view is hidden).
    void AbandonDrag();

    /// The first cell of the block a `w` x `h` item targets over cell (x, y);
    /// `inCell` is the pointer within the cell, 0 ... 1 from the top-left.
    Pos GetOffsetSlot(int x, int y, int w, int h, engine::Vec2 inCell) const;
    void SelectSlot(TslSlot& slot, TslSlotItem& item, engine::Vec2 inCell = {0.25f, 0.25f});
    void ClearHighlights();

    /// What the player is looking at: the item being dragged, else the one pressed
    /// (mouse or finger), else the one a mouse rests over; nullptr for none.
    /// `dragging` tells whether it is a drag.
    TslSlotItem* InspectedItem(bool* dragging = nullptr) const;

  private:
    void ClearDrag();
    void AddSlotGraphics(TslSlot& slot);
    void RefreshSlotGraphics(TslSlot& slot);
    /// The slot's graphic `name`, under the slot or in a batch; `batched` says which.
    engine::GameObject* Graphic(TslSlot& slot, std::string_view name, bool* batched = nullptr) const;
    void BatchGraphics();
    void LateUpdate() override;
    void SetupDragIcon(TslSlotItem& item, TslSlot& slot);
    bool DropIsOnBoardTarget(TslSlotItem& item) const;
    float m_lastUpdate = -1e9f;
    void PollPointer();
    /// A press on a cell that has not (yet) become a drag.
    void PollPress(const engine::Input& in, engine::Vec2 p);
    engine::Ref<engine::GameObject> m_panel;
    engine::Ref<TslSlot> m_pressSlot;
    engine::Vec2 m_pressPos{};
    float m_pressTime = 0.f;
    bool m_pressHover = false;
    bool m_batched = false;
    /// The item cell a mouse rests over; hover ends when it leaves or a drag starts.
    void SetHoverSlot(TslSlot* slot);
    engine::Ref<TslSlot> m_hoverSlot;
};

} // namespace Tessel
