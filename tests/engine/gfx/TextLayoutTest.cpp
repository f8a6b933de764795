// Rich-text parsing, link ranges, wrapping and the layout cache.
#include "engine/gfx/TextLayout.h"
#include "engine/core/Utf8.h"
#include "engine/gfx/Fonts.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

using namespace engine;
using testing_support::HeadlessWorld;

namespace
{

// Each run's style in order: b = bold, u = underline, s = size above base, c = colour not white.
std::string Styles(const TextLayout& l)
{
    // Runs are joined with '|', and each is written as its text, a colon and then its marks in
    // this fixed order, so "<b>bold</b> rest" becomes "bold:b| rest:". A run without marks still
    // ends in its colon.
    std::string s;
    for (const TextRun& r : l.runs())
    {
        if (!s.empty()) s += '|';
        s += r.utf8 + ":";
        if (r.bold) s += 'b';
        if (r.underline) s += 'u';
        // Size is judged against the layout's own base, not a fixed number: at base 40, <size=+25>
        // gives 's' and <size=-15> gives '-'.
        if (r.size > l.size()) s += 's';
        if (r.size < l.size()) s += '-';
        if (!(r.color == l.color())) s += 'c';
        // A negative link index means the run is outside any link.
        if (r.link >= 0) s += 'l';
    }
    return s;
}

} // namespace

// Each row gives the markup, the text left once the accepted tags are taken out, and the expected
// result of Styles. Comparing both shows that a rejected tag stays in the text and also changes no
// style.
TEST(TextLayout, RichTextTagsStyleTheirCharactersAndBadTagsStayPlain)
{
    HeadlessWorld world;
    struct Case
    {
        const char* text;
        const char* plain;
        const char* styles;
    };
    // A newline stays in the plain text but belongs to no run, so the Score row expects
    // "Score:u|7:s". In the row with "<<b>", the first '<' starts no tag and is kept as a plain
    // run of its own before the bold x.
    const Case cases[] = {
        {"plain words", "plain words", "plain words:"},
        {"<b>bold</b> rest", "bold rest", "bold:b| rest:"},
        {"<u>Score</u>\n<size=+25>7</size>", "Score\n7", "Score:u|7:s"},
        {"<size=-15>small</size>", "small", "small:-"},
        {"<color=#C5293E>red</color>", "red", "red:c"},
        {"<color=#C5293E80>half</color>", "half", "half:c"},
        {"<color=yellow>Can store</color> ", "Can store ", "Can store:c| :"},
        {"<link=a>go</link>", "go", "go:l"},
        // Unbalanced: the tag is shown as written.
        {"<b>never closed", "<b>never closed", "<b>never closed:"},
        {"closed only</b>", "closed only</b>", "closed only</b>:"},
        // Unknown or malformed tags are plain text.
        {"<i>x</i>", "<i>x</i>", "<i>x</i>:"},
        {"<size=12>x</size>", "<size=12>x</size>", "<size=12>x</size>:"},
        {"<color=#GG0000>x</color>", "<color=#GG0000>x</color>", "<color=#GG0000>x</color>:"},
        {"<color=#FFF>x</color>", "<color=#FFF>x</color>", "<color=#FFF>x</color>:"},
        // Crossed tags: the inner pair that matches is kept, the rest shown.
        {"<b><u>x</b></u>", "<b>x</b>", "<b>:|x</b>:u"},
        {"a < b > c", "a < b > c", "a < b > c:"},
        {"<<b>x</b>", "<x", "<:|x:b"},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        TextLayout l(c.text, 40.f);
        EXPECT_EQ(l.plainText(), c.plain) << c.text;
        EXPECT_EQ(Styles(l), c.styles) << c.text;
        // The newline has a glyph box too: "Score\n7" is 7 characters long and must give 7 boxes.
        // This one-to-one match is what lets other tests use character positions as glyph indices.
        EXPECT_EQ(l.glyphs().size(), std::string(c.plain).size()) << c.text; // all ASCII
    }
}

TEST(TextLayout, RichTextOffShowsTagsAsText)
{
    HeadlessWorld world;
    TextLayout l("<b>x</b>", 40.f);
    // Rich text is on from construction, so turning it off must make the later getters return a
    // fresh reading of the same source string.
    l.SetRichText(false);
    EXPECT_EQ(l.plainText(), "<b>x</b>");
    EXPECT_FALSE(l.runs().front().bold);
}

TEST(TextLayout, LinkRangesAndHitTestsCoverExactlyTheLinkCharacters)
{
    HeadlessWorld world;
    // With the Fonts service in place the boxes are measured with a real font instead of the
    // approximate metrics used without it.
    Fonts::Of(world.engine());
    TextLayout l("Read <link=\"https://example.org/a?b=1\">the rules</link> or <link=faq><b>FAQ</b></link>.",
                 48.f);
    // Positions count characters of the plain text, "Read the rules or FAQ.": "the rules" covers 5
    // to 13 and "FAQ" covers 18 to 20. The targets are written once with quotes and once without,
    // and the quotes are not part of the target. The assertion stops the test before the indexing
    // below if a link is absent.
    ASSERT_EQ(l.links().size(), 2u);
    EXPECT_EQ(l.links()[0].target, "https://example.org/a?b=1");
    EXPECT_EQ(l.links()[0].firstChar, 5);
    EXPECT_EQ(l.links()[0].charCount, 9);
    EXPECT_EQ(l.links()[1].target, "faq");
    EXPECT_EQ(l.links()[1].firstChar, 18);
    EXPECT_EQ(l.links()[1].charCount, 3);
    for (int i = 0; i < int(l.glyphs().size()); ++i)
    {
        const GlyphBox& g = l.glyphs()[size_t(i)];
        Vec2 mid{g.rect.x + g.rect.w * 0.5f, g.rect.y + g.rect.h * 0.5f};
        int expected = (i >= 5 && i < 14) ? 0 : (i >= 18 && i < 21) ? 1 : -1;
        EXPECT_EQ(g.link, expected) << i;
        // A box without width has no inside for its midpoint to fall in, so only its link index is
        // checked.
        if (g.rect.w > 0)
        {
            EXPECT_EQ(l.LinkAt(mid), expected) << i;
        }
    }
    // One point lies left of the block and the other below its last line; neither may snap to the
    // nearest link.
    EXPECT_EQ(l.LinkAt({-5, 5}), -1);
    EXPECT_EQ(l.LinkAt({5, l.blockSize().y + 5}), -1);

    // A canvas point over the first link, with the label drawn centred at (100, 200).
    const GlyphBox& t = l.glyphs()[6];
    // Canvas y grows upwards while block y grows downwards, hence the minus signs on the glyph's
    // y. With a centred pivot, the block's left edge is at 100 - width / 2 and its top at 200 +
    // height / 2. Glyph 6 is the 'h' of "the", and the point lies 2 units inside its left edge at
    // half its height.
    Vec2 size = l.blockSize();
    Vec2 canvas{100 - size.x / 2 + t.rect.x + 2, 200 + size.y / 2 - t.rect.y - t.rect.h / 2};
    EXPECT_EQ(l.LinkAt(l.BlockPoint(canvas, {100, 200}, {0.5f, 0.5f})), 0);
}

TEST(TextLayout, WrapsAtSpacesWithinTheWidthAndBreaksOverlongWordsBetweenLetters)
{
    HeadlessWorld world;
    Fonts::Of(world.engine());
    TextLayout l("the quick brown cat jumps over the lazy dog", 40.f);
    float oneLine = l.blockSize().x;
    // The unwrapped width is measured first because the limit is derived from it. Two lines of
    // 0.45 cover only 0.9 of that width, so at least three lines are expected.
    l.SetMaxWidth(oneLine * 0.45f);
    int lines = 0;
    for (const TextRun& r : l.runs())
        lines = std::max(lines, r.line + 1);
    EXPECT_GE(lines, 3);
    // Once a maximum width is set, the block reports that width even where its longest line is
    // shorter.
    EXPECT_EQ(l.blockSize().x, oneLine * 0.45f);
    for (const GlyphBox& g : l.glyphs())
        EXPECT_LE(g.rect.x + g.rect.w, oneLine * 0.45f + 0.01f) << char(g.codepoint);
    // Every word is on one line.
    const auto& gl = l.glyphs();
    // Two neighbouring characters that are both not spaces belong to one word, so their boxes must
    // share the same y.
    for (size_t i = 1; i < gl.size(); ++i)
        if (gl[i].codepoint != U' ' && gl[i - 1].codepoint != U' ')
        {
            EXPECT_EQ(gl[i].rect.y, gl[i - 1].rect.y) << i;
        }

    TextLayout narrow("unbreakable", 40.f);
    narrow.SetMaxWidth(60.f);
    EXPECT_EQ(narrow.plainText(), "unbreakable");
    // Line numbers start at 0, so a value above 1 means that the word was spread over three lines
    // or more. The plain text above must stay free of inserted breaks.
    EXPECT_GT(narrow.runs().back().line, 1);
    for (const GlyphBox& g : narrow.glyphs())
        EXPECT_LE(g.rect.x + g.rect.w, 60.01f);
}

TEST(TextLayout, AlignmentLineBreaksAndEmptyLines)
{
    HeadlessWorld world;
    Fonts::Of(world.engine());
    TextLayout l("wide line here\nab\n\nz", 40.f);
    l.SetAlign(TextAlign::Center);
    const auto& g = l.glyphs();
    // No maximum width is set, so the widest line, the first one, decides the block's width.
    float width = l.blockSize().x;
    // "ab" is centred: equal room on both sides.
    const GlyphBox& a = g[15];
    // The first line fills indices 0 to 13 and its newline is 14, which puts 'a' at 15 and 'b' at
    // 16.
    const GlyphBox& b = g[16];
    EXPECT_EQ(a.codepoint, U'a');
    EXPECT_NEAR(a.rect.x, width - (b.rect.x + b.rect.w), 0.5f);
    // Four lines, the empty one included, one line height apart.
    EXPECT_NEAR(g.back().rect.y, 3 * g.front().rect.h, 0.5f);
    l.SetAlign(TextAlign::Right);
    // The boxes are asked for again because the change of alignment moves them.
    EXPECT_NEAR(l.glyphs()[16].rect.x + l.glyphs()[16].rect.w, width, 0.5f);
}

TEST(TextLayout, LaysOutOnceUntilAnInputChanges)
{
    HeadlessWorld world;
    TextLayout l("score", 40.f, Color::White());
    uint64_t v = l.version();
    l.SetText("score");
    l.SetSize(40.f);
    l.SetColor(Color::White());
    // Setting a value equal to the current one must not count as a change, so callers may set the
    // same text, size and colour repeatedly without causing a new layout.
    EXPECT_EQ(l.version(), v);
    l.SetText("score!");
    EXPECT_GT(l.version(), v);
    v = l.version();
    l.SetColor(Color::Black());
    EXPECT_GT(l.version(), v);
    TextLayout copy = l;
    EXPECT_NE(copy.id(), l.id()); // a copy is its own label in the renderer's cache
    EXPECT_EQ(copy.plainText(), "score!");
}

TEST(TextLayout, HeadlessLayoutWithoutFontsStillGivesSizes)
{
    HeadlessWorld world; // no Fonts service: approximate metrics
    TextLayout l("<b>abc</b>", 40.f);
    EXPECT_GT(l.blockSize().x, 0.f);
    EXPECT_GT(l.blockSize().y, 0.f);
    EXPECT_EQ(l.glyphs().size(), 3u);
    float approx = l.blockSize().x;
    // No setter is called on the label between the two measurements, so the layout has to notice
    // by itself that fonts have become available.
    Fonts::Of(world.engine());
    EXPECT_NE(l.blockSize().x, approx); // redone with the real font
}

TEST(TextLayout, MalformedUtf8ReadsAsReplacementCharacters)
{
    HeadlessWorld world;
    // 0xC3 opens a two-byte character but 'b' follows instead of its second byte, and 0xFF never
    // occurs in UTF-8. Each bad byte becomes one replacement and the letters survive, which makes
    // four glyphs. The literal is split because 'b' is a hex digit and would otherwise be read as
    // part of the escape.
    TextLayout l(std::string("a\xC3") + "b\xFF", 40.f);
    ASSERT_EQ(l.glyphs().size(), 4u);
    EXPECT_EQ(l.glyphs()[1].codepoint, U'\uFFFD');
    EXPECT_EQ(l.glyphs()[3].codepoint, U'\uFFFD');
    TextLayout ok("é€", 40.f);
    EXPECT_EQ(ok.glyphs().size(), 2u);
    EXPECT_EQ(ok.plainText(), "é€");
}

TEST(TextLayout, BrokenUtf8ReadsAsTheTextFieldReadsIt)
{
    HeadlessWorld world;
    // An overlong form, a surrogate and a value past U+10FFFF, between good letters.
    const std::string text = "a\xC0\xAF"
                             "b\xED\xA0\x80"
                             "c\xF4\x90\x80\x80"
                             "d";
    TextLayout l(text, 40.f);
    EXPECT_EQ(l.plainText(), EncodeUtf8(DecodeUtf8(text)));
    // Each bad byte is replaced separately: 4 letters plus 2, 3 and 4 replacements make 13
    // characters. Decoding the plain text again keeps that count, since the replacements are
    // themselves valid UTF-8.
    EXPECT_EQ(DecodeUtf8(l.plainText()).size(), 4u + 2u + 3u + 4u);
}
