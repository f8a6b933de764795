#pragma once
// A slider: a value between minValue and maxValue, set by pressing or dragging
// along the slider's rectangle (left to right, or bottom to top). `fillRect`
// stretches from the start to the value (or `fillImage` is filled that far);
// `handleRect` sits at the value.
#include "engine/ui/Selectable.h"

namespace engine::ui
{

class Slider : public Selectable, public IBeginDragHandler, public IDragHandler
{
  public:
    float minValue = 0.f;
    float maxValue = 1.f;
    bool wholeNumbers = false;
    bool vertical = false;
    Ref<RectTransform> fillRect;
    /// Alternatively (or as well), an image whose fill amount follows the value.
    Ref<Image> fillImage;
    Ref<RectTransform> handleRect;
    Event<float> onValueChanged;

    float value() const { return m_value; }
    /// Clamped (and rounded for whole numbers); notifies only on a change.
    void SetValue(float v, bool notify = true);
    float normalizedValue() const;
    void SetNormalizedValue(float t, bool notify = true);

    void Start() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;

    /// Moves the fill and the handle to the current value.
    void UpdateVisuals();

  private:
    void SetFromPointer(Vec2 canvasPoint);
    float m_value = 0.f;
};

} // namespace engine::ui
