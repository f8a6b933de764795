/*
 * Keeps a value inside its range and shows it through anchors and a fill amount. Presses and drags
 * become a fraction of the slider's rectangle, then a value, and end in SetValue, which stores it,
 * updates the visuals and raises the event on a change.
 */
#include "engine/ui/Slider.h"

#include <cmath>

namespace engine::ui
{

void Slider::Start()
{
    UpdateVisuals();
}

float Slider::normalizedValue() const
{
    // Equal limits would divide by zero, so an empty range reads as 0.
    return maxValue == minValue ? 0.f : math::Clamp01((m_value - minValue) / (maxValue - minValue));
}

void Slider::SetValue(float v, bool notify)
{
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    bool changed = v != m_value;
    m_value = v;
    UpdateVisuals();
    if (changed && notify) onValueChanged.Invoke(v);
}

void Slider::SetNormalizedValue(float t, bool notify)
{
    // A reversed range works too: from 10 to 0, t = 0.25 gives 7.5, and SetValue sorts the limits
    // before clamping.
    SetValue(minValue + (maxValue - minValue) * math::Clamp01(t), notify);
}

void Slider::UpdateVisuals()
{
    float t = normalizedValue();
    int axis = vertical ? 1 : 0;
    if (RectTransform* f = fillRect.Get())
    {
        // Only the anchors on the slider's axis change; the cross axis keeps its layout.
        Vec2 mn = f->anchorMin, mx = f->anchorMax;
        (axis ? mn.y : mn.x) = 0.f;
        (axis ? mx.y : mx.x) = t;
        f->anchorMin = mn;
        f->anchorMax = mx;
    }
    if (Image* img = fillImage.Get()) img->SetFillAmount(t);
    if (RectTransform* h = handleRect.Get())
    {
        Vec2 mn = h->anchorMin, mx = h->anchorMax;
        (axis ? mn.y : mn.x) = t;
        (axis ? mx.y : mx.x) = t;
        h->anchorMin = mn;
        h->anchorMax = mx;
    }
}

void Slider::SetFromPointer(Vec2 p)
{
    if (!IsInteractable()) return;
    Rect r = RectOf(gameObject()).WorldRect();
    float t = vertical ? math::InverseLerp(r.y, r.yMax(), p.y) : math::InverseLerp(r.x, r.xMax(), p.x);
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& e)
{
    Selectable::OnPointerDown(e);
    SetFromPointer(e.position);
}

void Slider::OnBeginDrag(PointerEventData& e)
{
    SetFromPointer(e.position);
}

void Slider::OnDrag(PointerEventData& e)
{
    SetFromPointer(e.position);
}

} // namespace engine::ui
