/*
 * Tests whether a world point lies in an object's circle or upright box, and makes sure on waking
 * that the event system exists.
 */
#include "engine/ui/PickShape.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/EventSystem.h"

#include <cmath>

namespace engine::ui
{

void PickShape::Awake()
{
    if (Engine* e = Engine::Current()) EventSystem::Of(*e);
}

bool PickShape::Contains(Vec2 p) const
{
    Transform& t = transform();
    Vec2 scale = t.lossyScale();
    Vec2 local = p - (t.position() + Vec2::Scale(offset, scale));
    if (shape == Shape::Circle)
    {
        // The larger scale keeps a circle under uneven scaling: radius 50 at scale (2, 1) reaches
        // 100.
        float r = radius * std::max(std::abs(scale.x), std::abs(scale.y));
        return local.SqrLength() <= r * r;
    }
    Vec2 half{std::abs(size.x * scale.x) * 0.5f, std::abs(size.y * scale.y) * 0.5f};
    return std::abs(local.x) <= half.x && std::abs(local.y) <= half.y;
}

} // namespace engine::ui
