#pragma once
// A scrolling list: put it on the list element, with `viewport` the element that
// shows the items (itself unless set; it gets a RectMask) and `content` a child of
// the viewport that holds the items (often with a layout group that fits its
// content). Dragging or the mouse wheel moves the content; a flick keeps it gliding
// for a moment. The content is kept within its bounds.
#include "engine/ui/Canvas.h"
#include "engine/ui/PointerEvents.h"

namespace engine::ui
{

class ScrollList : public Component,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler
{
  public:
    Ref<RectTransform> content;
    /// The clipped window onto the content; this element when not set.
    Ref<RectTransform> viewport;
    bool vertical = true;
    bool horizontal = false;
    /// Fraction of the glide speed kept after one second.
    float decelerationRate = 0.135f;
    /// Canvas units per wheel step.
    float wheelSensitivity = 1.f;

    void Awake() override;
    void LateUpdate() override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;

    /// How far the content can move: content size minus viewport size (>= 0).
    Vec2 ScrollRange();
    /// 0 at the top (or left), 1 at the bottom (or right).
    Vec2 normalizedPosition();
    void SetNormalizedPosition(Vec2 t);
    /// Moves the content by `delta` canvas units (y positive: content moves up).
    void ScrollBy(Vec2 delta);
    bool isDragging() const { return m_dragging; }

  private:
    void Clamp();
    bool m_dragging = false;
    Vec2 m_velocity;
    Vec2 m_dragMoved; // this frame's drag movement
};

} // namespace engine::ui
