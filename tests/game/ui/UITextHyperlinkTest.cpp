/*
 * Moves and clicks a pointer over a text with two links, and checks which characters change colour
 * and which addresses get opened. The fixture registers an opener that records addresses instead
 * of launching them, then adds the link component to the text. Pointer positions are worked out
 * from the text's own layout, so the tests hold no fixed glyph positions. The last test needs no
 * text and checks which addresses the opener accepts.
 */
#include "game/ui/UITextHyperlink.h"
#include "engine/ui/UrlOpener.h"
#include "tests/support/UiTestKit.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::ui;
using lexiclaw::UITextHyperlink;

namespace
{
class FakeOpener : public UrlOpener
{
  public:
    std::vector<std::string> opened;

  protected:
    // Open gets here only with an address it accepts. Recording it keeps a test run from starting
    // a browser or mail program, and returning true reports a successful launch.
    bool Launch(const std::string& url) override
    {
        opened.push_back(url);
        return true;
    }
};

struct Fixture
{
    testing_support::HeadlessWorld world;
    FakeOpener* opener = nullptr;
    Text* text = nullptr;
    UITextHyperlink* link = nullptr;

    Fixture()
    {
        auto o = std::make_shared<FakeOpener>();
        // This pointer does not own the opener; it is usable only while the engine holds the
        // service registered on the next line.
        opener = o.get();
        world.engine().SetService<UrlOpener>(o);
        GameObject* canvas = CreateCanvas(world.scene(), "Canvas");
        text = CreateText(canvas->transform(), "Motd", "", 48.f, Color::Black());
        RectOf(text->gameObject()).sizeDelta = {1000, 200};
        text->SetAlign(TextAlign::Left);
        // The tags take up no character indices. The visible text is "Read our news or mail us",
        // so the first link starts at 5 and has 8 characters, and the second starts at 17 and has
        // 7.
        text->SetText("Read <link=https://lexiclaw.example/news>our news</link> or "
                      "<link=mailto:help@lexiclaw.example>mail us</link>");
        link = text->gameObject().AddComponent<UITextHyperlink>();
        world.Step();
    }
    // The canvas point at the middle of visible character `i`.
    Vec2 CharPoint(int i)
    {
        const TextLayout& l = text->layout();
        Rect world = RectOf(text->gameObject()).WorldRect();
        Vec2 pos, pivot;
        text->Placement(world, pos, pivot);
        Vec2 size = l.blockSize();
        const BlockRect& r = l.glyphs()[size_t(i)].rect;
        // Glyph rectangles are measured downwards from the block's top left corner, while canvas y
        // grows upwards, so the glyph's y is subtracted from the block's top. With a pivot of 0.5
        // and a block 40 high, the top is pos.y + 20, and a glyph centre 15 down ends up at pos.y
        // + 5.
        return {pos.x - pivot.x * size.x + r.x + r.w * 0.5f,
                pos.y + (1.f - pivot.y) * size.y - (r.y + r.h * 0.5f)};
    }
    int LinkFirst(int k) { return text->layout().links()[size_t(k)].firstChar; }
    int LinkCount(int k) { return text->layout().links()[size_t(k)].charCount; }
};
} // namespace

TEST(UITextHyperlink, HoverColoursExactlyTheLinksVisibleCharacters)
{
    Fixture f;
    ASSERT_EQ(f.text->layout().links().size(), 2u);
    Color normal = f.text->CharColor(0);
    // Hovers the second character, so the highlight has to spread back to the start of the link as
    // well as forward.
    ui_test::Move(f.world, f.CharPoint(f.LinkFirst(0) + 1));
    EXPECT_TRUE(f.link->isLinkHighlighted());
    EXPECT_EQ(f.link->pCurrentLink, 0);
    int first = f.LinkFirst(0), count = f.LinkCount(0);
    EXPECT_EQ(f.link->pOriginalVertexColors.size(), size_t(count));
    // Goes one character past each end, from 4 to 13 here, to see that the neighbours keep their
    // colour. Both indices exist because text stands on each side of this link.
    for (int i = first - 1; i <= first + count; ++i)
    {
        bool inLink = i >= first && i < first + count;
        bool space = f.text->layout().glyphs()[size_t(i)].codepoint == U' ';
        // The space inside a link keeps the normal colour, although it has an entry among the
        // saved colours like the letters around it.
        EXPECT_EQ(f.text->CharColor(i), (inLink && !space) ? f.link->hoverColor : normal)
            << "character " << i;
    }
}

TEST(UITextHyperlink, MovingStraightToAnotherLinkRestoresTheFirst)
{
    Fixture f;
    Color normal = f.text->CharColor(0);
    ui_test::Move(f.world, f.CharPoint(f.LinkFirst(0)));
    // Jumps between the links without touching plain text, so this one move has to put back the
    // first link's colours and colour the second.
    ui_test::Move(f.world, f.CharPoint(f.LinkFirst(1)));
    EXPECT_EQ(f.link->pCurrentLink, 1);
    for (int i = 0; i < f.LinkCount(0); ++i)
        EXPECT_EQ(f.text->CharColor(f.LinkFirst(0) + i), normal);
    EXPECT_EQ(f.text->CharColor(f.LinkFirst(1)), f.link->hoverColor);
    ui_test::Move(f.world, {0, -800}); // off the text: everything back
    EXPECT_FALSE(f.link->isLinkHighlighted());
    EXPECT_TRUE(f.link->pOriginalVertexColors.empty());
    EXPECT_EQ(f.text->CharColor(f.LinkFirst(1)), normal);
}

TEST(UITextHyperlink, ClicksOpenOnlyLinksAndHoverColourCanBeOff)
{
    Fixture f;
    // With colouring off the links must still open, so a click may not depend on a highlight being
    // drawn.
    f.link->doesColorChangeOnHover = false;
    Color normal = f.text->CharColor(f.LinkFirst(1));
    ui_test::Move(f.world, f.CharPoint(f.LinkFirst(1)));
    EXPECT_EQ(f.text->CharColor(f.LinkFirst(1)), normal);
    // The clicks go to the second link, to plain text and to the first link. The record therefore
    // holds two addresses in that order, and the middle click adds nothing.
    ui_test::Click(f.world, f.CharPoint(f.LinkFirst(1)));
    ui_test::Click(f.world, f.CharPoint(1)); // "Read": plain text
    ui_test::Click(f.world, f.CharPoint(f.LinkFirst(0) + 2));
    EXPECT_EQ(f.opener->opened,
              (std::vector<std::string>{"mailto:help@lexiclaw.example", "https://lexiclaw.example/news"}));
}

TEST(UITextHyperlink, ReplacedTextDropsTheOldHighlight)
{
    Fixture f;
    ui_test::Move(f.world, f.CharPoint(f.LinkFirst(0)));
    // Replaces the text while its first link is highlighted. The new text is longer than the old
    // link's range, characters 5 to 12, so a hover colour left on those indices would show in the
    // loop below.
    f.text->SetText("<link=https://a.example>x</link> plain words that are long enough");
    ui_test::Move(f.world, {0, -800});
    EXPECT_FALSE(f.link->isLinkHighlighted());
    for (int i = 0; i < f.text->charCount(); ++i)
        EXPECT_EQ(f.text->CharColor(i), Color::Black());
}

TEST(UrlOpener, OpensOnlyWebAndMailAddresses)
{
    struct Case
    {
        const char* url;
        bool allowed;
    };
    // The scheme is matched without regard to case, and something must follow it. Other schemes,
    // plain paths and options are refused, as is an address with a space or a line break in it.
    const Case cases[] = {
        {"https://lexiclaw.example/support", true},
        {"HTTP://lexiclaw.example", true},
        {"mailto:help@lexiclaw.example?subject=Hi", true},
        {"https://", false},
        {"mailto:", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"/usr/bin/xterm", false},
        {"https://a.example/ x", false},
        {"https://a.example/\nx", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlOpener::IsAllowed(c.url), c.allowed) << c.url;
    FakeOpener fake;
    // Open applies the same rule before Launch, so the refused address returns false and does not
    // appear in the record.
    EXPECT_FALSE(fake.Open("file:///etc/passwd"));
    EXPECT_TRUE(fake.Open("https://lexiclaw.example"));
    EXPECT_EQ(fake.opened, (std::vector<std::string>{"https://lexiclaw.example"}));
}
