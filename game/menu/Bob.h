#pragma once
// The menu's gently bobbing decorations (the title cats, the waiting cat).
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace lexiclaw
{

/// A slowly bobbing decoration (the title cats), so the home screen feels alive.
/// Left alone for `restAfter` seconds it eases to rest, and the next touch or key
/// sets it going again: a menu nobody looks at draws nothing new and spends no battery.
class Bob : public engine::Component
{
  public:
    float amplitude = 14.f;
    float speed = 1.6f;
    float phase = 0.f;
    float restAfter = 10.f;
    void Start() override;
    void Update() override;

  private:
    engine::Vec2 m_base{};
    float m_t = 0.f;
    float m_quiet = 0.f;
    float m_swing = 1.f;
};

} // namespace lexiclaw
