/*
 * Walks an object round its waypoints with a routine that advances once a frame. Start places it
 * on the first waypoint, faces it to the second and launches the routine; OnEnable launches it
 * again after a later enable. The walk resumes from pathindex and currentPath, which outlive the
 * routine.
 */
#include "game/battle/FollowPath.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

#include <cfloat>
#include <cmath>

namespace lexiclaw
{

namespace
{
float AngleTo(engine::Vec2 from, engine::Vec2 to)
{
    const engine::Vec2 d = to - from;
    return std::atan2(d.y, d.x) * engine::math::kRad2Deg;
}
} // namespace

void FollowPath::Start()
{
    // At least two live waypoints are needed, as the starting angle is taken from the first to the
    // second.
    if (path.size() < 2 || !path[0] || !path[1])
    {
        SetEnabled(false);
        return;
    }
    transform().SetPosition(path[0]->transform().position());
    transform().SetRotation(AngleTo(path[0]->transform().position(), path[1]->transform().position()));
    pathindex = 0;
    currentPath = path[0];
    // The waypoints are given after the component is added, so the first walk
    // starts here; later re-enables restart it in OnEnable.
    m_started = true;
    StartRoutine(Follow());
}

void FollowPath::OnEnable()
{
    // The m_started check keeps the enable before Start from launching a second walk beside
    // Start's own.
    if (m_started && path.size() >= 2) StartRoutine(Follow());
}

engine::Routine FollowPath::Follow()
{
    while (true)
    {
        co_await engine::NextFrame();
        // Checked every frame because path is public and may shrink during the walk.
        if (path.size() < 2) co_return;
        if (!currentPath) currentPath = path[size_t(pathindex)];
        engine::GameObject* cur = currentPath.Get();
        if (!cur) co_return;
        const engine::Vec2 wp = cur->transform().position();
        // FLT_MIN is so small that this means exact arrival, which relies on MoveTowards stopping
        // on the waypoint and not passing it. The modulo closes the loop.
        if ((wp - transform().position()).SqrLength() < FLT_MIN)
        {
            pathindex = (pathindex + 1) % int(path.size());
            currentPath = path[size_t(pathindex)];
            if (!currentPath) co_return;
        }
        const engine::Vec2 next = currentPath->transform().position();
        const float dt = engine::Time::deltaTime();
        transform().SetPosition(engine::Vec2::MoveTowards(transform().position(), next, speed * dt));
        if (engine::GameObject* look = lookAt.Get())
        {
            transform().SetRotation(AngleTo(transform().position(), look->transform().position()));
        }
        else if ((next - transform().position()).SqrLength() > 0.f)
        {
            const float want = AngleTo(transform().position(), next);
            // Brings the difference into -180 to 180 to turn the short way: from -170 to 170 the
            // raw 340 becomes -20.
            float delta = std::remainder(want - transform().rotation(), 360.f);
            transform().SetRotation(transform().rotation() + delta * engine::math::Clamp01(speed * dt));
        }
    }
}

} // namespace lexiclaw
