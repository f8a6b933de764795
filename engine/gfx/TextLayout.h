#pragma once
// A label's text laid out into styled runs, with one box per visible character and
// the character ranges of its links. Layout happens lazily, the first time a result
// is read after the text, size, colour or any other input changed, and is kept
// until the next change; the renderer keeps the label's rasterised runs just as long.
//
// Rich text (when `richText` is on) understands this subset:
//   <color=#RRGGBB> or <color=#RRGGBBAA> (and a few names: red, yellow, ...) ... </color>
//   <b> ... </b>      bold
//   <u> ... </u>      underline
//   <size=+N> / <size=-N> ... </size>   N canvas units larger / smaller
//   <link=target> ... </link>           a link; `target` may be quoted
// A tag with no partner, a close tag that does not match the innermost open tag, and
// any unknown tag are shown as plain text, exactly as written.
//
// Coordinates of a laid-out block: canvas units, origin at the block's top-left
// corner, x right and y DOWN (lines run downward). Use `BlockPoint` to turn a canvas
// point into this space for hit tests.
//
// Threading: main thread only.
#include "engine/core/Math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine
{

class Fonts;

enum class TextAlign
{
    Left,
    Center,
    Right,
};

/// A rectangle in block space (origin top-left, y down), canvas units.
struct BlockRect
{
    float x = 0, y = 0, w = 0, h = 0;
    bool Contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
};

/// One visible character (a Unicode code point) of the laid-out text.
struct GlyphBox
{
    char32_t codepoint = 0;
    BlockRect rect; ///< its advance box: pen position .. next pen position, line top .. line bottom
    int run = -1;   ///< index into TextLayout::runs()
    int link = -1;  ///< index into TextLayout::links(), or -1
};

/// A stretch of one line drawn in one style.
struct TextRun
{
    std::string utf8;  ///< the run's characters
    int firstChar = 0; ///< index of its first character in glyphs()
    int charCount = 0;
    float size = 0; ///< font size, canvas units (the font's em height)
    bool bold = false;
    bool underline = false;
    Color color;        ///< its colour (the label colour unless a <color> tag says otherwise)
    BlockRect rect;     ///< its box within the block
    float baseline = 0; ///< y of the baseline in block space
    int line = 0;
    int link = -1;
};

struct TextLink
{
    std::string target; ///< the text between "<link=" and ">", quotes removed
    int firstChar = 0;  ///< visible characters [firstChar, firstChar + charCount)
    int charCount = 0;
};

class TextLayout
{
  public:
    TextLayout();
    explicit TextLayout(std::string text, float size = 48.f, Color color = Color::White());
    TextLayout(const TextLayout& other);
    TextLayout& operator=(const TextLayout& other);

    // Inputs. Setting a value equal to the current one keeps the layout.
    void SetText(std::string text);
    void SetSize(float size); ///< base font size, canvas units
    void SetColor(Color color);
    void SetBold(bool bold);
    void SetAlign(TextAlign align);
    /// Wraps at spaces (a word longer than a line breaks between letters); the block
    /// is then exactly `maxWidth` wide and lines align within it. 0 never wraps.
    void SetMaxWidth(float maxWidth);
    void SetLineSpacing(float factor); ///< 1 = the font's line height
    void SetRichText(bool richText);   ///< off: tags are plain text

    const std::string& text() const { return m_text; }
    float size() const { return m_size; }
    Color color() const { return m_color; }
    bool bold() const { return m_bold; }
    TextAlign align() const { return m_align; }
    float maxWidth() const { return m_maxWidth; }
    float lineSpacing() const { return m_lineSpacing; }
    bool richText() const { return m_richText; }

    // Results (laid out on first read after a change).
    const std::vector<TextRun>& runs() const;
    const std::vector<GlyphBox>& glyphs() const;
    const std::vector<TextLink>& links() const;
    /// The visible text, tags removed, UTF-8.
    const std::string& plainText() const;
    /// Width and height of the laid-out block, canvas units.
    Vec2 blockSize() const;

    /// Index of the link under `blockPoint` (block space), or -1.
    int LinkAt(Vec2 blockPoint) const;
    /// Index of the character under `blockPoint`, or -1.
    int CharAt(Vec2 blockPoint) const;
    /// Converts a canvas point to block space for a label drawn at `position` with
    /// `pivot` (see Renderer::DrawText).
    Vec2 BlockPoint(Vec2 canvasPoint, Vec2 position, Vec2 pivot) const;

    /// Unique for this label object; the renderer's cache key.
    uint64_t id() const { return m_id; }
    /// Grows with every change that alters the layout.
    uint64_t version() const { return m_version; }

    /// Metrics come from the current engine's Fonts service when it has one, else
    /// from a fixed approximation, so headless code still gets sizes and hit boxes.
    /// A layout made with one is redone when the other becomes current.

  private:
    void Touch();
    void EnsureLayout() const;

    std::string m_text;
    float m_size = 48.f;
    Color m_color = Color::White();
    bool m_bold = false;
    TextAlign m_align = TextAlign::Left;
    float m_maxWidth = 0.f;
    float m_lineSpacing = 1.f;
    bool m_richText = true;
    uint64_t m_id;
    uint64_t m_version = 1;

    mutable uint64_t m_laidOutVersion = 0;
    mutable const void* m_laidOutWith = nullptr;
    mutable std::vector<TextRun> m_runs;
    mutable std::vector<GlyphBox> m_glyphs;
    mutable std::vector<TextLink> m_links;
    mutable std::string m_plain;
    mutable Vec2 m_blockSize;
};

/// A colour applied to visible characters [firstChar, firstChar + charCount) when
/// drawing, e.g. a hovered link; later entries win.
struct TextColorOverride
{
    int firstChar = 0;
    int charCount = 0;
    Color color;
};

} // namespace engine
