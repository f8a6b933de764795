/*
 * Animates alpha, colour, position and scale by adding tweens to the current engine's
 * TweenManager. Each function hands Add a callback that writes the interpolated value, and most
 * add a second one that re-reads the starting value. Components are held through Ref and looked up
 * on every call, so a callback does nothing once its component is gone. The fades drop to zero
 * duration under reducedMotion.
 */
#include "engine/ui/UiTweens.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine::ui::UiTweens
{

namespace
{
TweenManager& Manager()
{
    // Current() is dereferenced unchecked, so tweens may be started only while an engine is
    // current.
    return Engine::Current()->tweens();
}
} // namespace

Tween& Fade(CanvasGroup* group, float from, float to, float duration)
{
    if (Manager().reducedMotion) duration = 0.f;
    Ref<CanvasGroup> ref(group);
    // Applied at once, so the group already shows `from` before the tween's first step.
    if (group) group->alpha = from;
    return Manager().Add(group, duration,
                         [ref, from, to](float t)
                         {
                             if (CanvasGroup* g = ref.Get()) g->alpha = math::Lerp(from, to, t);
                         });
}

Tween& Fade(CanvasGroup* group, float to, float duration)
{
    if (Manager().reducedMotion) duration = 0.f;
    Ref<CanvasGroup> ref(group);
    // Shared because each lambda captures its own copy: a plain float refreshed by the second
    // callback would never reach the first. If that callback reads 0.4 and `to` is 1, t = 0.5
    // gives 0.7.
    auto from = std::make_shared<float>(group ? group->alpha : 0.f);
    return Manager().Add(
        group, duration,
        [ref, from, to](float t)
        {
            if (CanvasGroup* g = ref.Get()) g->alpha = math::Lerp(*from, to, t);
        },
        [ref, from]
        {
            if (CanvasGroup* g = ref.Get()) *from = g->alpha;
        });
}

Tween& Fade(Graphic* graphic, float to, float duration)
{
    if (Manager().reducedMotion) duration = 0.f;
    Ref<Graphic> ref(graphic);
    auto from = std::make_shared<float>(graphic ? graphic->color.a : 0.f);
    return Manager().Add(
        graphic, duration,
        [ref, from, to](float t)
        {
            // Writes alpha only, leaving red, green and blue to whoever else changes them.
            if (Graphic* g = ref.Get()) g->color.a = math::Lerp(*from, to, t);
        },
        [ref, from]
        {
            if (Graphic* g = ref.Get()) *from = g->color.a;
        });
}

Tween& ColorTo(Graphic* graphic, Color to, float duration)
{
    Ref<Graphic> ref(graphic);
    auto from = std::make_shared<Color>(graphic ? graphic->color : Color{});
    return Manager().Add(
        graphic, duration,
        [ref, from, to](float t)
        {
            // Replaces the whole colour, so a Fade running on the same graphic competes for alpha.
            if (Graphic* g = ref.Get()) g->color = Color::Lerp(*from, to, t);
        },
        [ref, from]
        {
            if (Graphic* g = ref.Get()) *from = g->color;
        });
}

Tween& MoveAnchored(RectTransform* rect, Vec2 to, float duration)
{
    Ref<RectTransform> ref(rect);
    auto from = std::make_shared<Vec2>(rect ? rect->anchoredPosition : Vec2{});
    return Manager().Add(
        rect, duration,
        [ref, from, to](float t)
        {
            if (RectTransform* r = ref.Get()) r->anchoredPosition = Vec2::Lerp(*from, to, t);
        },
        [ref, from]
        {
            if (RectTransform* r = ref.Get()) *from = r->anchoredPosition;
        });
}

Tween& Scale(RectTransform* rect, Vec2 to, float duration)
{
    Ref<RectTransform> ref(rect);
    auto from = std::make_shared<Vec2>(rect ? rect->transform().localScale() : Vec2{1, 1});
    return Manager().Add(
        rect, duration,
        [ref, from, to](float t)
        {
            if (RectTransform* r = ref.Get()) r->transform().SetLocalScale(Vec2::Lerp(*from, to, t));
        },
        [ref, from]
        {
            if (RectTransform* r = ref.Get()) *from = r->transform().localScale();
        });
}

} // namespace engine::ui::UiTweens
