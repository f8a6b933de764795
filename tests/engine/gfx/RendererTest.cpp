// The offscreen renderer: what lands on which pixels, the sprite cache, missing art,
// fills, clipping, draw order, letterboxing and the PNG.
#include "engine/gfx/Renderer.h"
#include "engine/core/FileUtil.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/Fonts.h"
#include "engine/gfx/RendererImpl.h"
#include "engine/gfx/SpriteRenderer.h"
#include "tests/support/HeadlessWorld.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

using namespace engine;
using testing_support::HeadlessWorld;
using testing_support::TempDir;

namespace
{

// Compares red, green and blue and ignores alpha. The default tolerance of 0.04 is about 10 steps
// out of 255 in each channel.
bool Near(Color a, const char* hex, float tol = 0.04f)
{
    Color b = Color::FromHex(hex);
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

// Formats a colour for failure messages. It rounds instead of truncating, so 0.5 becomes 127.5,
// then 128, and prints as 80.
std::string Hex(Color c)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", int(std::lround(c.r * 255)), int(std::lround(c.g * 255)),
                  int(std::lround(c.b * 255)));
    return buf;
}

// A drawable that runs a lambda, so a test states its frame in place.
class Sketch : public Drawable
{
  public:
    explicit Sketch(std::function<void(Renderer&)> fn) : m_fn(std::move(fn)) {}
    void Draw(Renderer& r) override { m_fn(r); }

  private:
    std::function<void(Renderer&)> m_fn;
};

// A headless world with an offscreen renderer attached as a service, so that stepping the world
// draws a frame whose pixels can be read back.
struct OffscreenWorld
{
    HeadlessWorld world;
    std::shared_ptr<Renderer> renderer;

    explicit OffscreenWorld(int w = 1080, int h = 1920)
    {
        renderer = Renderer::CreateOffscreen(w, h);
        world.engine().SetService(renderer);
        renderer->Attach(world.engine());
        // Many tests below look for this colour to show that nothing was drawn at a point.
        renderer->background = Color::FromHex("#102030");
    }
    // Draws one frame holding what fn draws. The sketch lives for this single step, so the next
    // frame does not repeat it, and fn may capture the caller's locals by reference.
    void Frame(const std::function<void(Renderer&)>& fn)
    {
        Sketch s(fn);
        s.RegisterDrawable(&world.engine());
        world.Step();
    }
};

} // namespace

TEST(Renderer, ScreenshotOfAKnownSceneHasItsSpritesWhereTheyBelong)
{
    OffscreenWorld w;
    ASSERT_TRUE(w.renderer);
    // Two tiles as scene objects; the higher sorting order overlaps the other.
    GameObject* a = w.world.Create("tile a");
    // Tile a covers x -300 to -100 and tile b x -200 to 0, so they overlap from -200 to -100. The
    // reads below use x -250 for a alone, -60 for b alone and -150 for both.
    a->transform().SetPosition({-200, 300});
    a->AddComponent<SpriteRenderer>("ui/tile", Vec2{200, 200});
    GameObject* b = w.world.Create("tile b");
    b->transform().SetPosition({-100, 300});
    auto* sb = b->AddComponent<SpriteRenderer>("ui/tile", Vec2{200, 200});
    // Multiplied with the cream face #FFF4DE, green gives 244 * 182 / 255 = 174 (AE) and blue 222
    // * 232 / 255 = 202 (CA), within tolerance of the #5BAEC8 expected below.
    sb->color = Color::FromHex("#5BB6E8"); // tinted blue over cream
    sb->sortingOrder = 5;
    GameObject* c = w.world.Create("button");
    c->transform().SetPosition({250, -400});
    c->AddComponent<SpriteRenderer>("ui/button-normal", Vec2{400, 160});
    w.world.Step(3);

    Renderer& r = *w.renderer;
    EXPECT_TRUE(Near(r.ReadPixel({-250, 300}), "#FFF4DE")) << Hex(r.ReadPixel({-250, 300})); // tile a's face
    // The tint multiplies the art: cream face x sky blue.
    EXPECT_TRUE(Near(r.ReadPixel({-60, 300}), "#5BAEC8")) << Hex(r.ReadPixel({-60, 300}));
    EXPECT_TRUE(Near(r.ReadPixel({-150, 300}), "#5BAEC8")) << "b is drawn over a";
    EXPECT_TRUE(Near(r.ReadPixel({250, -380}), "#FF8A3D")) << Hex(r.ReadPixel({250, -380}));
    // The tile's left edge is at x -300, so this point is nine units inside it, on the thin
    // outline, and gets a wider tolerance.
    EXPECT_TRUE(Near(r.ReadPixel({-291, 300}), "#3B2314", 0.1f)) << "outline at the tile's left edge";
    EXPECT_TRUE(Near(r.ReadPixel({0, -900}), "#102030")); // background elsewhere
    EXPECT_TRUE(Near(r.ReadPixel({250, 0}), "#102030"));

    // Swapping orders puts a on top.
    sb->sortingOrder = -1;
    // ReadPixel sees the last frame drawn, so the new order shows only after another step.
    w.world.Step();
    EXPECT_TRUE(Near(r.ReadPixel({-150, 300}), "#FFF4DE"));

    // The PNG holds the same frame.
    TempDir dir;
    // Nothing here creates the "shots" directory, so SavePng has to.
    auto file = dir.path() / "shots" / "known.png";
    ASSERT_TRUE(r.SavePng(file));
    SDL_Surface* png = IMG_Load(file.string().c_str());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->w, 1080);
    EXPECT_EQ(png->h, 1920);
    // The loaded file may have another pixel layout. After this conversion a pixel is one 32-bit
    // value with known channel positions.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_ARGB8888, 0);
    // Canvas y points up and pixel y points down. At one pixel per unit with the centre at (540,
    // 960), this point is pixel (790, 1340).
    Vec2 px = r.CanvasToPixel({250, -380});
    // The pitch is in bytes, so it is divided by four to step through an array of 32-bit pixels.
    Uint32 v = static_cast<Uint32*>(argb->pixels)[int(px.y) * argb->pitch / 4 + int(px.x)];
    // Compared exactly, without the tolerance used above. The mask drops the alpha byte.
    EXPECT_EQ(v & 0xFFFFFF, 0xFF8A3Du);
    SDL_FreeSurface(argb);
    SDL_FreeSurface(png);
    // No partial file may be left beside the finished picture.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "shots" / "known.png.part"));
}

TEST(Renderer, SpritesAreRasterisedOncePerNameAndSizeAndTweensSettle)
{
    OffscreenWorld w;
    Renderer& r = *w.renderer;
    w.Frame(
        [](Renderer& r)
        {
            // The draws differ in position alone, which must not make a new raster.
            for (int i = 0; i < 20; ++i)
                r.DrawSprite("ui/tile", {float(i * 10), 0}, {120, 120});
        });
    EXPECT_EQ(r.stats().spritesRasterised, 1);
    w.Frame(
        [](Renderer& r)
        {
            r.DrawSprite("ui/tile", {0, 0}, {120, 120});
            r.DrawSprite("ui/tile", {0, 0}, {300, 300});
            r.DrawSprite("ui/panel", {0, 0}, {120, 120});
        });
    // The counter is a running total. The tile at 120 is still cached from the frame before, so
    // this frame adds two: the tile at 300 and the panel at 120.
    EXPECT_EQ(r.stats().spritesRasterised, 3);
    w.world.Step(5);
    EXPECT_EQ(r.stats().spritesRasterised, 3);
    // A sprite growing every frame (a tween) soon reuses a few stepped sizes.
    for (int i = 0; i < 60; ++i)
    {
        // Sizes run from 100 to 159, a new one in each frame. Rasterising at the exact size would
        // add about one picture a frame.
        float size = 100.f + float(i);
        w.Frame([&](Renderer& r) { r.DrawSprite("ui/panel", {0, 0}, {size, size}); });
    }
    EXPECT_LT(r.stats().spritesRasterised, 3 + 30); // one per frame would be 60
    // The natural size belongs to the artwork and does not depend on the sizes it was drawn at
    // above.
    EXPECT_EQ(r.SpriteNaturalSize("ui/tile"), Vec2(160, 160));
}

TEST(Renderer, TrimmingKeepsWhatTheLastFrameDrewAndRemakesTheRestAlike)
{
    OffscreenWorld w;
    Renderer& r = *w.renderer;
    const Color faded{1.f, 1.f, 1.f, 0.5f};
    // The panel is drawn twice at one size, plain and faded, so the trim has to deal with a tinted
    // use of a sprite as well as a plain one.
    auto both = [&](Renderer& r)
    {
        r.DrawSprite("ui/tile", {-200, 0}, {120, 120});
        r.DrawSprite("ui/panel", {200, 0}, {300, 300});
        r.DrawSprite("ui/panel", {200, 400}, {300, 300}, faded);
    };
    w.Frame(both);
    // Read now, because the next frame no longer holds the panel. The same two points are compared
    // exactly at the end.
    const Color panel = r.ReadPixel({200, 0}), fadedPanel = r.ReadPixel({200, 400});
    const int made = r.stats().spritesRasterised;
    // The panel would stay cached for ten seconds of drawn frames without the trim.
    w.Frame([](Renderer& r) { r.DrawSprite("ui/tile", {-200, 0}, {120, 120}); });

    r.TrimCaches();
    EXPECT_EQ(r.stats().spriteCacheEntries, 1u) << "only the tile was on the last frame";
    w.Frame(both);
    // One new raster serves both panel draws, since fading does not need the artwork rasterised
    // again.
    EXPECT_EQ(r.stats().spritesRasterised, made + 1) << "the panel is made again, the tile is not";
    EXPECT_EQ(r.ReadPixel({200, 0}), panel);
    EXPECT_EQ(r.ReadPixel({200, 400}), fadedPanel);
}

TEST(Renderer, TurnedAndMirroredSpritesAreRasterisedThatWay)
{
    OffscreenWorld w;
    Renderer& r = *w.renderer;
    // The button is wide and its darker rim is at the bottom; turned a quarter it
    // stands upright, mirrored vertically its rim is at the top.
    w.Frame(
        [](Renderer& r)
        {
            SpriteDraw d;
            d.center = {-250, 0};
            d.size = {400, 160};
            // Turned a quarter, the 400 x 160 button covers x -330 to -170 and y -200 to 200. The
            // point (-250, 150) is on it only when turned, and (-400, 0) would be on it only when
            // not turned.
            d.rotationDeg = 90;
            r.DrawSprite("ui/button-normal", d);
            d.center = {250, 0};
            // The same SpriteDraw is used again, so the rotation must be put back or the second
            // button would be turned as well as mirrored.
            d.rotationDeg = 0;
            d.flipY = true;
            r.DrawSprite("ui/button-normal", d);
        });
    EXPECT_TRUE(Near(r.ReadPixel({-250, 150}), "#FF8A3D")) << Hex(r.ReadPixel({-250, 150}));
    EXPECT_TRUE(Near(r.ReadPixel({-250 - 150, 0}), "#102030"));
    // The button reaches from y -80 to 80, so y 66 and -66 are each 14 units inside an edge. The
    // dark rim must show at the top one and the plain face at the bottom one.
    EXPECT_TRUE(Near(r.ReadPixel({250, 66}), "#C2541F")) << Hex(r.ReadPixel({250, 66}));
    EXPECT_TRUE(Near(r.ReadPixel({250, -66}), "#FF8A3D")) << Hex(r.ReadPixel({250, -66}));
}

TEST(Renderer, MissingAndBrokenArtIsLoggedOnceAndDrawnAsACheckerboard)
{
    // This test builds its own engine because the content directory has to be one it filled with
    // bad files.
    TempDir content;
    std::filesystem::create_directories(content.path() / "art");
    ASSERT_TRUE(WriteFileAtomic(content.path() / "art" / "broken.svg", "this is not a picture"));
    // This one starts like an SVG but its tag is never closed, so it fails differently from
    // broken.svg, which has no SVG in it at all.
    ASSERT_TRUE(
        WriteFileAtomic(content.path() / "art" / "garbled.svg", "<svg xmlns='http://www.w3.org/2000/svg'"));
    TempDir data;
    // Created before the engine and the renderer, so it is already in place when they start.
    LogCapture log;
    EngineConfig cfg;
    cfg.dataDir = data.path();
    cfg.contentDir = content.path();
    cfg.randomSeed = false;
    cfg.logToFile = false;
    Engine engine(cfg);
    auto renderer = std::shared_ptr<Renderer>(Renderer::CreateOffscreen());
    engine.SetService(renderer);
    renderer->Attach(engine);
    Sketch s(
        [](Renderer& r)
        {
            r.DrawSprite("ui/nowhere", {-300, 0}, {200, 200});
            r.DrawSprite("broken", {0, 0}, {200, 200});
            r.DrawSprite("garbled", {300, 0}, {200, 200});
        });
    s.RegisterDrawable(&engine);
    // Each name is drawn in five frames. A message per draw would therefore count five, not the
    // one expected below.
    for (int i = 0; i < 5; ++i)
        engine.Step(1.f / 60.f);

    // The quotes around broken are part of the searched text, so the match is on the quoted name
    // and not on other text containing the word.
    for (const char* name : {"ui/nowhere", "\"broken\"", "garbled"})
        EXPECT_EQ(log.Count(name), 1u) << name;
    EXPECT_TRUE(log.Contains("missing"));
    EXPECT_TRUE(log.Contains("not an SVG"));
    // A checker of magenta and near-black cells fills each sprite's box.
    for (float x : {-300.f, 0.f, 300.f})
    {
        // The grid has 13 x 13 = 169 points from -90 to 90, inside the 200-unit box. Needing more
        // than 20 of each colour shows a pattern without fixing the size of its cells.
        int magenta = 0, dark = 0;
        for (float dx = -90; dx <= 90; dx += 15)
            for (float dy = -90; dy <= 90; dy += 15)
            {
                Color c = renderer->ReadPixel({x + dx, dy});
                magenta += Near(c, "#FF00FF");
                dark += Near(c, "#202020");
            }
        EXPECT_GT(magenta, 20) << x;
        EXPECT_GT(dark, 20) << x;
    }
    // The file exists but cannot be used, and that must count as not having the sprite. A missing
    // sprite's natural size is zero, not the size of the checkerboard.
    EXPECT_FALSE(renderer->HasSprite("broken"));
    EXPECT_EQ(renderer->SpriteNaturalSize("ui/nowhere"), Vec2());
}

TEST(Renderer, FilledImagesShowOnlyTheirFilledPart)
{
    OffscreenWorld w;
    Renderer& r = *w.renderer;
    struct Case
    {
        // Mode, filled fraction, origin and, for radial fills, whether it runs clockwise. Origin 0
        // is the left or bottom edge and 1 the right or top; the radial cases start at the top.
        FillSpec fill;
        Vec2 drawn, empty; // offsets from the sprite centre (sprite 400 x 400)
    };
    // A vertical fill of 0.25 from the bottom covers y -200 to -100, so -150 is drawn and 50 is
    // empty. The radial fill of 0.6 sweeps 216 degrees clockwise from the top: (-40, -150) lies at
    // about 195 degrees and is drawn, (-150, -40) at about 255 and is not.
    const Case cases[] = {
        {{FillMode::Horizontal, 0.5f, 0}, {-120, 0}, {120, 0}},
        {{FillMode::Horizontal, 0.5f, 1}, {120, 0}, {-120, 0}},
        {{FillMode::Vertical, 0.25f, 0}, {0, -150}, {0, 50}},
        {{FillMode::Vertical, 0.25f, 1}, {0, 150}, {0, -50}},
        {{FillMode::Radial360, 0.25f, 0, true}, {100, 100}, {-100, 100}}, // top, clockwise: top-right quarter
        {{FillMode::Radial360, 0.25f, 0, false}, {-100, 100}, {100, 100}}, // anticlockwise: top-left
        {{FillMode::Radial360, 0.6f, 0, true}, {-40, -150}, {-150, -40}},  // past half: into bottom-left
    };
    for (const Case& c : cases)
    {
        w.Frame(
            [&](Renderer& r)
            {
                SpriteDraw d;
                d.size = {400, 400};
                d.fill = c.fill;
                r.DrawSprite("ui/panel", d);
            });
        EXPECT_TRUE(Near(r.ReadPixel(c.drawn), "#FFF4DE"))
            << int(c.fill.mode) << " " << Hex(r.ReadPixel(c.drawn));
        EXPECT_TRUE(Near(r.ReadPixel(c.empty), "#102030"))
            << int(c.fill.mode) << " " << Hex(r.ReadPixel(c.empty));
    }
}

TEST(Renderer, ClipRectanglesNestAndLimitDrawing)
{
    OffscreenWorld w;
    Renderer& r = *w.renderer;
    w.Frame(
        [](Renderer& r)
        {
            r.PushClip({-200, -200, 400, 400});
            r.PushClip({0, -500, 500, 1000}); // the intersection is x 0..200, y -200..200
            // Checked inside the draw callback, because the clip stack is in use while the frame
            // is being drawn.
            EXPECT_EQ(r.currentClip(), (Rect{0, -200, 200, 400}));
            // Far larger than either clip, so the clips alone decide where red appears.
            r.FillRect({-500, -500, 1000, 1000}, Color::FromHex("#FF0000"));
            r.PopClip();
            r.FillRect({-500, 300, 1000, 100}, Color::FromHex("#00FF00")); // outside the outer clip
            r.PopClip();
            // Both clips are gone by now, so this strip is drawn in full.
            r.FillRect({-500, 500, 1000, 100}, Color::FromHex("#0000FF"));
            r.PopClip(); // one too many: logged, harmless
        });
    EXPECT_TRUE(Near(r.ReadPixel({100, 0}), "#FF0000"));
    EXPECT_TRUE(Near(r.ReadPixel({-100, 0}), "#102030"));
    // This point is inside the second rectangle but outside the first. It would be red if the
    // second clip had replaced the first, and green if one pop had removed both.
    EXPECT_TRUE(Near(r.ReadPixel({100, 350}), "#102030"));
    EXPECT_TRUE(Near(r.ReadPixel({0, 550}), "#0000FF"));
}

TEST(Renderer, CanvasIsLetterboxedIntoAnyTargetShape)
{
    struct Case
    {
        int w, h;
        float scale;
        Vec2 centre;
    };
    // The scale is the smaller of w / 1080 and h / 1920. For 540 x 1200 that is min(0.5, 0.625) =
    // 0.5, leaving bars of 120 pixels above and below; for 1000 x 960 it is 0.5 again, with
    // 230-pixel bars at the sides.
    for (Case c : {Case{540, 960, 0.5f, {270, 480}}, Case{540, 1200, 0.5f, {270, 600}},
                   Case{1000, 960, 0.5f, {500, 480}}})
    {
        OffscreenWorld w(c.w, c.h);
        Renderer& r = *w.renderer;
        r.letterbox = Color::FromHex("#000000");
        EXPECT_FLOAT_EQ(r.pixelsPerUnit(), c.scale);
        EXPECT_EQ(r.CanvasToPixel({0, 0}), c.centre);
        Vec2 p = r.CanvasToPixel({300, 500});
        // The comparison can be exact because a scale of 0.5 loses nothing in floating point.
        EXPECT_EQ(r.PixelToCanvas(p), Vec2(300, 500));
        // Nothing is drawn, so what the reads below find is the renderer's own background and
        // bars.
        w.Frame([](Renderer&) {});
        EXPECT_TRUE(Near(r.ReadPixel({0, 0}), "#102030"));
        EXPECT_TRUE(Near(r.ReadPixel({530, 950}), "#102030"));
        // Outside the canvas: letterbox bars (if the target has any room there).
        Vec2 outside = r.PixelToCanvas({2, 2});
        // In the 540 x 960 target pixel (2, 2) is canvas (-536, 956), still inside, so there is no
        // bar to check. In 540 x 1200 its y is 1196, beyond the canvas edge at 960.
        if (!kCanvasRect.Contains(outside))
        {
            EXPECT_TRUE(Near(r.ReadPixel(outside), "#000000"));
        }
    }
}

TEST(Renderer, TextColourOverridesRecolourExactlyTheirCharacters)
{
    OffscreenWorld w;
    Renderer& r = *w.renderer;
    TextLayout label("MMMMMM", 120.f, Color::FromHex("#FFFFFF"));
    // Starts at character 2 and covers two, so the third and fourth letters turn red.
    TextColorOverride hover{2, 2, Color::FromHex("#FF0000")};
    Vec2 at{0, 0};
    w.Frame([&](Renderer& r) { r.DrawText(label, at, {0.5f, 0.5f}, Color::White(), {&hover, 1}); });
    Vec2 size = label.blockSize();
    // Glyph boxes are measured from the block's top left corner with y pointing down, while canvas
    // y points up. That is why y is subtracted from this corner when reading pixels below.
    Vec2 topLeft{at.x - size.x / 2, at.y + size.y / 2};
    for (int i = 0; i < 6; ++i)
    {
        const GlyphBox& g = label.glyphs()[size_t(i)];
        int red = 0, white = 0;
        // Four units are left out at each side, so the soft edge of a neighbouring letter in the
        // other colour is not counted.
        for (float x = g.rect.x + 4; x < g.rect.x + g.rect.w - 4; x += 3)
            for (float y = g.rect.y; y < g.rect.y + g.rect.h; y += 3)
            {
                Color c = r.ReadPixel({topLeft.x + x, topLeft.y - y});
                red += Near(c, "#FF0000", 0.1f);
                white += Near(c, "#FFFFFF", 0.1f);
            }
        bool hovered = i == 2 || i == 3;
        EXPECT_GT(hovered ? red : white, 20) << i;
        // None of the other colour may appear, so an override that spills into the next letter
        // fails.
        EXPECT_EQ(hovered ? white : red, 0) << i;
    }
    int runsBefore = r.stats().textRunsRendered;
    // This draw also leaves out the override, and still no run is rendered again: recolouring
    // characters costs no new text rendering.
    w.Frame([&](Renderer& r) { r.DrawText(label, at); });
    EXPECT_EQ(r.stats().textRunsRendered, runsBefore) << "an unchanged label is not rendered again";
    // A changed letter does need rendering, and it adds exactly one run.
    label.SetText("MMMMMN");
    w.Frame([&](Renderer& r) { r.DrawText(label, at); });
    EXPECT_EQ(r.stats().textRunsRendered, runsBefore + 1);
}

TEST(Renderer, MissingFontIsLoggedOnceAndTextDrawnAsBoxes)
{
    TempDir empty;
    LogCapture log;
    OffscreenWorld w;
    // Puts a font service with an empty directory in place of any the world has, so the fonts it
    // looks for cannot be found.
    w.world.engine().SetService(std::make_shared<Fonts>(empty.path()));
    // The message is already there before any text is drawn. The three frames below must not add
    // another.
    EXPECT_EQ(log.Count("Quicksand-Medium.ttf"), 1u);
    TextLayout label("Hi", 200.f, Color::White());
    for (int i = 0; i < 3; ++i)
        w.Frame([&](Renderer& r) { r.DrawText(label, {0, 0}); });
    EXPECT_EQ(log.Count("Quicksand-Medium.ttf"), 1u);
    int magenta = 0;
    // Scans 100 points along the middle line of the text. The wide tolerance allows for blended
    // pixels at the boxes' edges.
    for (float x = -200; x < 200; x += 4)
        magenta += Near(w.renderer->ReadPixel({x, 0}), "#FF00FF", 0.3f);
    EXPECT_GT(magenta, 5);
}

TEST(Renderer, DrawablesDrawInLayerAndOrderAndMayLeaveWhileDrawing)
{
    OffscreenWorld w;
    std::string order;
    // Declared before the sketch that refers to it and filled in afterwards. It must be set before
    // the first step, when that sketch uses it.
    std::unique_ptr<Sketch> late;
    Sketch ui([&](Renderer&) { order += "U"; });
    Sketch world([&](Renderer&) { order += "W"; });
    Sketch leaving(
        [&](Renderer&)
        {
            order += "L";
            // Order 1 draws before order 4, so the other sketch is removed during the pass and
            // before its turn. No X may appear, and the pass must carry on with the rest.
            late->UnregisterDrawable();
        });
    late = std::make_unique<Sketch>([&](Renderer&) { order += "X"; });
    ui.sortingLayer = kUiLayer;
    world.sortingOrder = 3;
    leaving.sortingOrder = 1;
    ui.RegisterDrawable(&w.world.engine());
    world.RegisterDrawable(&w.world.engine());
    leaving.RegisterDrawable(&w.world.engine());
    late->sortingOrder = 4;
    late->RegisterDrawable(&w.world.engine());
    w.world.Step();
    EXPECT_EQ(order, "LWU");
    order.clear();
    ui.sortingLayer = kWorldLayer; // order 0: before the others now
    // The leaving sketch unregisters the other one a second time here, so doing that to a drawable
    // already gone must be harmless.
    w.world.Step();
    EXPECT_EQ(order, "ULW");
    late.reset();
}

// A window that skips unchanged frames must still draw every frame that would look
// different: each kind of draw call, a clip, the background and the target size.
TEST(Renderer, SkipsAFrameOnlyWhenEveryDrawIsAsBefore)
{
    // At a fifth of the canvas size, moving the sprite by 0.25 units is 0.05 of a pixel. The test
    // still expects that to count as a change.
    OffscreenWorld w(216, 384);
    ASSERT_TRUE(w.renderer);
    Renderer& r = *w.renderer;
    r.SetSkipUnchangedFrames(true);
    // The sketch below reads these fields afresh in each frame, so editing one between steps
    // changes one argument of one draw call.
    struct Scene
    {
        Color rect = Color::FromHex("#E04040");
        float corner = 0.f;
        Vec2 sprite{0.f, 300.f};
        Color tint = Color::White();
        bool flip = false;
        Vec2 line{300.f, -300.f};
        float circle = 60.f;
        Rect clip = kCanvasRect;
        TextLayout label{"Play", 64.f};
        Vec2 labelAt{0.f, -600.f};
        Rect panel{-400.f, 600.f, 300.f, 200.f};
    } s;
    Sketch sketch(
        [&](Renderer& rr)
        {
            rr.PushClip(s.clip);
            rr.DrawRect({-300.f, -200.f, 400.f, 300.f}, RectStyle{s.rect, s.corner, 0.f, Color::Clear()});
            SpriteDraw d;
            d.center = s.sprite;
            d.size = {200.f, 200.f};
            d.tint = s.tint;
            d.flipX = s.flip;
            rr.DrawSprite("ui/tile", d);
            Vec2 pts[] = {{-300.f, -300.f}, s.line};
            rr.DrawLine(pts, 12.f, Color::White());
            rr.DrawCircle({300.f, 500.f}, s.circle, Color::FromHex("#40E040"));
            rr.DrawText(s.label, s.labelAt);
            rr.DrawSpriteSliced("ui/button-normal", SlicedDraw{s.panel, 40.f, Color::White()});
            rr.PopClip();
        });
    sketch.RegisterDrawable(&w.world.engine());
    w.world.Step();
    ASSERT_FALSE(r.lastFrameSkipped()) << "the first frame is always drawn";
    w.world.Step();
    EXPECT_TRUE(r.lastFrameSkipped()) << "nothing changed";

    struct Change
    {
        const char* what;
        std::function<void()> apply;
    };
    // The changes pile up: none is undone, and each is compared with the frame that holds those
    // before it.
    const Change changes[] = {
        {"rect colour", [&] { s.rect = Color::FromHex("#E04041"); }},
        {"rect corner", [&] { s.corner = 20.f; }},
        {"sprite moved a little", [&] { s.sprite.x += 0.25f; }},
        {"sprite tint", [&] { s.tint.a = 0.5f; }},
        {"sprite flipped", [&] { s.flip = true; }},
        {"line end", [&] { s.line.y += 1.f; }},
        {"circle size", [&] { s.circle += 1.f; }},
        {"clip",
         [&] {
             // None of the shapes reaches beyond this smaller rectangle, so the picture looks the
             // same. A different clip must still count as a change.
             s.clip = Rect{-500.f, -900.f, 1000.f, 1800.f};
         }},
        {"label text", [&] { s.label.SetText("Play!"); }},
        {"label colour", [&] { s.label.SetColor(Color::FromHex("#FFD000")); }},
        {"label moved", [&] { s.labelAt.y += 2.f; }},
        {"nine-piece panel size", [&] { s.panel.w += 10.f; }},
        {"background", [&] { r.background = Color::FromHex("#102031"); }},
        {"window size", [&] { r.SetTargetSize(240, 384); }},
        {"window exposed", [&] { r.RedrawNextFrame(); }},
    };
    for (const Change& c : changes)
    {
        SCOPED_TRACE(c.what);
        c.apply();
        // The first step after a change must draw. The second must skip, which shows that the
        // changed frame became the new one to compare with.
        w.world.Step();
        EXPECT_FALSE(r.lastFrameSkipped());
        w.world.Step();
        EXPECT_TRUE(r.lastFrameSkipped());
    }
    // A skipped frame leaves the last picture in place.
    Color circle = r.ReadPixel({300.f, 500.f});
    // The last step was skipped, so this reads the picture left by the frame before it.
    EXPECT_TRUE(Near(circle, "#40E040")) << Hex(circle);
    sketch.UnregisterDrawable();
    w.world.Step();
    EXPECT_FALSE(r.lastFrameSkipped()) << "a drawable gone is a change too";
}

// A frame that opens by covering the whole target opaquely needs no clear; every
// other frame starts from the background, whatever the last frame left.
TEST(Renderer, EachFrameStartsFromTheBackgroundUnlessItCoversItAll)
{
    OffscreenWorld w;
    ASSERT_TRUE(w.renderer);
    Renderer& r = *w.renderer;
    const Color red = Color::FromHex("#C03020");
    // The top left corner of the canvas, x -540 to -440 and y 860 to 960. The second point read
    // below, (-500, 900), lies in it.
    const Rect corner{-540.f, 860.f, 100.f, 100.f};
    struct Case
    {
        const char* what;
        std::function<void(Renderer&)> draw;
        const char* middle; // the canvas centre afterwards
        const char* inCorner;
    };
    // Half of #C03020 over the background #102030 gives red (192 + 16) / 2 = 104 and green (48 +
    // 32) / 2 = 40, close to #672727. Over the grey of the earlier frame red would be about 208,
    // so a frame wrongly left uncleared shows.
    const Case cases[] = {
        {"an opaque fill over everything", [&](Renderer& rr) { rr.FillRect(kCanvasRect, red); }, "#C03020",
         "#C03020"},
        {"only a corner", [&](Renderer& rr) { rr.FillRect(corner, red); }, "#102030", "#C03020"},
        {"a translucent fill over everything",
         [&](Renderer& rr) { rr.FillRect(kCanvasRect, red.WithAlpha(0.5f)); }, "#672727", "#672727"},
        {"nothing", [](Renderer&) {}, "#102030", "#102030"},
        {"an opaque fill over everything but the corner, then the corner",
         [&](Renderer& rr)
         {
             // Stops at y 860, leaving a strip of 100 units at the top. This opening fill is
             // opaque but does not cover everything, so the background is still needed.
             rr.FillRect({-540.f, -960.f, 1080.f, 1820.f}, red);
             // Blended over the background, green is (192 + 32) / 2 = 112, matching the 6F
             // expected in the corner.
             rr.FillRect(corner, Color::FromHex("#20C030").WithAlpha(0.5f));
         },
         "#C03020", "#176F2F"},
    };
    // Each case after a frame that painted everything opaquely, and after its own kind.
    for (const Case& c : cases)
        for (int run = 0; run < 2; ++run)
        {
            // An opaque light grey that no case expects, so anything left over from this frame is
            // easy to tell apart.
            w.Frame([&](Renderer& rr) { rr.FillRect(kCanvasRect, Color::FromHex("#E0E0E0")); });
            w.Frame(c.draw);
            // In the second run the frame before is the same drawing. Without a fresh background
            // the translucent fill would build up on itself, taking red from 103 to about 147.
            if (run == 1) w.Frame(c.draw);
            EXPECT_TRUE(Near(r.ReadPixel({0, 0}), c.middle)) << c.what << ": " << Hex(r.ReadPixel({0, 0}));
            EXPECT_TRUE(Near(r.ReadPixel({-500, 900}), c.inCorner))
                << c.what << ": " << Hex(r.ReadPixel({-500, 900}));
        }
}

// A kept layer copied over the last frame comes back whole: whatever that frame drew
// on top (our own fills and lines, a copy SDL makes, such as the missing-art
// checker) is gone again, and nothing else of the layer is lost.
TEST(Renderer, AKeptLayerComesBackWholeUnderWhatTheLastFrameDrew)
{
    OffscreenWorld w;
    ASSERT_TRUE(w.renderer);
    Renderer& r = *w.renderer;
    // The layer's content: an opaque fill over everything with a square in the middle, so an
    // overlay can lie on either colour.
    auto board = [](Renderer& rr)
    {
        rr.FillRect(kCanvasRect, Color::FromHex("#3060A0"));
        rr.FillRect({-100.f, -100.f, 200.f, 200.f}, Color::FromHex("#E0C040"));
    };
    // Copies the frame row by row, because a surface's pitch may be longer than its pixels.
    // Padding bytes would otherwise get into the comparison.
    auto pixels = [&]
    {
        SDL_Surface* s = r.impl().surface;
        std::vector<Uint32> out(size_t(s->w) * size_t(s->h));
        for (int y = 0; y < s->h; ++y)
            std::memcpy(out.data() + size_t(y) * size_t(s->w),
                        static_cast<const Uint8*>(s->pixels) + y * s->pitch, size_t(s->w) * 4);
        return out;
    };
    struct Over
    {
        const char* what;
        std::function<void(Renderer&)> draw;
    };
    // The line's lambda captures this by reference, so it has to outlive the table that holds the
    // lambda.
    const std::array<Vec2, 3> zigzag{Vec2{-400.f, -700.f}, Vec2{200.f, -500.f}, Vec2{-100.f, -300.f}};
    const Over overs[] = {
        {"an opaque fill",
         [](Renderer& rr) {
             rr.FillRect({300.f, 600.f, 100.f, 100.f}, Color::FromHex("#FF0000"));
         }},
        {"a translucent fill over the layer's own square",
         [](Renderer& rr) {
             // Lies wholly on the layer's yellow square, so restoring the plain blue here would be
             // wrong.
             rr.FillRect({-50.f, -50.f, 100.f, 100.f}, Color::FromHex("#FF0000").WithAlpha(0.5f));
         }},
        {"a line and a circle",
         [&](Renderer& rr)
         {
             rr.DrawLine(zigzag, 9.f, Color::FromHex("#20C030"));
             rr.DrawCircle({400.f, -800.f}, 60.f, Color::FromHex("#FFFFFF").WithAlpha(0.7f));
         }},
        {"missing art, which SDL copies",
         [](Renderer& rr) {
             rr.DrawSprite("no/such-art", {-300.f, 300.f}, {120.f, 120.f});
         }},
        {"a fill reaching past the target's edges",
         [](Renderer& rr) {
             // Runs from x -600 to 600 and up to y 1000, while the canvas ends at 540 and 960.
             // What has to be restored is the part inside the target.
             rr.FillRect({-600.f, 900.f, 1200.f, 100.f}, Color::FromHex("#FF00FF"));
         }},
    };
    // This first call makes the layer. The later calls pass the same two numbers and the same
    // function, so they can use the kept copy.
    w.Frame([&](Renderer& rr) { rr.DrawCachedLayer(1, 1, board); });
    const std::vector<Uint32> layer = pixels();
    for (const Over& o : overs)
    {
        w.Frame(
            [&](Renderer& rr)
            {
                rr.DrawCachedLayer(1, 1, board);
                o.draw(rr);
            });
        // This counter is for one frame, unlike the running sprite totals: it is 1 again after
        // each frame that reuses the layer.
        EXPECT_EQ(r.stats().layersReplayed, 1) << o.what;
        // The overlay must really change the frame, or finding the layer intact afterwards would
        // prove nothing.
        EXPECT_NE(pixels(), layer) << o.what << " shows";
        // The layer alone, straight after the frame with something on top. This is the step that
        // has to undo the overlay.
        w.Frame([&](Renderer& rr) { rr.DrawCachedLayer(1, 1, board); });
        EXPECT_EQ(r.stats().layersReplayed, 1) << o.what;
        // All 1080 x 1920 pixels must match bit for bit, with no tolerance. Each pass also starts
        // from the restored frame, so damage left by one overlay would show.
        EXPECT_TRUE(pixels() == layer) << o.what << " is gone again";
    }
}
