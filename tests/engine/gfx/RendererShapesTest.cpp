// Offscreen, filled shapes (rounded panels, outlines, lines) are rasterised by the
// renderer itself instead of SDL's software triangles, which made a scratch image
// per triangle. The frame must not change by a single bit: these compare the two.
#include "engine/gfx/Renderer.h"
#include "engine/gfx/RendererImpl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

using namespace engine;

namespace
{

constexpr int kW = 160, kH = 120;

// A background with every alpha and colour mix, so blending faults show.
void Paint(SDL_Surface* s)
{
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
        {
            Uint32 a = (x * 7 + y * 3) % 256, r = (x * 13) % 256, g = (y * 11) % 256, b = (x * y) % 256;
            if ((x + y) % 5 == 0) a = 255;
            static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
}

struct Pair
{
    std::unique_ptr<Renderer> ours = Renderer::CreateOffscreen(kW, kH);
    std::unique_ptr<Renderer> sdls = Renderer::CreateOffscreen(kW, kH);

    Pair()
    {
        Paint(ours->impl().surface);
        Paint(sdls->impl().surface);
    }

    void Clip(const SDL_Rect* px)
    {
        Renderer::Impl& a = ours->impl();
        a.clipped = px != nullptr;
        if (px) a.clipPx = *px;
        SDL_RenderSetClipRect(sdls->impl().sdl, px);
    }

    void Draw(const std::vector<SDL_Vertex>& v, const std::vector<int>& idx)
    {
        ours->impl().FillTriangles(v, idx);
        SDL_RenderGeometry(sdls->impl().sdl, nullptr, v.data(), int(v.size()), idx.data(), int(idx.size()));
        SDL_RenderFlush(sdls->impl().sdl);
    }

    // Pixels that differ (in some channel by more than `tolerance`), with the first
    // one for the failure message.
    int Differences(std::string& first, int tolerance = 0) const
    {
        auto apart = [tolerance](Uint32 p, Uint32 q)
        {
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > tolerance) return true;
            return false;
        };
        SDL_Surface* a = ours->impl().surface;
        SDL_Surface* b = sdls->impl().surface;
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
            {
                Uint32 p = static_cast<Uint32*>(a->pixels)[y * (a->pitch / 4) + x];
                Uint32 q = static_cast<Uint32*>(b->pixels)[y * (b->pitch / 4) + x];
                if (apart(p, q) && n++ == 0)
                {
                    char buf[96];
                    std::snprintf(buf, sizeof buf, "(%d,%d) ours %08X, SDL %08X", x, y, p, q);
                    first = buf;
                }
            }
        return n;
    }
};

SDL_Vertex V(float x, float y, SDL_Color c)
{
    return {{x, y}, c, {0, 0}};
}

} // namespace

TEST(RendererShapes, TrianglesMatchSdlPixelForPixel)
{
    struct Case
    {
        const char* what;
        std::vector<SDL_FPoint> pts;
        std::vector<int> idx;
    };
    // Fans and strips as the renderer makes them, shared and diagonal edges that pass
    // through pixel centres, slivers, a triangle off the image and a reversed one.
    std::vector<Case> cases = {
        {"fan with shared edges",
         {{80, 60}, {20, 10}, {140, 10}, {140, 110}, {20, 110}},
         {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1}},
        {"diagonals through centres", {{0, 0}, {60, 60}, {0, 60}, {60, 0}}, {0, 1, 2, 0, 3, 1}},
        {"upright rectangle, fractional",
         {{10.6f, 20.3f}, {90.2f, 20.3f}, {90.2f, 70.9f}, {10.6f, 70.9f}},
         {0, 1, 2, 0, 2, 3}},
        {"rectangle drawn right to left",
         {{90.2f, 20.3f}, {10.6f, 20.3f}, {10.6f, 70.9f}, {90.2f, 70.9f}},
         {0, 1, 2, 0, 2, 3}},
        {"rectangle drawn bottom up",
         {{10.6f, 70.9f}, {90.2f, 70.9f}, {90.2f, 20.3f}, {10.6f, 20.3f}},
         {0, 1, 2, 0, 2, 3}},
        {"rectangle off the top left",
         {{-10.6f, -20.3f}, {90.2f, -20.3f}, {90.2f, 70.9f}, {-10.6f, 70.9f}},
         {0, 1, 2, 0, 2, 3}},
        {"rectangle off the bottom right",
         {{100.6f, 80.3f}, {190.2f, 80.3f}, {190.2f, 170.9f}, {100.6f, 170.9f}},
         {0, 1, 2, 0, 2, 3}},
        {"thin upright rectangle",
         {{10.6f, 20.3f}, {90.2f, 20.3f}, {90.2f, 20.8f}, {10.6f, 20.8f}},
         {0, 1, 2, 0, 2, 3}},
        {"quad that is no rectangle", {{10, 10}, {90, 12}, {90, 70}, {10, 70}}, {0, 1, 2, 0, 2, 3}},
        {"line of segments",
         {{5, 5}, {80, 5}, {80, 15}, {5, 15}, {80, 5}, {150, 100}, {140, 108}, {72, 13}},
         {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
        {"fractional corners", {{10.7f, 5.2f}, {150.9f, 30.5f}, {40.4f, 117.8f}}, {0, 1, 2}},
        {"reversed winding", {{40.4f, 117.8f}, {150.9f, 30.5f}, {10.7f, 5.2f}}, {0, 1, 2}},
        {"sliver", {{5, 50}, {155, 51.5f}, {5, 52}}, {0, 1, 2}},
        {"partly off the image", {{-30.5f, -20}, {200, 40}, {60, 300}}, {0, 1, 2}},
        {"negative fractions", {{-0.7f, -0.4f}, {30, -0.2f}, {15, 25}}, {0, 1, 2}},
    };
    const SDL_Color colours[] = {{255, 0, 0, 255}, {30, 200, 90, 128}, {250, 250, 10, 3}, {12, 34, 56, 254}};
    for (const Case& c : cases)
        for (SDL_Color col : colours)
        {
            Pair pair;
            std::vector<SDL_Vertex> v;
            for (SDL_FPoint p : c.pts)
                v.push_back(V(p.x, p.y, col));
            pair.Draw(v, c.idx);
            std::string first;
            EXPECT_EQ(pair.Differences(first), 0) << c.what << " alpha " << int(col.a) << ": " << first;
        }
}

TEST(RendererShapes, RandomTrianglesUnderAClipMatchSdl)
{
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> x(-20.f, kW + 20.f), y(-20.f, kH + 20.f);
    std::uniform_int_distribution<int> byte(0, 255);
    const SDL_Rect clip{17, 9, 101, 77};
    for (const SDL_Rect* c : {static_cast<const SDL_Rect*>(nullptr), &clip})
    {
        Pair pair;
        pair.Clip(c);
        for (int t = 0; t < 200; ++t)
        {
            SDL_Color col{Uint8(byte(rng)), Uint8(byte(rng)), Uint8(byte(rng)), Uint8(byte(rng))};
            float x0 = x(rng), y0 = y(rng), x1 = x(rng), y1 = y(rng);
            if (t % 3 == 0) // an upright rectangle as two triangles
                pair.Draw({V(x0, y0, col), V(x1, y0, col), V(x1, y1, col), V(x0, y1, col)},
                          {0, 1, 2, 0, 2, 3});
            else
                pair.Draw({V(x0, y0, col), V(x1, y1, col), V(x(rng), y(rng), col)}, {0, 1, 2});
        }
        std::string first;
        EXPECT_EQ(pair.Differences(first), 0) << (c ? "clipped" : "unclipped") << ": " << first;
    }
}

TEST(RendererShapes, RoundedPanelsAndLinesDrawLikeBefore)
{
    // The public calls end up in the renderer's own fill; a translucent outlined
    // panel and a bent line still cover what they did, with nothing outside.
    auto r = Renderer::CreateOffscreen(1080, 1920);
    ASSERT_TRUE(r);
    r->background = Color::Black();
    r->BeginFrame();
    r->DrawRect({-300, -200, 600, 400}, RectStyle{Color{1, 1, 1, 0.5f}, 40.f, 10.f, Color{1, 0, 0, 1}});
    const Vec2 line[] = {{-400, 600}, {0, 700}, {400, 600}};
    r->DrawLine(line, 20.f, Color{0, 0, 1, 1});
    r->EndFrame();
    auto near = [](Color c, float red, float green, float blue)
    { return std::abs(c.r - red) < 0.02f && std::abs(c.g - green) < 0.02f && std::abs(c.b - blue) < 0.02f; };
    EXPECT_TRUE(near(r->ReadPixel({0, 0}), 0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(near(r->ReadPixel({-295, 0}), 1, 0, 0)) << "outline on the left edge";
    EXPECT_TRUE(near(r->ReadPixel({-298, -198}), 0, 0, 0)) << "rounded corner left clear";
    EXPECT_TRUE(near(r->ReadPixel({0, 698}), 0, 0, 1)) << "line";
    EXPECT_TRUE(near(r->ReadPixel({0, 800}), 0, 0, 0));
}

TEST(RendererShapes, NinePieceImagesDrawnWholeMatchPieceByPiece)
{
    // A nine-piece panel is put together once per size and tint and blended whole;
    // the frame must be the one the nine separate stretches made.
    struct Case
    {
        const char* what;
        Rect rect;
        float border;
        Color tint;
    };
    const Case cases[] = {
        {"wide panel", {-400, -100, 800, 260}, 40.f, Color::White()},
        {"tall, thin border", {-93.3f, -500.6f, 186.5f, 1001.2f}, 12.5f, Color::White()},
        {"tinted and faded", {-250.2f, 300.7f, 500.9f, 120.1f}, 30.f, Color{0.8f, 0.6f, 0.4f, 0.55f}},
        {"border larger than half", {10, 10, 60, 50}, 80.f, Color::White()},
        {"cut by the image's edge", {400, 800, 300, 300}, 40.f, Color::White()},
    };
    const char* sprites[] = {"ui/panel", "ui/button-normal"};
    for (const char* sprite : sprites)
        for (const Case& c : cases)
            for (auto [w, h] : {std::pair{1080, 1920}, std::pair{540, 960}})
            {
                SCOPED_TRACE(testing::Message() << sprite << ", " << c.what << ", " << w << "x" << h);
                auto whole = Renderer::CreateOffscreen(w, h);
                auto pieces = Renderer::CreateOffscreen(w, h);
                pieces->impl().composeSliced = false;
                for (Renderer* r : {whole.get(), pieces.get()})
                {
                    r->BeginFrame();
                    r->FillRect({-300, -300, 600, 600}, Color{0.2f, 0.5f, 0.3f, 0.6f});
                    for (int again = 0; again < 2; ++again) // the second from the cache
                        r->DrawSpriteSliced(sprite, SlicedDraw{c.rect, c.border, c.tint});
                    r->EndFrame();
                }
                SDL_Surface* a = whole->impl().surface;
                SDL_Surface* b = pieces->impl().surface;
                int differ = 0;
                for (int y = 0; y < h; ++y)
                    differ += std::memcmp(static_cast<Uint8*>(a->pixels) + y * a->pitch,
                                          static_cast<Uint8*>(b->pixels) + y * b->pitch, size_t(w) * 4) != 0;
                EXPECT_EQ(differ, 0) << "rows that differ";
                const bool cut = std::string(c.what) == "cut by the image's edge";
                EXPECT_EQ(whole->impl().sliced.size(), cut ? 0u : 1u) << "drawn whole from one composite";
            }
}

namespace
{

// A rounded rectangle's outline in target pixels, clockwise, eight steps a corner, as
// the renderer makes it.
std::vector<SDL_FPoint> Rounded(float x, float y, float w, float h, float radius)
{
    std::vector<SDL_FPoint> pts;
    const SDL_FPoint centres[4] = {{x + w - radius, y + h - radius},
                                   {x + w - radius, y + radius},
                                   {x + radius, y + radius},
                                   {x + radius, y + h - radius}};
    const float startDeg[4] = {90.f, 0.f, -90.f, -180.f};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i <= 8; ++i)
        {
            const float a = (startDeg[c] - 90.f * float(i) / 8.f) * 3.14159265f / 180.f;
            pts.push_back({centres[c].x + std::cos(a) * radius, centres[c].y + std::sin(a) * radius});
        }
    return pts;
}

} // namespace

TEST(RendererShapes, RoundedPanelsFilledByRowsMatchTheirTriangleFans)
{
    // A panel's fill and rounded outline go a row at a time; the pixels and blend
    // must be the triangle fan's (itself SDL's, above), clip and image edges included.
    struct Case
    {
        const char* what;
        SDL_FRect rect;
        float radius;
        float ring;    // outline width, 0 for a fill
        int tolerance; // per channel; see below
    };
    const Case cases[] = {
        {"panel", {10.4f, 8.7f, 120.3f, 90.2f}, 20.f, 0.f, 0},
        {"small radius, fractions", {3.9f, 40.2f, 150.6f, 30.3f}, 4.3f, 0.f, 0},
        {"pill", {20.f, 50.f, 110.f, 24.f}, 12.f, 0.f, 0},
        {"off every edge", {-30.5f, -25.2f, 220.f, 170.f}, 35.f, 0.f, 0},
        {"tiny", {70.2f, 60.6f, 5.1f, 4.4f}, 2.f, 0.f, 0},
        {"outline", {10.4f, 8.7f, 120.3f, 90.2f}, 20.f, 6.f, 1},
        {"thin outline, fractions", {5.5f, 5.5f, 140.2f, 100.9f}, 15.5f, 1.6f, 1},
        {"outline off the edge", {-20.5f, 30.2f, 100.f, 120.f}, 25.f, 8.f, 2},
    };
    const SDL_Color colours[] = {{255, 0, 0, 255}, {30, 200, 90, 128}, {250, 250, 10, 3}};
    const SDL_Rect clip{17, 9, 101, 77};
    for (const Case& c : cases)
        for (SDL_Color col : colours)
            for (const SDL_Rect* cl : {static_cast<const SDL_Rect*>(nullptr), &clip})
            {
                SCOPED_TRACE(testing::Message()
                             << c.what << ", alpha " << int(col.a) << (cl ? ", clipped" : ""));
                const auto outer = Rounded(c.rect.x, c.rect.y, c.rect.w, c.rect.h, c.radius);
                std::vector<SDL_FPoint> hole;
                if (c.ring > 0)
                    hole = Rounded(c.rect.x + c.ring, c.rect.y + c.ring, c.rect.w - 2 * c.ring,
                                   c.rect.h - 2 * c.ring, c.radius - c.ring);
                std::vector<SDL_Vertex> v;
                std::vector<int> idx;
                const int n = int(outer.size());
                if (hole.empty())
                {
                    v.push_back(V(c.rect.x + c.rect.w / 2, c.rect.y + c.rect.h / 2, col));
                    for (SDL_FPoint p : outer)
                        v.push_back(V(p.x, p.y, col));
                    for (int i = 1; i <= n; ++i)
                        idx.insert(idx.end(), {0, i, i < n ? i + 1 : 1});
                }
                else
                    for (int i = 0; i < n; ++i)
                    {
                        v.push_back(V(outer[size_t(i)].x, outer[size_t(i)].y, col));
                        v.push_back(V(hole[size_t(i)].x, hole[size_t(i)].y, col));
                        const int j = (i + 1) % n, a0 = 2 * i, b0 = 2 * i + 1, a1 = 2 * j, b1 = 2 * j + 1;
                        idx.insert(idx.end(), {a0, a1, b0, b0, a1, b1});
                    }
                Pair pair;
                Renderer::Impl& ours = pair.ours->impl();
                Renderer::Impl& fan = pair.sdls->impl();
                for (Renderer::Impl* im : {&ours, &fan})
                {
                    im->clipped = cl != nullptr;
                    if (cl) im->clipPx = *cl;
                }
                ours.FillConvex(outer, hole, col);
                fan.FillTriangles(v, idx);
                // Fills are the same bits. Where two of a ring's triangles make an
                // upright rectangle, the fan blends them with the rectangle fill's
                // rounding (as SDL does), one step off at most; and where a vertex's
                // fraction is dropped on the far side of the image's edge, the ring's
                // triangles overlap and the fan blends those pixels twice.
                std::string first;
                EXPECT_EQ(pair.Differences(first, c.tolerance), 0) << first;
                EXPECT_EQ(ours.pixelsBlended, fan.pixelsBlended);
            }
}
