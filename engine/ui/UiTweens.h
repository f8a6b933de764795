#pragma once
// Tweens of UI elements through the engine's tweens: alpha, colour, position and
// scale. Each targets the component (or object) it changes, so it stops when that
// goes, and Tweens::Kill(component) stops it.
#include "engine/core/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine::ui::UiTweens
{

/// A canvas group's alpha from its current value (or `from`) to `to`.
Tween& Fade(CanvasGroup* group, float to, float duration);
Tween& Fade(CanvasGroup* group, float from, float to, float duration);
/// A graphic's colour alpha.
Tween& Fade(Graphic* graphic, float to, float duration);
Tween& ColorTo(Graphic* graphic, Color to, float duration);
/// The anchored position of a UI element.
Tween& MoveAnchored(RectTransform* rect, Vec2 to, float duration);
/// The scale of a UI element (its object's scale).
Tween& Scale(RectTransform* rect, Vec2 to, float duration);

} // namespace engine::ui::UiTweens
