/*
 * Finds the link of a Text under the pointer, recolours it while hovered and opens its target on a
 * click. LateUpdate passes the pointer position to HoverAt, which saves the old colours before
 * painting. RestoreColors puts them back when the pointer leaves the link or the component is
 * disabled. pCurrentLink ties these steps together, with -1 for no link.
 */
#include "game/ui/UITextHyperlink.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/Input.h"
#include "engine/ui/UrlOpener.h"

namespace lexiclaw
{

using namespace engine;
using namespace engine::ui;

namespace
{
bool IsInvisible(char32_t cp)
{
    return cp == U' ' || cp == U'\t' || cp == U'\n' || cp == 0x00A0;
}
} // namespace

void UITextHyperlink::Awake()
{
    pText = Ref<Text>(gameObject().GetComponent<Text>());
    pCanvas = Ref<Canvas>(gameObject().GetComponentInParent<Canvas>());
    // The text must catch the press for a click to reach this component.
    if (Text* t = pText.Get()) t->raycastTarget = true;
}

int UITextHyperlink::FindLinkUnder(Vec2 p)
{
    Text* t = pText.Get();
    return t ? t->LinkAtCanvasPoint(p) : -1;
}

void UITextHyperlink::RestoreColors()
{
    Text* t = pText.Get();
    // A text replaced since the link was coloured has new characters: nothing to give back.
    if (t && t->text() == m_highlightedText && pCurrentLink >= 0)
    {
        const auto& links = t->layout().links();
        if (size_t(pCurrentLink) < links.size())
        {
            const TextLink& link = links[size_t(pCurrentLink)];
            const auto& glyphs = t->layout().glyphs();
            // The saved count also bounds the loop: if colouring was off, nothing was saved and no
            // character is touched.
            for (int i = 0; i < link.charCount && size_t(i) < pOriginalVertexColors.size(); ++i)
            {
                int ch = link.firstChar + i;
                if (ch < 0 || size_t(ch) >= glyphs.size() || IsInvisible(glyphs[size_t(ch)].codepoint))
                    continue;
                t->SetCharColor(ch, pOriginalVertexColors[size_t(i)][0]);
            }
        }
    }
    // Dropped even when nothing could be restored, so old colours can't land on a different text.
    pOriginalVertexColors.clear();
    pCurrentLink = -1;
}

void UITextHyperlink::HoverAt(Vec2 p)
{
    int k = FindLinkUnder(p);
    // The old link is restored before the new one is saved, because both use the same store.
    if (pCurrentLink != -1 && k != pCurrentLink) RestoreColors();
    if (k == -1 || k == pCurrentLink) return;
    // Recorded even when colouring is off, so isLinkHighlighted still reports the link.
    pCurrentLink = k;
    Text* t = pText.Get();
    if (!doesColorChangeOnHover || !t) return;
    const TextLink& link = t->layout().links()[size_t(k)];
    const auto& glyphs = t->layout().glyphs();
    std::vector<std::array<Color, 4>> saved;
    for (int i = 0; i < link.charCount; ++i)
    {
        int ch = link.firstChar + i;
        Color c = t->CharColor(ch);
        // Invisible characters get an entry too, which keeps entry i matched to character
        // firstChar + i.
        saved.push_back({c, c, c, c});
        if (size_t(ch) < glyphs.size() && !IsInvisible(glyphs[size_t(ch)].codepoint))
            t->SetCharColor(ch, hoverColor);
    }
    pOriginalVertexColors = std::move(saved);
    m_highlightedText = t->text();
}

void UITextHyperlink::LateUpdate()
{
    Engine* e = Engine::Current();
    if (!e) return;
    Input& in = Input::Of(*e);
    if (!in.pointerPresent()) return;
    HoverAt(in.pointerPosition());
}

void UITextHyperlink::OnDisable()
{
    if (pCurrentLink != -1) RestoreColors();
}

bool UITextHyperlink::ClickAt(Vec2 p)
{
    int k = FindLinkUnder(p);
    Text* t = pText.Get();
    if (k < 0 || !t) return false;
    const auto& links = t->layout().links();
    if (size_t(k) >= links.size()) return false;
    Engine* e = Engine::Current();
    return e && UrlOpener::Of(*e).Open(links[size_t(k)].target);
}

void UITextHyperlink::OnPointerClick(PointerEventData& e)
{
    ClickAt(e.position);
}

} // namespace lexiclaw
