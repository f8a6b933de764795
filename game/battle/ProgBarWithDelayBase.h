#pragma once
// ProgBarWithDelayBase: a bar with a delayed shadow. When the value falls the main
// bar jumps and the shadow follows after `updateDelay` over `lerpTime`; when it
// rises the shadow jumps and the main bar follows. Subclasses draw in SetBar.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace lexiclaw
{

class ProgBarWithDelayBase : public engine::Component
{
  public:
    float m_flCurValue = 1.f;
    float m_flCurLastValue = 1.f;
    float m_flLastLastValue = 1.f;
    float m_flMaxValue = 1.f;
    float m_flLastMaxValue = 1.f;
    float m_flLastChangeTime = 1.f;
    float m_flCapValue = 0.f;
    float updateDelay = 1.f;
    float lerpTime = 1.f;
    engine::Color barGoUpColor = engine::Color::FromHex("#32F096");
    engine::Color barGoDownColor = engine::Color::FromHex("#FFDC5A");
    bool showShadowAlwaysCapped = true;

    virtual void Init(float flCurValue, float flCapValue, float flMaxValue);
    virtual void SetValue(float flCurValue, float flMaxValue, bool bInstant);
    virtual void SetBar(float flMainValue, float flShadowValue, float flMaxValue, engine::Color color);

    void Update() override;

  protected:
    /// The base's frame step: moves the lagging bar.
    void AnimateStep();
    /// The base's SetValue, without the subclass's own checks.
    void BaseSetValue(float flCurValue, float flMaxValue, bool bInstant);
};

} // namespace lexiclaw
