/*
 * Resolves anchors, pivot, size and scale into rectangles and a mapping to canvas units. The
 * queries walk up the RectTransforms above through FrameOf and build the answer downwards; no
 * result is stored, so a changed field shows in the next call, at a cost that grows with depth.
 * The setters only rewrite the fields that FrameOf reads.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine::ui
{

namespace
{
struct Frame
{
    Rect local;    ///< the element's rectangle, origin at its pivot
    UiSpace space; ///< its local-to-canvas mapping
};

// One walk up the parents: each frame is derived from the parent's frame.
Frame FrameOf(const RectTransform* rt)
{
    if (!rt) return {kCanvasRect, UiSpace{}};
    Frame parent = FrameOf(rt->parentRect());
    const Rect& pr = parent.local;
    Vec2 aMin{pr.x + rt->anchorMin.x * pr.w, pr.y + rt->anchorMin.y * pr.h};
    Vec2 aMax{pr.x + rt->anchorMax.x * pr.w, pr.y + rt->anchorMax.y * pr.h};
    Vec2 span = aMax - aMin;
    // Anchors 0 and 1 in a parent 800 wide span 800, so a sizeDelta of -100 gives 700.
    Vec2 size = span + rt->sizeDelta;
    Vec2 pivotPos = aMin + Vec2::Scale(span, rt->pivot) + rt->anchoredPosition;
    Vec2 s = rt->gameObject().transform().localScale();
    return {{-rt->pivot.x * size.x, -rt->pivot.y * size.y, size.x, size.y},
            {parent.space.ToCanvas(pivotPos), Vec2::Scale(parent.space.scale, s)}};
}
} // namespace

void RectTransform::SetFixed(Vec2 anchor, Vec2 size, Vec2 position)
{
    anchorMin = anchorMax = anchor;
    sizeDelta = size;
    anchoredPosition = position;
}

void RectTransform::Stretch(float left, float bottom, float right, float top)
{
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    // The offset below assumes this centred pivot: insets of 20 left and 10 right take 30 off the
    // width and move the centre 5 right.
    pivot = {0.5f, 0.5f};
    sizeDelta = {-(left + right), -(bottom + top)};
    anchoredPosition = {(left - right) * 0.5f, (bottom - top) * 0.5f};
}

void RectTransform::SetSize(Vec2 size)
{
    Rect parent = FrameOf(parentRect()).local;
    Vec2 span{(anchorMax.x - anchorMin.x) * parent.w, (anchorMax.y - anchorMin.y) * parent.h};
    // Solves FrameOf's size = span + sizeDelta; with spread anchors the result holds only while
    // the parent keeps its size.
    sizeDelta = size - span;
}

Rect RectTransform::rect() const
{
    return FrameOf(this).local;
}

UiSpace RectTransform::Space() const
{
    return FrameOf(this).space;
}

Rect RectTransform::WorldRect() const
{
    Frame f = FrameOf(this);
    const Rect& r = f.local;
    const UiSpace& s = f.space;
    Vec2 a = s.ToCanvas({r.x, r.y});
    Vec2 b = s.ToCanvas({r.xMax(), r.yMax()});
    // A negative scale swaps the corners, so they are sorted to keep width and height from going
    // negative.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

RectTransform* RectTransform::parentRect() const
{
    for (Transform* t = gameObject().transform().parent(); t; t = t->parent())
        if (auto* r = t->gameObject().GetComponent<RectTransform>()) return r;
    return nullptr;
}

Canvas* RectTransform::canvas() const
{
    return gameObject().GetComponentInParent<Canvas>();
}

RectTransform& RectOf(GameObject& go)
{
    if (auto* r = go.GetComponent<RectTransform>()) return *r;
    return *go.AddComponent<RectTransform>();
}

} // namespace engine::ui
