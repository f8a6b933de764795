#pragma once
// The rectangle of a UI element, laid out relative to its parent's rectangle the way
// anchors and pivots usually work: anchors (0,0) bottom-left .. (1,1) top-right of the
// parent; `sizeDelta` is the size beyond the anchors' span; `anchoredPosition` moves
// the pivot away from its anchored point. The object's Transform scale scales the
// element (and its children) about its pivot.
//
// Coordinates are canvas units (origin at the canvas centre, y up). An element whose
// parent has no RectTransform is laid out in the whole canvas.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/gfx/Renderer.h"

namespace engine::ui
{

class Canvas;

/// Maps an element's local space (origin at its pivot, unscaled) to canvas space.
struct UiSpace
{
    Vec2 offset;      ///< canvas position of the local origin
    Vec2 scale{1, 1}; ///< canvas units per local unit

    Vec2 ToCanvas(Vec2 local) const { return offset + Vec2::Scale(local, scale); }
    Vec2 ToLocal(Vec2 canvas) const
    {
        return {(canvas.x - offset.x) / scale.x, (canvas.y - offset.y) / scale.y};
    }
};

class RectTransform : public Component
{
  public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100.f, 100.f};
    Vec2 anchoredPosition{};

    /// Anchors at one point of the parent, with a fixed size.
    void SetFixed(Vec2 anchor, Vec2 size, Vec2 position = {});
    /// Stretches over the parent, inset by `left, bottom, right, top` canvas units.
    void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
    /// Sets the size the element ends up with, whatever its anchors (as far as the
    /// parent's current size allows).
    void SetSize(Vec2 size);

    /// The rectangle in local space: origin at the pivot, unscaled.
    Rect rect() const;
    Vec2 size() const { return rect().Size(); }
    /// The rectangle in canvas space, scale included.
    Rect WorldRect() const;
    /// Local-to-canvas mapping of this element.
    UiSpace Space() const;
    /// Canvas position of the pivot.
    Vec2 CanvasPivot() const { return Space().offset; }
    bool ContainsCanvasPoint(Vec2 p) const { return WorldRect().Contains(p); }

    /// The nearest RectTransform above this one, or null.
    RectTransform* parentRect() const;
    /// The nearest canvas at or above this element, or null.
    Canvas* canvas() const;
};

/// The element's RectTransform, added when missing.
RectTransform& RectOf(GameObject& go);

} // namespace engine::ui
