/*
 * Animates a bar in two parts: on a change one end jumps to the new value while the other waits
 * updateDelay and then slides after it over lerpTime, unless the shadow is pinned to the cap.
 * BaseSetValue records the target and the time, AnimateStep does the later movement, and both
 * report through SetBar, which a derived class overrides.
 */
#include "game/battle/ProgBarWithDelayBase.h"

#include "engine/core/Time.h"

namespace lexiclaw
{

namespace
{
// Drops the fraction, so a move from 12.2 to 12.9 counts as no change.
int Whole(float v)
{
    return int(v);
}
} // namespace

void ProgBarWithDelayBase::Init(float flCurValue, float flCapValue, float flMaxValue)
{
    m_flCapValue = flCapValue;
    m_flMaxValue = m_flLastMaxValue = flMaxValue;
    m_flCurValue = m_flCurLastValue = m_flLastLastValue = flCurValue;
    SetBar(flCurValue, showShadowAlwaysCapped ? flCapValue : flCurValue, flMaxValue, barGoUpColor);
}

void ProgBarWithDelayBase::SetValue(float flCurValue, float flMaxValue, bool bInstant)
{
    BaseSetValue(flCurValue, flMaxValue, bInstant);
}

void ProgBarWithDelayBase::BaseSetValue(float flCurValue, float flMaxValue, bool bInstant)
{
    if (bInstant)
    {
        // The last maximum takes the new maximum: taking the value instead would leave
        // the bar animating forever whenever value and maximum differ.
        m_flCurLastValue = m_flLastLastValue = flCurValue;
        m_flLastMaxValue = flMaxValue;
    }
    else if (Whole(flCurValue) == Whole(m_flCurValue) && Whole(flMaxValue) == Whole(m_flMaxValue))
    {
        return;
    }
    m_flCurValue = flCurValue;
    m_flMaxValue = flMaxValue;
    if (showShadowAlwaysCapped)
    {
        SetBar(flCurValue, m_flCapValue, flMaxValue, barGoUpColor);
    }
    else
    {
        // The trailing end starts from the last settled value, not the last one set: dropping from
        // 100 to 80 and then to 70 before it settles still shows a shadow from 100.
        const float last = m_flLastLastValue;
        if (flCurValue > last)
            SetBar(last, flCurValue, flMaxValue, barGoUpColor);
        else
            SetBar(flCurValue, last, flMaxValue, barGoDownColor);
    }
    m_flLastChangeTime = engine::Time::time();
}

void ProgBarWithDelayBase::SetBar(float, float, float, engine::Color) {}

void ProgBarWithDelayBase::Update()
{
    AnimateStep();
}

void ProgBarWithDelayBase::AnimateStep()
{
    if (Whole(m_flLastLastValue) == Whole(m_flCurValue) && Whole(m_flLastMaxValue) == Whole(m_flMaxValue))
        return;
    if (showShadowAlwaysCapped)
    {
        SetBar(m_flCurValue, m_flCapValue, m_flMaxValue, barGoUpColor);
        return;
    }
    const float now = engine::Time::time();
    if (now < m_flLastChangeTime + updateDelay) return;
    // Halfway through, a drop from 100 to 70 puts the shadow at 85. A lerpTime of 0 or less
    // finishes in one step instead of dividing by zero.
    const float t =
        engine::math::Clamp01(lerpTime > 0.f ? (now - m_flLastChangeTime - updateDelay) / lerpTime : 1.f);
    if (m_flLastLastValue > m_flCurValue)
    {
        const float shadow = engine::math::Lerp(m_flLastLastValue, m_flCurValue, t);
        if (shadow - m_flCurValue < 0.1f) m_flCurLastValue = m_flLastLastValue = m_flCurValue;
        SetBar(m_flCurValue, shadow, m_flMaxValue, barGoUpColor);
    }
    else
    {
        const float main = engine::math::Lerp(m_flLastLastValue, m_flCurValue, t);
        // Closing the last 0.1 makes both values equal, so the early return at the top stops
        // further work.
        if (m_flCurValue - main < 0.1f)
        {
            m_flCurLastValue = m_flLastLastValue = m_flCurValue;
            m_flLastMaxValue = m_flMaxValue;
        }
        SetBar(main, m_flCurValue, m_flMaxValue, barGoDownColor);
    }
}

} // namespace lexiclaw
