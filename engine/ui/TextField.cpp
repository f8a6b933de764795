/*
 * Edits a line of text held as UTF-32, so the caret and the limit count code points, with UTF-8
 * used at the edges. Focus is requested from the EventSystem; OnFocus and OnBlur start and end the
 * edit, and keys and text are ignored outside it. Each typed change runs Refresh for the label and
 * placeholder, then raises onValueChanged, while LateUpdate blinks and places the caret.
 */
#include "engine/ui/TextField.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Utf8.h"
#include "engine/gfx/Input.h"
#include "engine/ui/EventSystem.h"

#include <cmath>

namespace engine::ui
{

std::string TextField::text() const
{
    return EncodeUtf8(m_text);
}

void TextField::SetText(const std::string& utf8)
{
    m_text = DecodeUtf8(utf8);
    // Cut before the caret is set, so the caret cannot land past the end.
    if (characterLimit > 0 && int(m_text.size()) > characterLimit) m_text.resize(size_t(characterLimit));
    m_caret = int(m_text.size());
    Refresh();
}

void TextField::Start()
{
    Refresh();
}

void TextField::Refresh()
{
    if (Text* t = textComponent.Get())
    {
        // What the player types is shown as typed: no markup.
        t->SetRichText(false);
        t->SetText(EncodeUtf8(m_text));
    }
    if (Text* p = placeholder.Get()) p->gameObject().SetActive(m_text.empty() && !m_focused);
}

void TextField::Focus()
{
    if (!IsInteractable()) return;
    if (Engine* e = Engine::Current()) EventSystem::Of(*e).SetFocus(&gameObject());
}

void TextField::EndEdit()
{
    if (!m_focused) return;
    if (Engine* e = Engine::Current())
        if (auto* es = e->GetService<EventSystem>(); es && es->focused() == &gameObject())
        {
            es->SetFocus(nullptr); // comes back through OnBlur
            return;
        }
    OnBlur();
}

void TextField::OnPointerClick(PointerEventData&)
{
    Focus();
}

void TextField::OnFocus()
{
    if (!IsInteractable())
    {
        if (Engine* e = Engine::Current()) EventSystem::Of(*e).SetFocus(nullptr);
        return;
    }
    m_focused = true;
    m_blink = 0.f;
    m_caret = int(m_text.size());
    Refresh();
}

void TextField::OnBlur()
{
    if (!m_focused) return;
    // Cleared before the event, so a second OnBlur, or a listener that calls EndEdit, returns at
    // once and onEndEdit fires once per edit.
    m_focused = false;
    Refresh();
    std::string t = text();
    onEndEdit.Invoke(t);
}

void TextField::OnDisable()
{
    Selectable::OnDisable();
    EndEdit();
}

void TextField::OnTextInput(const std::string& utf8)
{
    if (!m_focused || !IsInteractable()) return;
    bool changed = false;
    for (char32_t c : DecodeUtf8(utf8))
    {
        if (c < 0x20 || c == 0x7F) continue; // control characters never go in
        // Checked for each character: with a limit of 5 and four present, an input of xyz inserts
        // x and drops the rest.
        if (characterLimit > 0 && int(m_text.size()) >= characterLimit) break;
        if (validator)
        {
            // The validator sees the text and caret just before this insertion, including earlier
            // characters of the same input.
            c = validator(m_text, m_caret, c);
            if (c == 0) continue;
        }
        m_text.insert(m_text.begin() + m_caret, c);
        ++m_caret;
        changed = true;
    }
    if (!changed) return;
    m_blink = 0.f;
    Refresh();
    std::string t = text();
    onValueChanged.Invoke(t);
}

void TextField::OnKey(int key)
{
    if (!m_focused) return;
    bool changed = false;
    switch (Key(key))
    {
    case Key::Backspace:
        if (m_caret > 0)
        {
            // With the caret at 2 in abc this removes b and the caret goes to 1; Delete would
            // remove c and leave the caret at 2.
            m_text.erase(size_t(m_caret - 1), 1);
            --m_caret;
            changed = true;
        }
        break;
    case Key::Delete:
        if (m_caret < int(m_text.size()))
        {
            m_text.erase(size_t(m_caret), 1);
            changed = true;
        }
        break;
    case Key::Left:
        m_caret = std::max(0, m_caret - 1);
        break;
    case Key::Right:
        m_caret = std::min(int(m_text.size()), m_caret + 1);
        break;
    case Key::Home:
        m_caret = 0;
        break;
    case Key::End:
        m_caret = int(m_text.size());
        break;
    case Key::Enter:
        EndEdit();
        return;
    default:
        return;
    }
    m_blink = 0.f;
    if (changed)
    {
        Refresh();
        std::string t = text();
        onValueChanged.Invoke(t);
    }
}

void TextField::LateUpdate()
{
    Selectable::LateUpdate();
    Image* c = caret.Get();
    Text* t = textComponent.Get();
    if (!c) return;
    m_blink += Time::unscaledDeltaTime();
    // The caret shows for the first 0.55 of each second, in unscaled time so that slowing the game
    // does not slow the blink. Typing resets m_blink to 0, which makes the caret visible at once.
    bool show = m_focused && std::fmod(m_blink, 1.f) < 0.55f;
    c->gameObject().SetActive(show);
    if (!show || !t) return;
    // The caret sits at the left edge of the character after it (or after the last).
    const TextLayout& layout = t->layout();
    const auto& glyphs = layout.glyphs();
    float bx = 0.f;
    if (m_caret < int(glyphs.size()))
        bx = glyphs[size_t(m_caret)].rect.x;
    else if (!glyphs.empty())
        bx = glyphs.back().rect.x + glyphs.back().rect.w;
    Rect world = t->rectTransform().WorldRect();
    Vec2 pos, pivot;
    t->Placement(world, pos, pivot);
    Vec2 block = layout.blockSize();
    // The block's left edge comes first, then the offset inside it: 500 - 0.5 * 200 + 80 puts the
    // caret at 480.
    float canvasX = pos.x - pivot.x * block.x + bx;
    RectTransform& crt = RectOf(c->gameObject());
    UiSpace parentSpace = crt.parentRect() ? crt.parentRect()->Space() : UiSpace{};
    Rect parentLocal = crt.parentRect() ? crt.parentRect()->rect() : kCanvasRect;
    float localX = parentSpace.ToLocal({canvasX, 0}).x;
    crt.anchorMin = {0.f, 0.5f};
    crt.anchorMax = {0.f, 0.5f};
    // The anchor is the parent's left edge, so the offset counts from there: local x -120 in a
    // rectangle starting at -300 gives 180.
    crt.anchoredPosition = {localX - parentLocal.x, 0.f};
}

} // namespace engine::ui
