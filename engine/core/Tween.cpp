/*
 * Moves values over time and writes them into transforms or caller-supplied setters. The functions
 * in Tweens build a closure that applies a fraction, plus one that reads the start value where the
 * object supplies it, and hand them to the current engine's TweenManager. Update then takes each
 * tween through delay, start, eased steps, loops and completion. Finishing a tween, or killing it
 * by target or id, only marks it; Update sweeps marked ones at its end, so callbacks may kill or
 * add tweens during the walk.
 */
#include "engine/core/Tween.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"

#include <cmath>

namespace engine
{

Tween& TweenManager::Add(const Object* target, float duration, std::function<void(float)> apply,
                         std::function<void()> begin)
{
    auto t = std::make_unique<Tween>();
    t->m_id = ++m_next;
    // Without a target there is no life to watch, so the tween does not stop with an object and
    // has to be killed by its own id.
    if (target)
    {
        t->m_target = target->Life();
        t->m_targetId = target->InstanceId();
    }
    t->m_duration = duration < 0.f ? 0.f : duration;
    t->m_apply = std::move(apply);
    t->m_begin = std::move(begin);
    m_tweens.push_back(std::move(t));
    // The Tween sits on the heap behind its unique_ptr, so this reference survives growth of the
    // vector, but not the sweep after the tween ends.
    return *m_tweens.back();
}

void TweenManager::Update(float scaledDt, float unscaledDt)
{
    // The count is taken once, so tweens added by callbacks wait for the next Update and get none
    // of this frame's dt.
    for (size_t i = 0, n = m_tweens.size(); i < n; ++i)
    {
        Tween& t = *m_tweens[i];
        if (t.m_killed) continue;
        if (t.m_target && !t.m_target->target)
        {
            t.m_killed = true; // its object is gone: stop quietly
            continue;
        }
        float dt = t.m_unscaled ? unscaledDt : scaledDt;
        if (t.m_delay > 0.f)
        {
            t.m_delay -= dt;
            if (t.m_delay > 0.f) continue;
            // Time past the delay counts as playing time: with 0.1 s of delay left, a dt of 0.25
            // gives the tween 0.15 s.
            dt = -t.m_delay;
            t.m_delay = 0.f;
        }
        if (!t.m_started)
        {
            t.m_started = true;
            // Start values are read now and not in Add, so movement during the delay is not undone
            // by a jump back.
            if (t.m_begin) t.m_begin();
        }
        t.m_elapsed += dt;
        bool loopDone = t.m_elapsed >= t.m_duration;
        // A zero duration goes straight to 1 instead of dividing by zero; otherwise the cap makes
        // an overshooting last frame land on the end.
        float raw = t.m_duration > 0.f ? std::min(t.m_elapsed / t.m_duration, 1.f) : 1.f;
        // Loops count from 0, so the second and fourth run backwards. The fraction is flipped
        // before easing, so the same curve is retraced.
        bool backwards = t.m_yoyo && (t.m_loopIndex % 2 == 1);
        float eased = Evaluate(t.m_ease, backwards ? 1.f - raw : raw);
        if (t.m_apply) t.m_apply(eased);
        if (t.m_onUpdate) t.m_onUpdate(eased);
        if (!loopDone) continue;
        ++t.m_loopIndex;
        if (t.m_loops < 0 || t.m_loopIndex < t.m_loops)
        {
            // The overshoot carries into the next loop to keep time: 0.45 s into a 0.4 s loop
            // resumes at 0.05 s.
            t.m_elapsed = t.m_duration > 0.f ? std::fmod(t.m_elapsed, t.m_duration) : 0.f;
            if (!t.m_yoyo && t.m_begin) t.m_begin();
            continue;
        }
        // Marked before the callback runs, so IsTweening or a kill by target called from it passes
        // over this tween.
        t.m_killed = true;
        if (t.m_onComplete)
        {
            auto done = std::move(t.m_onComplete); // may add tweens, moving our storage
            done();
        }
    }
    std::erase_if(m_tweens, [](const std::unique_ptr<Tween>& t) { return t->m_killed; });
}

// Matches by instance id and only marks, so the entries still show in Count() until the next
// Update. Returns how many were stopped.
int TweenManager::Kill(const Object* target, bool complete)
{
    if (!target) return 0;
    int n = 0;
    const uint64_t id = target->InstanceId();
    for (size_t i = 0; i < m_tweens.size(); ++i)
    {
        Tween& t = *m_tweens[i];
        if (t.m_killed || t.m_targetId != id) continue;
        t.m_killed = true;
        ++n;
        if (complete)
        {
            // A tween still in its delay has not read its start value; without this a rotation
            // punch would write its initial 0 as the resting angle.
            if (!t.m_started && t.m_begin) t.m_begin();
            if (t.m_apply) t.m_apply(Evaluate(t.m_ease, 1.f));
            if (t.m_onComplete)
            {
                auto done = std::move(t.m_onComplete);
                done();
            }
        }
    }
    return n;
}

bool TweenManager::Kill(TweenId id)
{
    for (auto& t : m_tweens)
        if (t->m_id == id && !t->m_killed)
        {
            t->m_killed = true;
            return true;
        }
    return false;
}

bool TweenManager::IsTweening(const Object* target) const
{
    if (!target) return false;
    for (auto& t : m_tweens)
        if (!t->m_killed && t->m_targetId == target->InstanceId()) return true;
    return false;
}

namespace Tweens
{

namespace
{
TweenManager& M()
{
    return Engine::Current()->tweens();
}

// Damped swing used by punches: starts and ends at 0.
float PunchCurve(float t, int vibrato, float elasticity)
{
    // Higher elasticity makes the swing die away sooner; at 1 the factor is (1 - t) squared.
    float decay = std::pow(1.f - t, 1.f + elasticity);
    // Each unit of vibrato is half a sine wave, so 10 gives five full waves. At t = 0.05 with
    // elasticity 1 the sine is 1 and the result 0.9025.
    return std::sin(t * float(std::max(vibrato, 1)) * math::kPi) * decay;
}
} // namespace

// Both closures share the start position: begin fills it, apply reads it. The Transform pointer is
// raw, so go must be the tween's target: Update checks that it lives before calling either.
Tween& Move(GameObject* go, Vec2 to, float duration)
{
    auto from = std::make_shared<Vec2>();
    Transform* tr = &go->transform();
    return M().Add(
        go, duration, [tr, from, to](float e) { tr->SetPosition(Vec2::Lerp(*from, to, e)); },
        [tr, from] { *from = tr->position(); });
}

Tween& MoveLocal(GameObject* go, Vec2 to, float duration)
{
    auto from = std::make_shared<Vec2>();
    Transform* tr = &go->transform();
    return M().Add(
        go, duration, [tr, from, to](float e) { tr->SetLocalPosition(Vec2::Lerp(*from, to, e)); },
        [tr, from] { *from = tr->localPosition(); });
}

Tween& Scale(GameObject* go, Vec2 to, float duration)
{
    auto from = std::make_shared<Vec2>();
    Transform* tr = &go->transform();
    return M().Add(
        go, duration, [tr, from, to](float e) { tr->SetLocalScale(Vec2::Lerp(*from, to, e)); },
        [tr, from] { *from = tr->localScale(); });
}

Tween& Rotate(GameObject* go, float to, float duration)
{
    auto from = std::make_shared<float>();
    Transform* tr = &go->transform();
    return M().Add(
        go, duration, [tr, from, to](float e) { tr->SetLocalRotation(math::Lerp(*from, to, e)); },
        [tr, from] { *from = tr->localRotation(); });
}

/// What a punch or shake becomes under reduced motion: the same span, for whoever
/// waits on its end, with nothing moved.
static Tween& StillTween(GameObject* go, float duration)
{
    return M().Add(go, duration, [](float) {});
}

Tween& PunchPosition(GameObject* go, Vec2 punch, float duration, int vibrato, float elasticity)
{
    if (M().reducedMotion) return StillTween(go, duration);
    auto origin = std::make_shared<Vec2>();
    Transform* tr = &go->transform();
    // Linear ease hands PunchCurve plain time; the default OutQuad would crowd the swings into the
    // beginning.
    return M()
        .Add(
            go, duration,
            [tr, origin, punch, vibrato, elasticity](float t)
            { tr->SetLocalPosition(*origin + punch * PunchCurve(t, vibrato, elasticity)); },
            [tr, origin] { *origin = tr->localPosition(); })
        .SetEase(Ease::Linear);
}

Tween& PunchScale(GameObject* go, Vec2 punch, float duration, int vibrato, float elasticity)
{
    if (M().reducedMotion) return StillTween(go, duration);
    auto origin = std::make_shared<Vec2>();
    Transform* tr = &go->transform();
    return M()
        .Add(
            go, duration,
            [tr, origin, punch, vibrato, elasticity](float t)
            { tr->SetLocalScale(*origin + punch * PunchCurve(t, vibrato, elasticity)); },
            [tr, origin] { *origin = tr->localScale(); })
        .SetEase(Ease::Linear);
}

Tween& PunchRotation(GameObject* go, float punch, float duration, int vibrato)
{
    if (M().reducedMotion) return StillTween(go, duration);
    auto origin = std::make_shared<float>();
    Transform* tr = &go->transform();
    return M()
        .Add(
            go, duration,
            [tr, origin, punch, vibrato](float t)
            { tr->SetLocalRotation(*origin + punch * PunchCurve(t, vibrato, 1.f)); },
            [tr, origin] { *origin = tr->localRotation(); })
        .SetEase(Ease::Linear);
}

Tween& ShakePosition(GameObject* go, Vec2 strength, float duration, int vibrato)
{
    if (M().reducedMotion) return StillTween(go, duration);
    auto origin = std::make_shared<Vec2>();
    // -1 matches no step, so the first call draws an offset.
    auto lastStep = std::make_shared<int>(-1);
    auto offset = std::make_shared<Vec2>();
    Transform* tr = &go->transform();
    return M()
        .Add(
            go, duration,
            [tr, origin, strength, vibrato, lastStep, offset](float t)
            {
                // Two jolts for each unit of vibrato: 10 gives 20 steps, and t = 0.12 falls in
                // step 2.
                int steps = std::max(vibrato, 1) * 2;
                int step = int(t * float(steps));
                if (t >= 1.f)
                {
                    tr->SetLocalPosition(*origin);
                    return;
                }
                // An offset is held for its whole step, so a higher frame rate does not add jolts.
                if (step != *lastStep)
                {
                    *lastStep = step;
                    Random& r = Random::Default();
                    float fade = 1.f - t;
                    *offset = {r.Range(-1.f, 1.f) * strength.x * fade,
                               r.Range(-1.f, 1.f) * strength.y * fade};
                }
                tr->SetLocalPosition(*origin + *offset);
            },
            [tr, origin] { *origin = tr->localPosition(); })
        .SetEase(Ease::Linear);
}

Tween& ShakeRotation(GameObject* go, float strength, float duration, int vibrato)
{
    if (M().reducedMotion) return StillTween(go, duration);
    auto origin = std::make_shared<float>();
    Transform* tr = &go->transform();
    return M()
        .Add(
            go, duration,
            [tr, origin, strength, vibrato](float t)
            {
                float fade = 1.f - t;
                // A fading sine with no random numbers, making vibrato full waves. At t = 0.025
                // with vibrato 10 the sine is 1 and fade is 0.975.
                float wobble = std::sin(t * float(std::max(vibrato, 1)) * 2.f * math::kPi);
                tr->SetLocalRotation(*origin + strength * fade * wobble);
            },
            [tr, origin] { *origin = tr->localRotation(); })
        .SetEase(Ease::Linear);
}

// The caller fixes both ends, so no begin closure is needed and a repeated loop runs from the same
// value.
Tween& Value(const Object* target, float from, float to, float duration, std::function<void(float)> setter)
{
    return M().Add(target, duration,
                   [from, to, setter = std::move(setter)](float e) { setter(math::Lerp(from, to, e)); });
}

Tween& Value(const Object* target, Vec2 from, Vec2 to, float duration, std::function<void(Vec2)> setter)
{
    return M().Add(target, duration,
                   [from, to, setter = std::move(setter)](float e) { setter(Vec2::Lerp(from, to, e)); });
}

Tween& Value(const Object* target, Color from, Color to, float duration, std::function<void(Color)> setter)
{
    return M().Add(target, duration,
                   [from, to, setter = std::move(setter)](float e) { setter(Color::Lerp(from, to, e)); });
}

int Kill(const Object* target, bool complete)
{
    return M().Kill(target, complete);
}
bool Kill(TweenId id)
{
    return M().Kill(id);
}
bool IsTweening(const Object* target)
{
    return M().IsTweening(target);
}

} // namespace Tweens

} // namespace engine
