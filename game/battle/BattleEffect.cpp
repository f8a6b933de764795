/*
 * Shows a sprite that changes size over its age, and either fades out once or pulses for as long
 * as it lives. Age alone drives the size, opacity and frame; removing the object is a separate
 * timer set in Spawn.
 */
#include "game/battle/BattleEffect.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

#include <cmath>

namespace lexiclaw
{

void BattleEffect::OnEnable()
{
    sortingLayer = engine::kWorldLayer;
    sortingOrder = 40;
    RegisterDrawable();
}

void BattleEffect::OnDisable()
{
    UnregisterDrawable();
}

void BattleEffect::Draw(engine::Renderer& renderer)
{
    // Guards both the division by duration and the modulo by the frame count below.
    if (frames.empty() || duration <= 0.f) return;
    float t = m_age / duration;
    if (loop)
        t = t - std::floor(t);
    else if (t >= 1.f)
        return;
    const engine::Vec2 scale = transform().lossyScale();
    engine::SpriteDraw d;
    d.center = renderer.WorldToCanvas(transform().position());
    // A loop swings around the middle size: t = 0.25 gives endSize, t = 0.75 startSize.
    d.size =
        engine::Vec2::Scale(
            engine::Vec2::Lerp(startSize, endSize, loop ? 0.5f + 0.5f * std::sin(t * 6.2832f) : t), scale) *
        renderer.cameraZoom;
    d.rotationDeg = transform().rotation();
    float alpha = tint.a;
    // With fadeFrom 0.35, t = 0.675 leaves half the alpha. Here t is below 1, so a fadeFrom of 1
    // never divides by zero.
    if (!loop && t > fadeFrom) alpha *= 1.f - (t - fadeFrom) / (1.f - fadeFrom);
    d.tint = tint.WithAlpha(alpha);
    const size_t frame = size_t(m_age * framesPerSecond) % frames.size();
    renderer.DrawSprite(frames[frame], d);
}

BattleEffect* BattleEffect::Spawn(engine::Scene& scene, const std::string& sprite, engine::Vec2 position,
                                  float scale, float lifetime)
{
    engine::GameObject* go = scene.CreateObject("effect");
    go->transform().SetPosition(position);
    go->transform().SetLocalScale({scale, scale});
    auto* fx = go->AddComponent<BattleEffect>();
    fx->frames = {sprite};
    engine::Destroy(go, lifetime);
    return fx;
}

} // namespace lexiclaw
