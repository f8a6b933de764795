/*
 * Shows health as two fills, one that jumps to a new value and one that trails it. SetHealth moves
 * the leading fill and stamps the time; Update then brings the other along once the delay has
 * passed. Falling from 100 to 60 of 100 puts hpBar at 0.6 at once, while hpBarDelay stays at 1 for
 * updateDelay and then slides down.
 */
#include "game/battle/HealthBar.h"

#include <fmt/format.h>

#include "engine/core/Time.h"

#include <cmath>

namespace lexiclaw
{

namespace
{
float Fraction(float v, float max)
{
    // A maximum of 0 or less gives an empty bar and avoids the division.
    return max > 0.f ? engine::math::Clamp01(v / max) : 0.f;
}
const engine::Color kRise{50.f / 255.f, 240.f / 255.f, 150.f / 255.f, 1.f};
const engine::Color kFall{1.f, 220.f / 255.f, 90.f / 255.f, 1.f};
} // namespace

void HealthBar::Init(int nMaxHealth)
{
    healthText = fmt::format("{}/{}", nMaxHealth, nMaxHealth);
    hpBar = hpBarDelay = 1.f;
    m_flCurHealth = m_flCurLastHealth = m_flLastLastHealth = m_flMaxHealth = float(nMaxHealth);
}

void HealthBar::SetHealth(int nCurHealth, int nMaxHealth, bool bInstant)
{
    const float cur = float(nCurHealth);
    const float max = float(nMaxHealth);
    // Repeating the same values must not restart the delay, or frequent calls would hold the
    // trailing fill in place.
    if (!bInstant && cur == m_flCurHealth && max == m_flMaxHealth) return;
    // The health before this change is where the trailing fill starts its slide.
    m_flLastLastHealth = m_flCurHealth;
    m_flCurHealth = cur;
    m_flMaxHealth = max;
    const float f = Fraction(cur, max);
    if (bInstant)
    {
        hpBar = hpBarDelay = f;
        m_flLastLastHealth = m_flCurLastHealth = cur;
    }
    else if (cur > m_flLastLastHealth)
    {
        m_rising = true;
        hpBarDelay = f;
        hpBarDelayColor = kRise;
    }
    else
    {
        m_rising = false;
        hpBar = f;
        hpBarDelayColor = kFall;
    }
    healthText = fmt::format("{}/{}", nCurHealth, nMaxHealth);
    m_flLastChangeTime = engine::Time::time();
}

void HealthBar::Update()
{
    const float target = Fraction(m_flCurHealth, m_flMaxHealth);
    float& lagging = m_rising ? hpBar : hpBarDelay;
    if (lagging == target) return;
    const float now = engine::Time::time();
    if (now < m_flLastChangeTime + updateDelay) return;
    const float t =
        engine::math::Clamp01(lerpTime > 0.f ? (now - m_flLastChangeTime - updateDelay) / lerpTime : 1.f);
    const float from = Fraction(m_flLastLastHealth, m_flMaxHealth);
    lagging = engine::math::Lerp(from, target, t);
    // Snaps within 0.05 of the target, so the exact comparison above can end the work.
    if (std::fabs(lagging - target) < 0.05f)
    {
        lagging = target;
        m_flCurLastHealth = m_flLastLastHealth = m_flCurHealth;
    }
}

} // namespace lexiclaw
