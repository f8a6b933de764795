/*
 * Fits a grid view's rectangle into its space so that cells stay square. LateUpdate and the
 * model's resize event both lead to Apply, which also moves the listener to the view's current
 * model. The last size set is remembered, so a different rectangle found on the view can be told
 * apart as a new space.
 */
#include "game/inventory/AutoSquareSlots.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "game/inventory/TslModel.h"
#include "game/inventory/TslView.h"

#include <algorithm>

namespace Tessel
{

engine::Vec2 AutoSquareSlots::FitSize(engine::Vec2 space, int cellsX, int cellsY)
{
    space = {std::max(0.f, space.x), std::max(0.f, space.y)};
    if (cellsX <= 0 || cellsY <= 0 || space.x <= 0.f || space.y <= 0.f) return space;
    // The tighter axis sets the cell: 300 x 200 with 4 x 5 cells gives min(75, 40) = 40, so 160 x
    // 200.
    const float cell = std::min(space.x / float(cellsX), space.y / float(cellsY));
    return {cell * float(cellsX), cell * float(cellsY)};
}

TslView* AutoSquareSlots::View() const
{
    return gameObject().GetComponent<TslView>();
}

void AutoSquareSlots::Awake()
{
    if (TslView* view = View())
    {
        // An area or centre set before Awake is kept.
        if (area.x <= 0.f && area.y <= 0.f) area = view->ParentRect;
        if (areaCenter == engine::Vec2{}) areaCenter = transform().localPosition();
    }
    Apply();
}

void AutoSquareSlots::OnDestroy()
{
    if (TslModel* m = m_listening.Get()) m->OnEndGridResize.Remove(m_resizeId);
    m_listening = {};
}

void AutoSquareSlots::Listen(TslModel* model)
{
    // Apply calls this every frame, so an unchanged model must not gain a second handler.
    if (m_listening.Get() == model) return;
    if (TslModel* old = m_listening.Get()) old->OnEndGridResize.Remove(m_resizeId);
    m_listening = engine::Ref<TslModel>(model);
    m_resizeId = 0;
    if (!model) return;
    // The handler holds a Ref, not a bare pointer, and does nothing once this component is gone.
    engine::Ref<AutoSquareSlots> self(this);
    m_resizeId = model->OnEndGridResize.Add(
        [self]
        {
            if (self) self->Apply();
        });
}

engine::Vec2 AutoSquareSlots::Space() const
{
    if (engine::Transform* parent = transform().parent())
        if (auto* rect = parent->gameObject().GetComponent<engine::ui::RectTransform>()) return rect->size();
    return area;
}

void AutoSquareSlots::LateUpdate()
{
    TslView* view = View();
    if (!view) return;
    // Someone else gave the view a new rectangle: that is the space to fit into now.
    if (m_applied.x >= 0.f && !(view->ParentRect == m_applied))
    {
        area = view->ParentRect;
        areaCenter = transform().localPosition();
    }
    Apply();
}

bool AutoSquareSlots::Apply()
{
    TslView* view = View();
    if (!view) return false;
    TslModel* model = view->Model.Get();
    Listen(model);
    if (!model) return false;
    const engine::Vec2 size = FitSize(Space(), model->GridCellsX(), model->GridCellsY());
    const bool changed = !(size == view->ParentRect);
    // Stored even when the size already fits, so the next LateUpdate has a figure to compare.
    m_applied = size;
    if (!changed) return false;
    view->ParentRect = size;
    engine::Vec2 centre = areaCenter;
    if (engine::Transform* parent = transform().parent())
        if (auto* rect = parent->gameObject().GetComponent<engine::ui::RectTransform>())
            centre = rect->rect().Center();
    transform().SetLocalPosition(centre);
    view->ResizeGrid();
    view->SyncViewToModel();
    return true;
}

} // namespace Tessel
