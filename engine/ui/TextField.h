#pragma once
// A one-line text entry: a click gives it the keyboard; typed characters go in at
// the caret, each first passed through `validator`, which may change it or refuse
// it (return 0). Backspace and Delete remove, arrows/Home/End move the caret.
// Enter, a click elsewhere or losing focus ends the edit and raises `onEndEdit`
// with the text.
#include "engine/ui/Selectable.h"

#include <functional>
#include <string>

namespace engine::ui
{

class TextField : public Selectable, public IPointerClickHandler, public ITextInputHandler
{
  public:
    /// (text so far, caret index in characters, typed character) -> the character to
    /// insert, or 0 to refuse it.
    using Validator = std::function<char32_t(const std::u32string& text, int caret, char32_t c)>;

    Ref<Text> textComponent;
    Ref<Text> placeholder;
    Ref<Image> caret;
    Validator validator;
    /// In characters; 0 for no limit.
    int characterLimit = 0;

    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    /// The text, UTF-8.
    std::string text() const;
    /// Replaces the text (no validation, no events), caret at the end.
    void SetText(const std::string& utf8);
    int caretIndex() const { return m_caret; }
    bool isFocused() const { return m_focused; }

    /// Gives or takes the keyboard.
    void Focus();
    void EndEdit();

    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnPointerClick(PointerEventData& e) override;
    void OnTextInput(const std::string& utf8) override;
    void OnKey(int key) override;
    void OnFocus() override;
    void OnBlur() override;

  private:
    void Refresh();
    std::u32string m_text;
    int m_caret = 0;
    bool m_focused = false;
    float m_blink = 0.f;
};

} // namespace engine::ui
