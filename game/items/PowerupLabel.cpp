/*
 * Draws a letter badge beside the pickup on the same object. Letter and scale are read anew at
 * each draw, so the badge follows lane changes and grows and shrinks with the pickup.
 */
#include "game/items/PowerupLabel.h"

#include "engine/core/GameObject.h"
#include "game/items/PowerupPickup.h"

namespace lexiclaw
{

void PowerupLabel::OnEnable()
{
    sortingLayer = engine::kWorldLayer;
    sortingOrder = 21;
    m_text.SetSize(30.f);
    m_text.SetBold(true);
    m_text.SetColor(engine::Color::FromHex("#3B2314"));
    RegisterDrawable();
}

void PowerupLabel::Draw(engine::Renderer& renderer)
{
    const PowerupPickup* p = gameObject().GetComponent<PowerupPickup>();
    if (!p || p->Letter.empty()) return;
    const engine::Vec2 scale = transform().lossyScale();
    if (scale.x < 0.05f) return; // still growing in, or shrinking away
    // The offset shrinks with the object: at scale 0.5 the default 34, -34 becomes 17, -17.
    const engine::Vec2 at = renderer.WorldToCanvas(transform().position() + offset * scale.x);
    engine::SpriteDraw d;
    d.center = at;
    // The size is in canvas units here, so the camera zoom has to be multiplied in.
    d.size = engine::Vec2{size, size} * scale.x * renderer.cameraZoom;
    renderer.DrawSprite("items/letter_bg", d);
    m_text.SetText(p->Letter);
    renderer.DrawText(m_text, at, {0.5f, 0.5f});
}

} // namespace lexiclaw
