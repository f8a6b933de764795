#pragma once
// AutoSquareSlots: keeps a grid view's rectangle at the grid's aspect ratio
// (cells x : cells y), as large as fits inside the space it was given and centred
// in it, so that every cell is square. The space is its parent's RectTransform
// when it has one, else the rectangle the view had when this was added (a layout
// that later gives the view a new rectangle gives it a new space). Re-applied when
// that rectangle changes and after each grid resize.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

#include <cstdint>

namespace Tessel
{

class TslModel;
class TslView;

class AutoSquareSlots : public engine::Component
{
  public:
    /// The space the grid may use and its centre (the view's local position).
    engine::Vec2 area{};
    engine::Vec2 areaCenter{};

    /// The largest `cellsX` : `cellsY` rectangle inside `space`; `space` itself
    /// (never negative) when the grid or the space is empty.
    static engine::Vec2 FitSize(engine::Vec2 space, int cellsX, int cellsY);

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

    /// Fits the view now; returns whether its rectangle changed.
    bool Apply();

  private:
    TslView* View() const;
    void Listen(TslModel* model);
    engine::Vec2 Space() const;
    engine::Vec2 m_applied{-1.f, -1.f};
    engine::Ref<TslModel> m_listening;
    uint32_t m_resizeId = 0;
};

} // namespace Tessel
