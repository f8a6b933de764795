#pragma once
// Missile: a one-shot projectile that flies to `target` (+ `targetOffset`) over
// `time` seconds, turned toward it, then calls `onShot` and removes itself.
#include "engine/core/Component.h"
#include "engine/core/Ease.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

#include <functional>

namespace lexiclaw
{

class Missile : public engine::Component
{
  public:
    engine::Vec2 targetOffset;
    engine::Ref<engine::GameObject> target;
    float time = 0.25f;
    engine::Ease easeType = engine::Ease::InBack;
    std::function<void()> onShot;

    void Shoot();
    void Shot();
};

} // namespace lexiclaw
