#pragma once
// Tweens: move, scale, rotate, punch, shake and value tweens with ease curves and
// completion callbacks. Every tween has a target object; it stops quietly when the
// target is destroyed and can be killed by target. Runs after Update each frame.
//
//   Tweens::Move(go, {0, 300}, 0.4f).SetEase(Ease::OutBack).OnComplete([]{ ... });
//
// The returned reference is for configuring the tween right away; keep its Id()
// (not the reference) to kill it later.
#include "engine/core/Ease.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine
{

class GameObject;
using TweenId = uint64_t;

class Tween
{
  public:
    Tween& SetEase(Ease e)
    {
        m_ease = e;
        return *this;
    }
    Tween& SetDelay(float seconds)
    {
        m_delay = seconds;
        return *this;
    }
    /// Counts real time, running while the time scale is 0.
    Tween& SetUnscaled(bool value = true)
    {
        m_unscaled = value;
        return *this;
    }
    /// -1 loops for ever; with `yoyo` each other loop runs backwards.
    Tween& SetLoops(int loops, bool yoyo = false)
    {
        m_loops = loops;
        m_yoyo = yoyo;
        return *this;
    }
    Tween& OnComplete(std::function<void()> fn)
    {
        m_onComplete = std::move(fn);
        return *this;
    }
    Tween& OnUpdate(std::function<void(float)> fn)
    {
        m_onUpdate = std::move(fn);
        return *this;
    }
    TweenId Id() const { return m_id; }
    float duration() const { return m_duration; }

  private:
    friend class TweenManager;
    TweenId m_id = 0;
    std::shared_ptr<ObjectLife> m_target;
    uint64_t m_targetId = 0;
    float m_duration = 0;
    float m_delay = 0;
    float m_elapsed = 0;
    Ease m_ease = Ease::OutQuad;
    bool m_unscaled = false;
    int m_loops = 1;
    bool m_yoyo = false;
    int m_loopIndex = 0;
    bool m_killed = false;
    bool m_started = false;
    std::function<void()> m_begin;         // reads start values when the delay ends
    std::function<void(float)> m_apply;    // gets the eased fraction
    std::function<void(float)> m_onUpdate; // gets the eased fraction, after apply
    std::function<void()> m_onComplete;
};

class TweenManager
{
  public:
    /// A tween that hands `apply` the eased fraction each frame, 0 to 1.
    Tween& Add(const Object* target, float duration, std::function<void(float)> apply,
               std::function<void()> begin = {});
    void Update(float scaledDt, float unscaledDt);
    /// Stops every tween of `target`; with `complete` their end values and callbacks run.
    int Kill(const Object* target, bool complete = false);
    bool Kill(TweenId id);
    bool IsTweening(const Object* target) const;
    size_t Count() const { return m_tweens.size(); }
    void Clear() { m_tweens.clear(); }

    /// The player asked for less motion: punches and shakes keep their timing and
    /// callbacks but leave their object still, and UI fades end at once.
    bool reducedMotion = false;

  private:
    std::vector<std::unique_ptr<Tween>> m_tweens;
    TweenId m_next = 0;
};

/// The usual tweens of a game object's transform, on the current engine.
namespace Tweens
{
Tween& Move(GameObject* go, Vec2 worldTo, float duration);
Tween& MoveLocal(GameObject* go, Vec2 localTo, float duration);
Tween& Scale(GameObject* go, Vec2 to, float duration);
Tween& Rotate(GameObject* go, float toDegrees, float duration);
/// Springs away by `punch` and back, `vibrato` swings, ending where it began.
Tween& PunchPosition(GameObject* go, Vec2 punch, float duration, int vibrato = 10, float elasticity = 1.f);
Tween& PunchScale(GameObject* go, Vec2 punch, float duration, int vibrato = 10, float elasticity = 1.f);
Tween& PunchRotation(GameObject* go, float punchDegrees, float duration, int vibrato = 10);
/// Random jolts of up to `strength` that die down, ending where it began.
Tween& ShakePosition(GameObject* go, Vec2 strength, float duration, int vibrato = 10);
Tween& ShakeRotation(GameObject* go, float strengthDegrees, float duration, int vibrato = 10);
/// A plain number from `from` to `to`, handed to `setter` each frame.
Tween& Value(const Object* target, float from, float to, float duration, std::function<void(float)> setter);
Tween& Value(const Object* target, Vec2 from, Vec2 to, float duration, std::function<void(Vec2)> setter);
Tween& Value(const Object* target, Color from, Color to, float duration, std::function<void(Color)> setter);
int Kill(const Object* target, bool complete = false);
bool Kill(TweenId id);
bool IsTweening(const Object* target);
} // namespace Tweens

} // namespace engine
