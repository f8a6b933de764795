#pragma once
// The base of the interactive widgets: a look per state (normal, hovered, pressed,
// disabled) applied to a target image, and the interactable flag (a CanvasGroup
// above that is not interactable also disables it).
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Text.h"

#include <optional>
#include <string>

namespace engine::ui
{

struct SelectableLook
{
    std::string sprite;          ///< empty: the normal sprite
    Color tint = Color::White(); ///< multiplies the image's own colour
};

class Selectable : public Component,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler
{
  public:
    enum class State
    {
        Normal,
        Hovered,
        Pressed,
        Disabled,
    };

    bool interactable = true;
    /// The image that shows the state; this object's Image when not set.
    Ref<Image> targetGraphic;
    SelectableLook normal;
    SelectableLook hovered{"", Color{0.94f, 0.94f, 0.94f, 1.f}};
    SelectableLook pressed{"", Color{0.80f, 0.80f, 0.80f, 1.f}};
    SelectableLook disabled{"", Color{0.62f, 0.62f, 0.62f, 0.75f}};
    /// Scale while pressed, a small squash that makes a press felt.
    float pressedScale = 0.96f;

    bool IsInteractable() const;
    State state() const;
    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }

    void Awake() override;
    void OnDisable() override;
    void LateUpdate() override;

    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;

    /// Applies the look of the current state now (normally done late each frame).
    void ApplyLook();
    /// The image colour the state tints multiply (taken from the image at first use).
    void SetBaseColor(Color c);

  protected:
    /// Called after a look was applied, for widgets with more to restyle.
    virtual void OnLookApplied(State /*state*/) {}
    bool m_hovered = false;
    bool m_pressed = false;

  private:
    State m_applied = State::Normal;
    bool m_everApplied = false;
    Vec2 m_baseScale{1, 1};
    Color m_baseColor = Color::White();
};

/// A push button: `onClick` fires on a click while interactable.
class Button : public Selectable, public IPointerClickHandler
{
  public:
    Event<> onClick;
    /// The label, when the button has one.
    Ref<Text> label;
    /// The label's colour while disabled (its own colour otherwise).
    Color disabledLabelColor{0.23f, 0.14f, 0.08f, 0.85f};

    void OnPointerClick(PointerEventData& e) override;
    /// As if clicked (keyboard, tests); does nothing when not interactable.
    void Press();

  protected:
    void OnLookApplied(State state) override;

  private:
    std::optional<Color> m_labelColor;
};

/// An on/off switch; `checkmark` is shown while on, and the target image shows
/// `onSprite` or `offSprite` when they are given.
class Toggle : public Selectable, public IPointerClickHandler
{
  public:
    Event<bool> onValueChanged;
    Ref<GameObject> checkmark;
    std::string onSprite;
    std::string offSprite;

    bool isOn() const { return m_isOn; }
    void SetIsOn(bool on, bool notify = true);

    void Start() override;
    void OnPointerClick(PointerEventData& e) override;

  private:
    bool m_isOn = false;
};

} // namespace engine::ui
