/*
 * Turns marked-up text into placed characters, runs of one style, links and plain text, in a block
 * whose y grows downward from its top-left corner. Setters only raise a version. The getters and
 * hit tests go through `EnsureLayout`, which redoes the whole layout when the version or the
 * current fonts differ from the last pass. That pass pairs the tags, styles each character, breaks
 * lines, places characters and runs, then aligns them. Glyphs, runs and links all count characters
 * by the same index.
 */
#include "engine/gfx/TextLayout.h"

#include "engine/core/ColorParse.h"
#include "engine/core/Engine.h"
#include "engine/core/Utf8.h"
#include "engine/gfx/Fonts.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace engine
{

namespace
{

// Ids must be unique because the renderer keys its cached text images by them. The counter is
// atomic, so layouts created on different threads still get different ids.
std::atomic<uint64_t> g_nextLayoutId{1};

// --- rich-text tags ------------------------------------------------------------

enum class TagKind
{
    Color,
    Bold,
    Underline,
    Size,
    Link,
};

// The colour, size change and target are filled in only for an opening tag of the matching kind.
struct Tag
{
    size_t begin = 0, end = 0; // byte range of "<...>" in the source
    TagKind kind{};
    bool close = false;
    Color color;
    float sizeDelta = 0;
    std::string target;
    int partner = -1;
};

std::optional<Color> ParseColor(std::string_view v)
{
    // The length check keeps a lone quote, which is both first and last character, from being
    // stripped as a pair.
    if (!v.empty() && v.front() == '"' && v.back() == '"' && v.size() >= 2) v = v.substr(1, v.size() - 2);
    // Rich text takes the long hex forms only ("#RRGGBB", "#RRGGBBAA") and names.
    if (!v.empty() && v.front() == '#' && v.size() != 7 && v.size() != 9) return std::nullopt;
    return engine::ParseColor(v);
}

// Reads the tag starting at `lt` (a '<'); nullopt if it is not one we know.
std::optional<Tag> ReadTag(std::string_view s, size_t lt)
{
    size_t gt = s.find('>', lt + 1);
    if (gt == std::string_view::npos) return std::nullopt;
    std::string_view body = s.substr(lt + 1, gt - lt - 1);
    // A second '<' before the '>' means the first was plain text. In "a < b <b>" the first '<' is
    // refused here, and the scan goes on to find the real tag.
    if (body.find('<') != std::string_view::npos) return std::nullopt;
    Tag t;
    t.begin = lt;
    t.end = gt + 1;
    if (!body.empty() && body[0] == '/')
    {
        t.close = true;
        std::string_view name = body.substr(1);
        if (name == "color")
            t.kind = TagKind::Color;
        else if (name == "b")
            t.kind = TagKind::Bold;
        else if (name == "u")
            t.kind = TagKind::Underline;
        else if (name == "size")
            t.kind = TagKind::Size;
        else if (name == "link")
            t.kind = TagKind::Link;
        else
            return std::nullopt;
        return t;
    }
    if (body == "b")
    {
        t.kind = TagKind::Bold;
        return t;
    }
    if (body == "u")
    {
        t.kind = TagKind::Underline;
        return t;
    }
    size_t eq = body.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view name = body.substr(0, eq), value = body.substr(eq + 1);
    if (name == "color")
    {
        auto c = ParseColor(value);
        if (!c) return std::nullopt;
        t.kind = TagKind::Color;
        t.color = *c;
        return t;
    }
    if (name == "size")
    {
        // The size is a change, not a value, so a sign is required: "+4" and "-2" are read, while
        // "20" leaves the tag as text.
        if (value.size() < 2 || (value[0] != '+' && value[0] != '-')) return std::nullopt;
        for (size_t i = 1; i < value.size(); ++i)
            if (!std::isdigit(static_cast<unsigned char>(value[i])) && value[i] != '.') return std::nullopt;
        t.kind = TagKind::Size;
        // `strtof` needs a terminated string, which a view into the source does not give.
        t.sizeDelta = std::strtof(std::string(value).c_str(), nullptr);
        return t;
    }
    if (name == "link")
    {
        // Either kind of quote is accepted if both ends match. Otherwise the target is kept as
        // written.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        t.kind = TagKind::Link;
        t.target = std::string(value);
        return t;
    }
    return std::nullopt;
}

// Every known tag of `s`, paired innermost-first; unpaired ones keep partner -1 and
// will be shown as text.
std::vector<Tag> FindTags(std::string_view s)
{
    std::vector<Tag> tags;
    for (size_t i = 0; i < s.size();)
    {
        if (s[i] == '<')
            if (auto t = ReadTag(s, i))
            {
                i = t->end;
                tags.push_back(std::move(*t));
                continue;
            }
        ++i;
    }
    // A closing tag pairs only with the innermost tag still open. In "<b><u>x</b></u>" the `</b>`
    // meets an open `<u>` and stays unpaired, then `</u>` pairs, and `<b>` is left as text too.
    // Pairs therefore always nest, which the style stack in `EnsureLayout` relies on.
    std::vector<int> open;
    for (int i = 0; i < int(tags.size()); ++i)
    {
        Tag& t = tags[size_t(i)];
        if (!t.close)
        {
            open.push_back(i);
            continue;
        }
        if (!open.empty() && tags[size_t(open.back())].kind == t.kind)
        {
            t.partner = open.back();
            tags[size_t(open.back())].partner = i;
            open.pop_back();
        }
    }
    return tags;
}

struct StyledChar
{
    char32_t cp;
    float size;
    bool bold;
    bool underline;
    Color color;
    int link;
};

// Measures with the given fonts, or with the approximate figures of `Fonts` when there are none,
// so text can be laid out without an engine.
struct Metrics
{
    Fonts* fonts;
    float Advance(char32_t cp, float size, bool bold) const
    {
        if (cp == U'\n') return 0.f;
        return fonts ? fonts->Advance(cp, size, bold) : Fonts::ApproxAdvance(cp, size);
    }
    FontVMetrics V(float size, bool bold) const
    {
        return fonts ? fonts->VMetrics(size, bold) : Fonts::ApproxVMetrics(size);
    }
};

Fonts* CurrentFonts()
{
    Engine* e = Engine::Current();
    return e ? e->GetService<Fonts>() : nullptr;
}

} // namespace

TextLayout::TextLayout() : m_id(g_nextLayoutId++) {}

TextLayout::TextLayout(std::string text, float size, Color color)
    : m_text(std::move(text)), m_size(size), m_color(color), m_id(g_nextLayoutId++)
{
}

// A copy takes a new id, so the two layouts never share cached images. Only the settings are
// copied, and the copy lays itself out when first asked.
TextLayout::TextLayout(const TextLayout& o)
    : m_text(o.m_text), m_size(o.m_size), m_color(o.m_color), m_bold(o.m_bold), m_align(o.m_align),
      m_maxWidth(o.m_maxWidth), m_lineSpacing(o.m_lineSpacing), m_richText(o.m_richText),
      m_id(g_nextLayoutId++)
{
}

// Assignment keeps this layout's own id, so the version must grow for the renderer to drop images
// of the old text.
TextLayout& TextLayout::operator=(const TextLayout& o)
{
    if (this == &o) return *this;
    m_text = o.m_text;
    m_size = o.m_size;
    m_color = o.m_color;
    m_bold = o.m_bold;
    m_align = o.m_align;
    m_maxWidth = o.m_maxWidth;
    m_lineSpacing = o.m_lineSpacing;
    m_richText = o.m_richText;
    Touch();
    return *this;
}

void TextLayout::Touch()
{
    ++m_version;
}

// Setting an equal value changes nothing, so code may call a setter every frame without forcing a
// new layout or new text images.
#define LEXICLAW_TEXT_SETTER(Name, field, Type)                                                              \
    void TextLayout::Name(Type v)                                                                            \
    {                                                                                                        \
        if ((field) == v) return;                                                                            \
        (field) = std::move(v);                                                                              \
        Touch();                                                                                             \
    }
LEXICLAW_TEXT_SETTER(SetText, m_text, std::string)
LEXICLAW_TEXT_SETTER(SetSize, m_size, float)
LEXICLAW_TEXT_SETTER(SetColor, m_color, Color)
LEXICLAW_TEXT_SETTER(SetBold, m_bold, bool)
LEXICLAW_TEXT_SETTER(SetAlign, m_align, TextAlign)
LEXICLAW_TEXT_SETTER(SetMaxWidth, m_maxWidth, float)
LEXICLAW_TEXT_SETTER(SetLineSpacing, m_lineSpacing, float)
LEXICLAW_TEXT_SETTER(SetRichText, m_richText, bool)
#undef LEXICLAW_TEXT_SETTER

const std::vector<TextRun>& TextLayout::runs() const
{
    // The reference returned here and by the getters below is to a member that the next layout
    // pass clears and refills, so fetch it again after a setter.
    EnsureLayout();
    return m_runs;
}
const std::vector<GlyphBox>& TextLayout::glyphs() const
{
    EnsureLayout();
    return m_glyphs;
}
const std::vector<TextLink>& TextLayout::links() const
{
    EnsureLayout();
    return m_links;
}
const std::string& TextLayout::plainText() const
{
    EnsureLayout();
    return m_plain;
}
Vec2 TextLayout::blockSize() const
{
    EnsureLayout();
    return m_blockSize;
}

// Takes a point in block space, as `BlockPoint` returns it, and gives the index of the first
// character whose box contains it, or -1.
int TextLayout::CharAt(Vec2 p) const
{
    EnsureLayout();
    for (size_t i = 0; i < m_glyphs.size(); ++i)
        if (m_glyphs[i].rect.Contains(p)) return int(i);
    return -1;
}

int TextLayout::LinkAt(Vec2 p) const
{
    int c = CharAt(p);
    return c < 0 ? -1 : m_glyphs[size_t(c)].link;
}

// Undoes the placement done when drawing, so pass the same position and pivot. With position (100,
// 50), pivot (0.5, 0.5) and size (40, 20) the corner is (80, 60), and canvas point (90, 55)
// becomes (10, 5).
Vec2 TextLayout::BlockPoint(Vec2 canvasPoint, Vec2 position, Vec2 pivot) const
{
    Vec2 size = blockSize();
    // The block's top-left corner in canvas space (y up).
    Vec2 topLeft{position.x - pivot.x * size.x, position.y + (1.f - pivot.y) * size.y};
    return {canvasPoint.x - topLeft.x, topLeft.y - canvasPoint.y};
}

void TextLayout::EnsureLayout() const
{
    Fonts* fonts = CurrentFonts();
    // The fonts are compared as well as the version, so text measured with approximate widths is
    // laid out again once real fonts are present.
    if (m_laidOutVersion == m_version && m_laidOutWith == fonts) return;
    m_laidOutVersion = m_version;
    m_laidOutWith = fonts;
    m_runs.clear();
    m_glyphs.clear();
    m_links.clear();
    m_plain.clear();
    Metrics metrics{fonts};

    // 1. Visible characters with their style.
    std::vector<StyledChar> chars;
    {
        std::vector<Tag> tags;
        if (m_richText) tags = FindTags(m_text);
        struct Style
        {
            TagKind kind;
            Color color;
            float sizeDelta;
            int link;
        };
        std::vector<Style> stack;
        size_t tagIndex = 0;
        std::string_view s = m_text;
        for (size_t i = 0; i < s.size();)
        {
            // Tags are in source order and do not overlap, so one forward index is enough to match
            // them to the text.
            if (tagIndex < tags.size() && tags[tagIndex].begin == i)
            {
                const Tag& t = tags[tagIndex++];
                if (t.partner >= 0)
                {
                    // The top of the stack is this tag's partner, since pairs nest and unpaired
                    // tags are never pushed.
                    if (t.close)
                        stack.pop_back();
                    else
                    {
                        int link = -1;
                        if (t.kind == TagKind::Link)
                        {
                            link = int(m_links.size());
                            // The link starts at the next character to be added, with a count of 0
                            // that grows as its characters are read.
                            m_links.push_back({t.target, int(chars.size()), 0});
                        }
                        stack.push_back({t.kind, t.color, t.sizeDelta, link});
                    }
                    i = t.end;
                    continue;
                }
                // An unpaired tag falls through and is read as characters.
            }
            // Decoding also moves `i` past the character; nothing else advances the loop here.
            StyledChar c{DecodeUtf8At(s, i), m_size, m_bold, false, m_color, -1};
            // Styles apply from the outermost in, so the inner colour or link wins while size
            // changes add up: base 20 inside +4 and -2 gives 22.
            for (const Style& st : stack)
            {
                switch (st.kind)
                {
                case TagKind::Color:
                    c.color = st.color;
                    break;
                case TagKind::Bold:
                    c.bold = true;
                    break;
                case TagKind::Underline:
                    c.underline = true;
                    break;
                case TagKind::Size:
                    c.size += st.sizeDelta;
                    break;
                case TagKind::Link:
                    c.link = st.link;
                    break;
                }
            }
            // A large negative size change stops at 1, so the font is never asked for a zero or
            // negative size.
            c.size = std::max(c.size, 1.f);
            if (c.link >= 0) ++m_links[size_t(c.link)].charCount;
            chars.push_back(c);
        }
    }
    for (const StyledChar& c : chars)
        AppendUtf8(m_plain, c.cp);

    // 2. Lines: hard breaks at '\n', soft breaks after spaces when too wide.
    std::vector<float> advances(chars.size());
    for (size_t i = 0; i < chars.size(); ++i)
        advances[i] = metrics.Advance(chars[i].cp, chars[i].size, chars[i].bold);
    std::vector<std::pair<size_t, size_t>> lines; // [begin, end) char ranges
    {
        size_t begin = 0;
        float x = 0;
        size_t lastBreak = SIZE_MAX; // index after the last space on this line
        for (size_t i = 0; i < chars.size(); ++i)
        {
            if (chars[i].cp == U'\n')
            {
                lines.push_back({begin, i + 1});
                begin = i + 1;
                x = 0;
                lastBreak = SIZE_MAX;
                continue;
            }
            bool isSpace = chars[i].cp == U' ';
            // A space never causes a wrap itself, and `i > begin` leaves at least one character on
            // a line however narrow the limit. With limit 50 and advances of 10, "hello world"
            // wraps at 'w', giving lines [0, 6) and [6, 11).
            if (m_maxWidth > 0 && !isSpace && x + advances[i] > m_maxWidth && i > begin)
            {
                // With no space on the line, the word itself is split before the character that
                // does not fit.
                size_t cut = lastBreak != SIZE_MAX ? lastBreak : i;
                lines.push_back({begin, cut});
                begin = cut;
                x = 0;
                // Characters after the cut move to the new line, so their widths are counted again
                // before this one is added.
                for (size_t k = begin; k < i; ++k)
                    x += advances[k];
                lastBreak = SIZE_MAX;
            }
            x += advances[i];
            if (isSpace) lastBreak = i + 1;
        }
        // The last line is added even when empty, so empty text, or text ending in a line break,
        // still has a line there.
        lines.push_back({begin, chars.size()});
    }

    // 3. Place characters and group runs.
    m_glyphs.resize(chars.size());
    float y = 0, blockW = 0;
    std::vector<float> lineWidths;
    for (size_t li = 0; li < lines.size(); ++li)
    {
        auto [b, e] = lines[li];
        FontVMetrics base = metrics.V(m_size, m_bold);
        float ascent = base.ascent, lineH = base.lineHeight;
        // A line with characters is measured from those alone, so small text makes a low line.
        // Only an empty line keeps the height of the base font.
        if (e > b) ascent = 0, lineH = 0;
        for (size_t i = b; i < e; ++i)
        {
            FontVMetrics v = metrics.V(chars[i].size, chars[i].bold);
            ascent = std::max(ascent, v.ascent);
            lineH = std::max(lineH, v.lineHeight);
        }
        // Spacing scales the line's height but not its ascent, so the extra room falls below the
        // baseline.
        lineH *= m_lineSpacing;
        float x = 0, width = 0;
        for (size_t i = b; i < e; ++i)
        {
            // Spaces that end a wrapped line and line breaks take no room.
            bool trailing = chars[i].cp == U'\n' || (chars[i].cp == U' ' && i + 1 == e && e < chars.size());
            float adv = trailing ? 0.f : advances[i];
            m_glyphs[i] = {chars[i].cp, {x, y, adv, lineH}, -1, chars[i].link};
            x += adv;
            if (!trailing) width = x;
        }
        lineWidths.push_back(width);
        blockW = std::max(blockW, width);
        // Runs of one style on this line.
        for (size_t i = b; i < e;)
        {
            size_t j = i;
            const StyledChar& s0 = chars[i];
            // The link is compared too, so neighbouring links that look alike remain separate
            // runs.
            while (j < e && chars[j].cp != U'\n' && chars[j].size == s0.size && chars[j].bold == s0.bold &&
                   chars[j].underline == s0.underline && chars[j].color == s0.color &&
                   chars[j].link == s0.link)
                ++j;
            // A line break belongs to no run, so its glyph keeps run -1.
            if (j == i)
            {
                ++i; // a lone '\n'
                continue;
            }
            TextRun run;
            for (size_t k = i; k < j; ++k)
                AppendUtf8(run.utf8, chars[k].cp);
            run.firstChar = int(i);
            run.charCount = int(j - i);
            run.size = s0.size;
            run.bold = s0.bold;
            run.underline = s0.underline;
            run.color = s0.color;
            run.link = s0.link;
            run.line = int(li);
            float rx = m_glyphs[i].rect.x;
            float rw = m_glyphs[j - 1].rect.x + m_glyphs[j - 1].rect.w - rx;
            run.rect = {rx, y, rw, lineH};
            // Every run on the line uses the tallest ascent, so text of mixed sizes shares one
            // baseline.
            run.baseline = y + ascent;
            for (size_t k = i; k < j; ++k)
                m_glyphs[k].run = int(m_runs.size());
            m_runs.push_back(std::move(run));
            i = j;
        }
        y += lineH;
    }
    // With a width limit the block is always that wide, even around shorter text, so alignment and
    // pivot work against the full limit.
    if (m_maxWidth > 0) blockW = m_maxWidth;
    m_blockSize = {blockW, y};

    // 4. Alignment within the block.
    if (m_align != TextAlign::Left)
    {
        float f = m_align == TextAlign::Center ? 0.5f : 1.f;
        for (size_t li = 0; li < lines.size(); ++li)
        {
            // In a block 200 wide, a line of width 120 moves by 40 when centred and by 80 when set
            // right.
            float shift = (blockW - lineWidths[li]) * f;
            for (size_t i = lines[li].first; i < lines[li].second; ++i)
                m_glyphs[i].rect.x += shift;
        }
        // Runs move by the same shift as their glyphs, because the renderer finds slices from the
        // difference between the two.
        for (TextRun& r : m_runs)
            r.rect.x += (blockW - lineWidths[size_t(r.line)]) * f;
    }
}

} // namespace engine
