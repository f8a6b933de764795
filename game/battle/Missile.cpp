/*
 * Turns the object toward its aim point and leaves the flight to a tween, whose completion runs
 * the callback and then destroys the object.
 */
#include "game/battle/Missile.h"

#include "engine/core/GameObject.h"
#include "engine/core/Tween.h"

#include <cmath>

namespace lexiclaw
{

void Missile::Shoot()
{
    engine::GameObject* t = target.Get();
    // Without a target the callback still runs, with no flight.
    if (!t)
    {
        Shot();
        return;
    }
    const engine::Vec2 to = t->transform().position() + targetOffset;
    const engine::Vec2 d = to - transform().position();
    if (d.SqrLength() > 0.f) transform().SetRotation(std::atan2(d.y, d.x) * engine::math::kRad2Deg);
    engine::Tweens::Move(&gameObject(), to, time).SetEase(easeType).OnComplete([this] { Shot(); });
}

void Missile::Shot()
{
    if (onShot) onShot();
    engine::Destroy(&gameObject());
}

} // namespace lexiclaw
