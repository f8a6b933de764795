/*
 * Draws a label through a TextLayout whose colour and width limit are refreshed from the component
 * before layout queries and drawing. Colours set per character sit in optional slots; a change
 * marks them dirty, and the next draw packs them into runs for the renderer. Drawing and link hit
 * tests both get the block's anchor point from Placement.
 */
#include "engine/ui/Text.h"

#include "engine/core/GameObject.h"

namespace engine::ui
{

void Text::SetText(std::string text)
{
    if (text == m_layout.text()) return;
    m_layout.SetText(std::move(text));
    // The colours are tied to character indices, which mean nothing in a new text.
    if (!m_charColors.empty())
    {
        m_charColors.clear();
        m_overridesDirty = true;
        ++m_colorVersion;
    }
}

void Text::SyncLayout(const Rect& world)
{
    // The layout keeps the label's own colour at full alpha; fading goes through the
    // draw tint, so an alpha animation does not lay the text out again each frame.
    m_layout.SetColor(color.WithAlpha(1.f));
    // The floor of 1 keeps a wrapping label in a zero-width rectangle from passing 0, the value
    // used here for no wrapping.
    m_layout.SetMaxWidth(wrap ? std::max(world.w, 1.f) : 0.f);
}

const TextLayout& Text::layout()
{
    SyncLayout(rectTransform().WorldRect());
    return m_layout;
}

int Text::charCount()
{
    return int(layout().glyphs().size());
}

Color Text::CharColor(int i)
{
    const auto& glyphs = layout().glyphs();
    if (i < 0 || size_t(i) >= glyphs.size()) return Color::Clear();
    // A colour set for the character wins over its run's colour; the label's colour is the last
    // resort.
    if (size_t(i) < m_charColors.size() && m_charColors[size_t(i)]) return *m_charColors[size_t(i)];
    int run = glyphs[size_t(i)].run;
    const auto& runs = m_layout.runs();
    return run >= 0 && size_t(run) < runs.size() ? runs[size_t(run)].color : m_layout.color();
}

void Text::SetCharColor(int i, Color c)
{
    if (i < 0 || i >= charCount()) return;
    if (m_charColors.size() <= size_t(i)) m_charColors.resize(size_t(i) + 1);
    m_charColors[size_t(i)] = c;
    m_overridesDirty = true;
    ++m_colorVersion;
}

void Text::ClearCharColors()
{
    m_charColors.clear();
    m_overridesDirty = true;
    ++m_colorVersion;
}

void Text::Placement(const Rect& world, Vec2& position, Vec2& pivot) const
{
    float px = m_layout.align() == TextAlign::Left ? 0.f : m_layout.align() == TextAlign::Center ? 0.5f : 1.f;
    float py = verticalAlign == VerticalAlign::Top      ? 1.f
               : verticalAlign == VerticalAlign::Middle ? 0.5f
                                                        : 0.f;
    // The same fractions pick the point in the rectangle and in the block: centre and top give
    // pivot (0.5, 1), which in a 200 by 50 rectangle at (0, 0) is the point (100, 50).
    pivot = {px, py};
    position = {world.x + px * world.w, world.y + py * world.h};
}

int Text::LinkAtCanvasPoint(Vec2 p)
{
    Rect world = rectTransform().WorldRect();
    if (!world.Contains(p)) return -1;
    SyncLayout(world);
    Vec2 pos, pivot;
    Placement(world, pos, pivot);
    return m_layout.LinkAt(m_layout.BlockPoint(p, pos, pivot));
}

const TextLayout& Text::ScaledLayout(float k)
{
    m_scaled.SetText(m_layout.text());
    m_scaled.SetSize(m_layout.size() * k);
    m_scaled.SetColor(m_layout.color());
    m_scaled.SetBold(m_layout.bold());
    m_scaled.SetAlign(m_layout.align());
    m_scaled.SetMaxWidth(m_layout.maxWidth());
    m_scaled.SetLineSpacing(m_layout.lineSpacing());
    m_scaled.SetRichText(m_layout.richText());
    return m_scaled;
}

void Text::DrawGraphic(Renderer& r, const Rect& world, float alpha)
{
    float a = color.a * alpha;
    if (a <= 0.f || m_layout.text().empty()) return;
    SyncLayout(world);
    if (m_overridesDirty)
    {
        m_overrides.clear();
        for (size_t i = 0; i < m_charColors.size(); ++i)
        {
            if (!m_charColors[i]) continue;
            Color c = *m_charColors[i];
            if (!m_overrides.empty())
            {
                TextColorOverride& last = m_overrides.back();
                // Neighbours of equal colour join: red on characters 3, 4 and 5 becomes one entry
                // starting at 3 with a count of 3.
                if (last.firstChar + last.charCount == int(i) && last.color == c)
                {
                    ++last.charCount;
                    continue;
                }
            }
            m_overrides.push_back({int(i), 1, c});
        }
        m_overridesDirty = false;
    }
    Vec2 pos, pivot;
    Placement(world, pos, pivot);
    Vec2 scale = rectTransform().Space().scale;
    float k = std::min(std::abs(scale.x), std::abs(scale.y));
    if (k <= 0.01f) return;
    // Scales within 0.005 of 1 use the plain layout; a scale of 1.2 draws 30-unit text from a copy
    // laid out at 36.
    const TextLayout& drawn = std::abs(k - 1.f) > 0.005f ? ScaledLayout(k) : m_layout;
    r.DrawText(drawn, pos, pivot, Color{1, 1, 1, a}, m_overrides);
}

} // namespace engine::ui
