/*
 * Shrinks a label's font step by step to bring its text within the height of its rectangle. Fit
 * does the search and remembers the text and box it worked on; LateUpdate compares against those
 * and calls Fit again on a difference. FitToBox attaches the component and runs the first fit.
 */
#include "game/story/FitText.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <algorithm>

namespace lexiclaw::story
{

namespace
{
constexpr float kStep = 2.f;
constexpr float kSmallest = 12.f;
} // namespace

bool FitText::Fit()
{
    auto* text = gameObject().GetComponent<engine::ui::Text>();
    if (!text) return false;
    const engine::Rect box = engine::ui::RectOf(gameObject()).WorldRect();
    // Remembered even when the fit fails, so LateUpdate does not repeat the search every frame.
    m_fittedText = text->text();
    m_fittedWidth = box.w;
    m_fittedHeight = box.h;
    float size = preferredSize;
    text->SetFontSize(size);
    // From 45 the sizes run 43, 41 and so on to 13, then 12, where the search stops even if the
    // block is still too high.
    while (size > kSmallest && text->layout().blockSize().y > box.h)
    {
        size = std::max(kSmallest, size - kStep);
        text->SetFontSize(size);
    }
    const bool readable = size >= readableSize && text->layout().blockSize().y <= box.h;
    if (!readable && box.w > 1.f)
        engine::Log::Warn("[FitText.Fit] '{}' needs size {} to fit its {}x{} box", m_fittedText, size, box.w,
                          box.h);
    return readable;
}

void FitText::LateUpdate()
{
    auto* text = gameObject().GetComponent<engine::ui::Text>();
    if (!text) return;
    const engine::Rect box = engine::ui::RectOf(gameObject()).WorldRect();
    if (text->text() != m_fittedText || box.w != m_fittedWidth || box.h != m_fittedHeight) Fit();
}

FitText& FitToBox(engine::ui::Text& text, float readableSize)
{
    auto* fit = text.gameObject().GetComponent<FitText>();
    if (!fit)
    {
        fit = text.gameObject().AddComponent<FitText>();
        // Taken only when the component is new: later the font size may already be a shrunken one.
        fit->preferredSize = text.fontSize();
    }
    fit->readableSize = readableSize;
    fit->Fit();
    return *fit;
}

} // namespace lexiclaw::story
