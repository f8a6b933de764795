/*
 * Shows a signed number that waits, moves, fades out and then destroys its own object. Init sets
 * the value and look, and the first Update starts the whole sequence, so the delay, durations and
 * offset have to be set before that frame. The tweens write back into the damage and the colour's
 * alpha, and Draw copies text, size and colour into the layout on each call, so a changed field
 * shows at the next draw.
 */
#include "game/battle/UISimpleDamageText.h"

#include "game/battle/DamageNumber.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Tween.h"

#include <cstdlib>

namespace lexiclaw
{

void UISimpleDamageText::Init(float newDelay, int newValue, Alignment newAlignment, bool newShowColors)
{
    damage = newValue;
    delay = newDelay;
    gameObject().SetActive(true);
    showColors = newShowColors;
    UpdateText();
    SetAlignment(newAlignment);
    // Takes the colour with its own alpha, whereas UpdateText keeps the alpha the label already
    // has.
    if (showColors) textColor = ValueColor();
}

engine::Color UISimpleDamageText::ValueColor() const
{
    if (damage > 0) return engine::Color::FromHex("#FF3B30");
    if (damage < 0) return engine::Color::FromHex("#34C759");
    return engine::Color::White();
}

void UISimpleDamageText::UpdateText()
{
    SetText(damage >= 0 ? fmt::format("-{}", damage) : fmt::format("+{}", std::abs(damage)));
    // Keeps the current alpha, so a new value arriving during the fade does not make the label
    // opaque again.
    if (showColors) textColor = ValueColor().WithAlpha(textColor.a);
}

void UISimpleDamageText::SetAlignment(Alignment align)
{
    alignment = align;
    switch (align)
    {
    case Alignment::Left:
        anchor = pivot = {0.f, 0.f};
        m_layout.SetAlign(engine::TextAlign::Left);
        break;
    case Alignment::Center:
        anchor = pivot = {0.5f, 0.f};
        m_layout.SetAlign(engine::TextAlign::Center);
        break;
    case Alignment::Right:
        anchor = pivot = {1.f, 0.f};
        m_layout.SetAlign(engine::TextAlign::Right);
        break;
    }
}

void UISimpleDamageText::SetText(const std::string& newText)
{
    text = newText;
}

void UISimpleDamageText::OnUpdateDamageValue(int value)
{
    damage = value;
    UpdateText();
}

void UISimpleDamageText::OnUpdateFadeValue(float alpha)
{
    textColor.a = alpha;
}

void UISimpleDamageText::OnEnable()
{
    // Over the match screen, under its pause panel, end screen and dialogs.
    sortingLayer = engine::kUiLayer;
    sortingOrder = battle::kCombatNumberOrder + 1;
    RegisterDrawable();
}

void UISimpleDamageText::OnDisable()
{
    UnregisterDrawable();
}

void UISimpleDamageText::Update()
{
    // Runs once per label: without the flag each frame would start another set of tweens. The
    // move's end point is fixed here, from the local position at this frame.
    if (!isSetTween)
    {
        isSetTween = true;
        engine::Tweens::MoveLocal(&gameObject(), transform().localPosition() + moveUpOffset, time)
            .SetDelay(delay);
        engine::Tweens::Value(this, float(damage), float(damage), time,
                              [this](float v) { OnUpdateDamageValue(int(v)); })
            .SetDelay(delay);
        engine::Tweens::Value(this, 1.f, 0.f, fadeOutTime, [this](float a) { OnUpdateFadeValue(a); })
            .SetDelay(delay + time);
        // With the defaults (delay 0, time 1, fadeOutTime 1) the move ends at 1 s, the fade runs
        // from 1 s to 2 s, and the object goes at 2 s.
        engine::Destroy(&gameObject(), delay + time + fadeOutTime);
    }
    // The label is drawn at its object's place; y is kept from the top of the screen
    // as the simple label does.
    const engine::Vec2 p = transform().position();
    // Draw negates y again, so the two signs must change together.
    position = {p.x, -p.y};
}

void UISimpleDamageText::Draw(engine::Renderer& renderer)
{
    m_layout.SetText(text);
    m_layout.SetSize(fontSize);
    m_layout.SetColor(textColor);
    renderer.DrawText(m_layout, {position.x, -position.y}, {0.5f, 0.5f});
}

} // namespace lexiclaw
