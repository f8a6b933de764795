/*
 * Turns the interactable flag, the canvas group and the pointer flags into one of four states, and
 * that state into a sprite, tint and scale. The pointer handlers only set flags; LateUpdate
 * compares the state with the last applied one and calls ApplyLook when they differ, so several
 * changes in a frame cost one restyle. Button and Toggle add clicks on top and check
 * IsInteractable again at the click.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine::ui
{

bool Selectable::IsInteractable() const
{
    return interactable && GroupInteractable(gameObject());
}

Selectable::State Selectable::state() const
{
    // The order decides which state wins: a widget that is both held and hovered shows Pressed,
    // and one that stops being interactable shows Disabled even while held.
    if (!IsInteractable()) return State::Disabled;
    if (m_pressed) return State::Pressed;
    if (m_hovered) return State::Hovered;
    return State::Normal;
}

void Selectable::Awake()
{
    if (!targetGraphic) targetGraphic = Ref<Image>(gameObject().GetComponent<Image>());
}

void Selectable::OnDisable()
{
    // Cleared before the look is applied, so a widget disabled while held leaves Pressed here and
    // gets its scale back.
    m_hovered = m_pressed = false;
    ApplyLook();
}

void Selectable::LateUpdate()
{
    if (!m_everApplied || state() != m_applied) ApplyLook();
}

void Selectable::ApplyLook()
{
    if (!targetGraphic) targetGraphic = Ref<Image>(gameObject().GetComponent<Image>());
    State s = state();
    const SelectableLook& look = s == State::Disabled  ? disabled
                                 : s == State::Pressed ? pressed
                                 : s == State::Hovered ? hovered
                                                       : normal;
    if (Image* img = targetGraphic.Get())
    {
        // The image's own sprite is the normal look unless one is given.
        if (!m_everApplied)
        {
            if (normal.sprite.empty()) normal.sprite = img->sprite;
            // Captured once, before the first tint is written. Tints start from this colour each
            // time: a red of 0.5 hovered at 0.94 shows 0.47 and returns to 0.5, with no build-up.
            m_baseColor = img->color;
            m_everApplied = true;
        }
        img->color = Color{m_baseColor.r * look.tint.r, m_baseColor.g * look.tint.g,
                           m_baseColor.b * look.tint.b, m_baseColor.a * look.tint.a};
        img->sprite = look.sprite.empty() ? normal.sprite : look.sprite;
    }
    // Only the press touches the scale, so scale tweens on buttons keep working.
    if (s == State::Pressed && m_applied != State::Pressed)
    {
        // Read on entering Pressed, so release restores the scale the object had at the press.
        m_baseScale = transform().localScale();
        transform().SetLocalScale(m_baseScale * pressedScale);
    }
    else if (s != State::Pressed && m_applied == State::Pressed)
        transform().SetLocalScale(m_baseScale);
    m_applied = s;
    m_everApplied = true;
    OnLookApplied(s);
}

void Selectable::SetBaseColor(Color c)
{
    if (!targetGraphic) targetGraphic = Ref<Image>(gameObject().GetComponent<Image>());
    // The image is set first because a first ApplyLook reads its base colour from the image.
    if (Image* img = targetGraphic.Get()) img->color = c;
    m_baseColor = c;
    ApplyLook();
}

void Selectable::OnPointerEnter(PointerEventData&)
{
    m_hovered = true;
}
void Selectable::OnPointerExit(PointerEventData&)
{
    m_hovered = false;
}
void Selectable::OnPointerDown(PointerEventData&)
{
    if (IsInteractable()) m_pressed = true;
}
void Selectable::OnPointerUp(PointerEventData&)
{
    m_pressed = false;
}

void Button::OnPointerClick(PointerEventData&)
{
    Press();
}

void Button::OnLookApplied(State state)
{
    Text* t = label.Get();
    if (!t) return;
    // Remembered before the disabled colour can overwrite it.
    if (!m_labelColor) m_labelColor = t->color;
    t->color = state == State::Disabled ? disabledLabelColor : *m_labelColor;
}

void Button::Press()
{
    if (IsInteractable()) onClick.Invoke();
}

void Toggle::Start()
{
    SetIsOn(m_isOn, false);
}

void Toggle::SetIsOn(bool on, bool notify)
{
    bool changed = on != m_isOn;
    m_isOn = on;
    if (GameObject* c = checkmark.Get()) c->SetActive(on);
    const std::string& sprite = on ? onSprite : offSprite;
    if (!sprite.empty())
    {
        normal.sprite = sprite;
        ApplyLook();
    }
    if (changed && notify) onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(PointerEventData&)
{
    if (IsInteractable()) SetIsOn(!m_isOn);
}

} // namespace engine::ui
