#pragma once
// A text label: rich text (see engine/gfx/TextLayout.h) laid out in the element's
// rectangle. Characters can be recoloured one by one (a hovered link); those
// colours are the label's "vertex colours" and last until changed or the text is set.
// A scaled element draws its text at the scaled size (the smaller of the two axes);
// hit tests use the unscaled layout.
#include "engine/gfx/TextLayout.h"
#include "engine/ui/Graphic.h"

#include <optional>
#include <vector>

namespace engine::ui
{

enum class VerticalAlign
{
    Top,
    Middle,
    Bottom,
};

class Text : public Graphic
{
  public:
    Text() { raycastTarget = false; }

    void SetText(std::string text);
    const std::string& text() const { return m_layout.text(); }
    void SetFontSize(float size) { m_layout.SetSize(size); }
    float fontSize() const { return m_layout.size(); }
    void SetBold(bool bold) { m_layout.SetBold(bold); }
    void SetAlign(TextAlign align) { m_layout.SetAlign(align); }
    TextAlign align() const { return m_layout.align(); }
    VerticalAlign verticalAlign = VerticalAlign::Middle;
    /// Wraps lines at the rectangle's width.
    bool wrap = true;
    void SetRichText(bool rich) { m_layout.SetRichText(rich); }

    /// The layout as drawn (its width limit follows the rectangle).
    const TextLayout& layout();

    /// Colour of visible character `i` as drawn (before canvas-group fading).
    Color CharColor(int i);
    void SetCharColor(int i, Color c);
    /// Back to the run colours everywhere.
    void ClearCharColors();
    /// Number of visible characters.
    int charCount();

    /// Index of the link under a canvas point, or -1 (outside the rectangle too).
    int LinkAtCanvasPoint(Vec2 canvasPoint);
    /// Where the block is placed and by which of its points (see Renderer::DrawText).
    void Placement(const Rect& worldRect, Vec2& position, Vec2& pivot) const;

    void DrawGraphic(Renderer& renderer, const Rect& worldRect, float alpha) override;

    /// Bumped whenever the drawn colours change (tests and caches read it).
    uint64_t colorVersion() const { return m_colorVersion; }

  private:
    void SyncLayout(const Rect& worldRect);
    const TextLayout& ScaledLayout(float k);
    TextLayout m_layout;
    TextLayout m_scaled; // drawn while the element is scaled (a pop or punch tween)
    std::vector<std::optional<Color>> m_charColors;
    std::vector<TextColorOverride> m_overrides;
    bool m_overridesDirty = false;
    uint64_t m_colorVersion = 0;
};

} // namespace engine::ui
