#pragma once
// HealthBar: a simpler standalone bar. On a rise the delayed bar jumps ahead (green)
// and the main bar catches up; on a fall the main bar jumps and the delayed bar
// (yellow) catches up, after `updateDelay`, over `lerpTime`.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <string>

namespace lexiclaw
{

class HealthBar : public engine::Component
{
  public:
    float hpBar = 1.f;      ///< main fill
    float hpBarDelay = 1.f; ///< delayed fill
    engine::Color hpBarDelayColor = engine::Color::White();
    std::string healthText;
    float m_flCurHealth = 0.f;
    float m_flCurLastHealth = 0.f;
    float m_flLastLastHealth = 0.f;
    float m_flMaxHealth = 0.f;
    float m_flLastChangeTime = 0.f;
    float updateDelay = 1.f;
    float lerpTime = 1.f;

    void Init(int nMaxHealth);
    void SetHealth(int nCurHealth, int nMaxHealth, bool bInstant);
    void Update() override;

  private:
    bool m_rising = false;
};

} // namespace lexiclaw
