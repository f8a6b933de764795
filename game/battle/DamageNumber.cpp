#include "game/battle/DamageNumber.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Tween.h"

namespace lexiclaw
{

void DamageNumber::Start()
{
    text.SetText(fmt::format("-{}", damage));
    text.SetSize(54.f);
    text.SetBold(true);
    text.SetColor(engine::Color::FromHex("#FF3B30"));
    engine::Tweens::Value(this, engine::Vec2{0.f, 0.f}, engine::Vec2{1.f, 1.f}, 0.25f,
                          [this](engine::Vec2 v) { scale = v; })
        .SetEase(engine::Ease::InQuad);
    engine::Tweens::Value(this, 0.f, bIsEnemy ? -60.f : 60.f, 0.5f, [this](float v) { offsetY = v; })
        .SetEase(engine::Ease::OutQuad);
    engine::Tweens::Value(this, 1.f, 0.f, 3.f, [this](float v) { alpha = v; });
    engine::Destroy(&gameObject(), 4.f);
}

void DamageNumber::OnEnable()
{
    // Over the match screen, under its pause panel, end screen and dialogs.
    sortingLayer = engine::kUiLayer;
    sortingOrder = battle::kCombatNumberOrder;
    RegisterDrawable();
}

void DamageNumber::OnDisable()
{
    UnregisterDrawable();
}

void DamageNumber::Draw(engine::Renderer& renderer)
{
    if (scale.x <= 0.01f || alpha <= 0.f) return;
    text.SetSize(54.f * scale.y);
    // Drawn over the board through the camera, which the match screen moves and zooms.
    const engine::Vec2 p = renderer.WorldToCanvas(transform().position()) + engine::Vec2{0.f, offsetY};
    // A dark shadow keeps the number readable over a red roof or a red bar.
    renderer.DrawText(text, p + engine::Vec2{3.f, -3.f}, {0.5f, 0.5f},
                      engine::Color::Black().WithAlpha(alpha * 0.7f));
    renderer.DrawText(text, p, {0.5f, 0.5f}, engine::Color::White().WithAlpha(alpha));
}

} // namespace lexiclaw
