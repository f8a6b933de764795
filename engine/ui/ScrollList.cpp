#include "engine/ui/ScrollList.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

#include <cmath>

namespace engine::ui
{

void ScrollList::Awake()
{
    if (!viewport) viewport = Ref<RectTransform>(&RectOf(gameObject()));
    GameObject& view = viewport->gameObject();
    if (!view.GetComponent<RectMask>()) view.AddComponent<RectMask>();
}

Vec2 ScrollList::ScrollRange()
{
    RectTransform* c = content.Get();
    if (!c) return {};
    if (auto* canvas = RectOf(gameObject()).canvas()) canvas->RebuildLayout();
    Vec2 view = viewport ? viewport->size() : RectOf(gameObject()).size();
    Vec2 size = c->size();
    return {std::max(0.f, size.x - view.x), std::max(0.f, size.y - view.y)};
}

// The content hangs from the viewport's top-left corner: anchoredPosition 0 shows
// its top (or left) edge; y grows as it scrolls up, x shrinks as it scrolls left.
void ScrollList::Clamp()
{
    RectTransform* c = content.Get();
    if (!c) return;
    Vec2 range = ScrollRange();
    Vec2 p = c->anchoredPosition;
    p.x = horizontal ? std::clamp(p.x, -range.x, 0.f) : 0.f;
    p.y = vertical ? std::clamp(p.y, 0.f, range.y) : 0.f;
    if (p.x != c->anchoredPosition.x) m_velocity.x = 0;
    if (p.y != c->anchoredPosition.y) m_velocity.y = 0;
    c->anchoredPosition = p;
}

void ScrollList::ScrollBy(Vec2 delta)
{
    RectTransform* c = content.Get();
    if (!c) return;
    if (horizontal) c->anchoredPosition.x += delta.x;
    if (vertical) c->anchoredPosition.y += delta.y;
    Clamp();
}

Vec2 ScrollList::normalizedPosition()
{
    RectTransform* c = content.Get();
    Vec2 range = ScrollRange();
    if (!c) return {};
    return {range.x > 0 ? -c->anchoredPosition.x / range.x : 0.f,
            range.y > 0 ? c->anchoredPosition.y / range.y : 0.f};
}

void ScrollList::SetNormalizedPosition(Vec2 t)
{
    RectTransform* c = content.Get();
    if (!c) return;
    Vec2 range = ScrollRange();
    c->anchoredPosition = {-math::Clamp01(t.x) * range.x, math::Clamp01(t.y) * range.y};
    m_velocity = {};
}

void ScrollList::OnBeginDrag(PointerEventData&)
{
    m_dragging = true;
    m_velocity = {};
    m_dragMoved = {};
}

void ScrollList::OnDrag(PointerEventData& e)
{
    ScrollBy(e.delta);
    m_dragMoved += e.delta;
}

void ScrollList::OnEndDrag(PointerEventData&)
{
    m_dragging = false;
}

void ScrollList::OnScroll(PointerEventData& e)
{
    // The wheel turned down (negative y) brings what lies below into view: the
    // content moves up, the opposite way to the wheel.
    ScrollBy(Vec2{-e.scrollDelta.x, -e.scrollDelta.y} * wheelSensitivity);
}

void ScrollList::LateUpdate()
{
    float dt = Time::unscaledDeltaTime();
    if (m_dragging)
    {
        // The glide speed follows the finger, and dies away while it holds still.
        if (dt > 0.f) m_velocity = Vec2::Lerp(m_velocity, m_dragMoved / dt, std::min(1.f, dt * 10.f));
        m_dragMoved = {};
        return;
    }
    if (m_velocity.SqrLength() < 1.f) return;
    ScrollBy(m_velocity * dt);
    m_velocity *= std::pow(decelerationRate, dt);
}

} // namespace engine::ui
