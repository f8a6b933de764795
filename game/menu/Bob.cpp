/*
 * Swings an element along a sine around the position recorded in Start, scaled by a weight from 0
 * to 1 that depends on how long ago the last input came.
 */
#include "game/menu/Bob.h"

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/gfx/Input.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace lexiclaw
{

using namespace engine;
using namespace engine::ui;

void Bob::Start()
{
    // Taken once, so the offsets are measured from a fixed place and do not add up from frame to
    // frame.
    m_base = RectOf(gameObject()).anchoredPosition;
}

void Bob::Update()
{
    const float dt = Time::unscaledDeltaTime();
    Engine* e = Engine::Current();
    if (e)
    {
        const Input& in = Input::Of(*e);
        const bool touched = in.pointerDown() || in.pointerHeld() || in.pointerDelta().SqrLength() > 0.f ||
                             !in.keysPressed().empty() || !in.text().empty() ||
                             in.scrollDelta().SqrLength() > 0.f;
        m_quiet = touched ? 0.f : m_quiet + dt;
    }
    // The swing grows and fades over a second, so starting and stopping never jumps.
    const float target = m_quiet < restAfter ? 1.f : 0.f;
    // Fully at rest, so the position is left alone and m_t stands still until input raises the
    // target again.
    if (m_swing == 0.f && target == 0.f) return;
    // The clamp lands exactly on the target, which the comparison with zero above relies on: 0.05
    // less a step of 0.1 gives 0, not -0.05.
    m_swing = m_swing < target ? std::min(target, m_swing + dt) : std::max(target, m_swing - dt);
    m_t += dt;
    RectOf(gameObject()).anchoredPosition =
        m_base + Vec2{0.f, amplitude * m_swing * std::sin(m_t * speed + phase)};
}

} // namespace lexiclaw
