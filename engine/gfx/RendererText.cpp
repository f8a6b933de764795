// Text: each run of a laid-out label is rendered once by SDL2_ttf and kept until
// the label changes (or is not drawn for a while). On a GPU the run is rendered
// white and tinted when drawn; in software it is rendered in each colour it is
// drawn with, since SDL's software blitter is slow with colour modulation.
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/gfx/Fonts.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/RendererImpl.h"

#include <SDL_ttf.h>

namespace engine
{

using namespace gfxdetail;

namespace
{
// A run keeps at most this many rendered images. Only software drawing can reach the limit,
// because on a GPU every colour shares the one white image.
constexpr size_t kColoursPerRun = 4;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
} // namespace

// Releases the images by hand, since the entries hold plain SDL handles and clearing the list
// alone would leak them.
void Renderer::Impl::TextEntry::Free()
{
    for (auto& run : runs)
        for (auto& t : run)
        {
            if (t.tex) SDL_DestroyTexture(t.tex);
            if (t.pm) SDL_FreeSurface(t.pm);
        }
    runs.clear();
}

void Renderer::DrawText(const TextLayout& layout, Vec2 position, Vec2 pivot, Color tint,
                        std::span<const TextColorOverride> overrides)
{
    // While probing, only the call's inputs are passed on, and the function returns before it
    // touches fonts or the cache.
    if (m_probing)
    {
        // The id and version name the laid-out text: a change to it grows the version.
        Probe(8, layout.id(), layout.version(), position.x, position.y, pivot.x, pivot.y);
        ProbeColor(tint);
        Probe(overrides.size());
        for (const TextColorOverride& o : overrides)
        {
            Probe(o.firstChar, o.charCount);
            ProbeColor(o.color);
        }
        return;
    }
    Impl& im = *m_impl;
    // A fully transparent label also leaves `lastFrame` alone, so its cached images age as if it
    // were not drawn.
    if (!im.sdl || tint.a <= 0.f) return;
    Engine* engine = Engine::Current();
    Fonts* fonts = engine ? engine->GetService<Fonts>() : nullptr;
    if (!fonts)
    {
        // Without an engine service the renderer makes its own fonts on first use and keeps them
        // for later calls.
        if (!im.ownFonts) im.ownFonts = std::make_unique<Fonts>(DefaultContentDir() / "fonts");
        fonts = im.ownFonts.get();
    }
    const auto& runs = layout.runs();
    const auto& glyphs = layout.glyphs();
    Vec2 size = layout.blockSize();
    // Canvas y points up, so the top is above the pivot. With position (100, 50), pivot (0.5, 0.5)
    // and size (40, 20) the corner is (80, 60).
    Vec2 topLeft{position.x - pivot.x * size.x, position.y + (1.f - pivot.y) * size.y};
    Vec2 tlPx = CanvasToPixel(topLeft);

    Impl::TextEntry& entry = im.texts[layout.id()];
    entry.lastFrame = im.frame;
    // Images depend on the text, the pixel scale and the fonts, so a change in any of them drops
    // them all. The run count check also keeps `entry.runs[i]` in range for a new entry.
    if (entry.version != layout.version() || entry.scale != m_scale || entry.fonts != fonts ||
        entry.runs.size() != runs.size())
    {
        entry.Free();
        entry.runs.resize(runs.size());
        entry.version = layout.version();
        entry.scale = m_scale;
        entry.fonts = fonts;
    }

    // The texture of run `i` in colour `c` (rendered on first use).
    auto texture = [&](size_t i, SDL_Color c) -> const Impl::RunTexture*
    {
        const TextRun& run = runs[i];
        uint32_t key = im.software ? Pack(c) : kWhite;
        auto& list = entry.runs[i];
        // A blank run or a failed render is stored too, with no image, so it gives null here at
        // once instead of being tried again on each draw.
        for (auto& t : list)
            if (t.color == key) return (t.tex || t.pm) ? &t : nullptr;
        // The face is picked in whole pixels: size 15 at scale 1.5 is 22.5, which rounds to 23.
        auto* face = static_cast<TTF_Font*>(fonts->FaceAt(int(std::lround(run.size * m_scale)), run.bold));
        bool blank = run.utf8.find_first_not_of(" \t") == std::string::npos;
        Impl::RunTexture rt;
        rt.color = key;
        if (face && !blank)
        {
            SDL_Color ink = im.software ? c : SDL_Color{255, 255, 255, 255};
            if (SDL_Surface* s = TTF_RenderUTF8_Blended(face, run.utf8.c_str(), ink))
            {
                if (im.direct())
                {
                    // Rendered in its colour; the premultiply keeps the colour and applies the alpha.
                    SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888
                                            ? s
                                            : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
                    if (argb) rt.pm = PremultipliedCopy(argb, SDL_Color{255, 255, 255, 255});
                    // When no conversion was needed `argb` is `s` itself, which is freed below, so
                    // only a separate copy is freed here.
                    if (argb && argb != s) SDL_FreeSurface(argb);
                }
                else
                    rt.tex = TextureFrom(im.sdl, s);
                rt.w = s->w;
                rt.h = s->h;
                rt.ascentPx = TTF_FontAscent(face);
                SDL_FreeSurface(s);
                ++m_stats.textRunsRendered;
            }
        }
        // Makes room before adding. The front entry is the one rendered longest ago, even if it
        // was drawn recently.
        if (list.size() >= kColoursPerRun)
        {
            if (list.front().tex) SDL_DestroyTexture(list.front().tex);
            if (list.front().pm) SDL_FreeSurface(list.front().pm);
            list.erase(list.begin());
        }
        list.push_back(rt);
        // The pointer is good only until the next call, which may add or erase entries and so move
        // them.
        return (list.back().tex || list.back().pm) ? &list.back() : nullptr;
    };
    // Overrides are searched from the back, so where two overlap the later one wins. A range of
    // firstChar 2 and charCount 3 covers characters 2 to 4.
    auto colourOf = [&](int ch, Color base)
    {
        for (auto it = overrides.rbegin(); it != overrides.rend(); ++it)
            if (ch >= it->firstChar && ch < it->firstChar + it->charCount) return it->color;
        return base;
    };

    for (size_t i = 0; i < runs.size(); ++i)
    {
        const TextRun& run = runs[i];
        // Left edge and baseline snap to whole pixels, so the conversion to int for `Blend` below
        // loses nothing.
        float runLeft = std::round(tlPx.x + run.rect.x * m_scale);
        float baseline = std::round(tlPx.y + run.baseline * m_scale);
        if (!fonts->loaded(run.bold))
        {
            // No font: a box per character, so the text's place and length still show.
            for (int k = run.firstChar; k < run.firstChar + run.charCount; ++k)
            {
                const GlyphBox& g = glyphs[size_t(k)];
                if (g.codepoint == U' ') continue;
                // The box is inset by a tenth on each side. For a glyph 20 high it starts 5 below
                // the glyph's top and is 12 tall.
                Rect box{topLeft.x + g.rect.x + g.rect.w * 0.1f, topLeft.y - g.rect.y - g.rect.h * 0.85f,
                         g.rect.w * 0.8f, g.rect.h * 0.6f};
                DrawRect(box, RectStyle{Color::FromHex("#FF00FF80"), 0, run.size * 0.06f,
                                        Color::FromHex("#FF00FF")});
            }
            continue;
        }
        // Split the run where the colour changes (overrides), drawing slices of its texture.
        int k = run.firstChar, end = run.firstChar + run.charCount;
        while (k < end)
        {
            Color col = colourOf(k, run.color);
            int j = k + 1;
            while (j < end && colourOf(j, run.color) == col)
                ++j;
            SDL_Color c = ToSdl(Mul(col, tint));
            if (const Impl::RunTexture* rt = texture(i, c))
            {
                // Slice edges come from the laid-out glyphs, in pixels from the run's left. The
                // first slice starts at 0 and the last ends at the image's width, so ink outside
                // the measured advances is not cut off. Neighbouring slices round the same edge,
                // so they neither overlap nor leave a gap.
                float sx0 = (glyphs[size_t(k)].rect.x - run.rect.x) * m_scale;
                float sx1 = j < end ? (glyphs[size_t(j)].rect.x - run.rect.x) * m_scale : float(rt->w);
                int x0 = k == run.firstChar ? 0 : std::clamp(int(std::lround(sx0)), 0, rt->w);
                int x1 = std::clamp(int(std::lround(sx1)), 0, rt->w);
                if (x1 > x0)
                {
                    if (!im.software)
                    {
                        // Set before each slice, because slices of different colours share one
                        // white texture.
                        SDL_SetTextureColorMod(rt->tex, c.r, c.g, c.b);
                        SDL_SetTextureAlphaMod(rt->tex, c.a);
                    }
                    SDL_Rect src{x0, 0, x1 - x0, rt->h};
                    SDL_FRect dst{runLeft + float(x0), baseline - float(rt->ascentPx), float(x1 - x0),
                                  float(rt->h)};
                    if (rt->pm)
                        im.Blend(rt->pm, src, int(dst.x), int(dst.y));
                    else
                    {
                        im.SdlDraws(&dst);
                        SDL_RenderCopyF(im.sdl, rt->tex, &src, &dst);
                        im.CountPixels(dst.w, dst.h);
                    }
                    ++m_stats.drawCalls;
                }
            }
            if (run.underline)
            {
                // At least one pixel thick: size 10 at scale 1 gives 0.7, raised to 1. The line is
                // drawn even when the run has no image, so underlined spaces show it.
                float thick = std::max(run.size * 0.07f, 1.f / m_scale);
                float yCanvas = topLeft.y - run.baseline - run.size * 0.12f;
                float gx0 = glyphs[size_t(k)].rect.x,
                      gx1 = glyphs[size_t(j - 1)].rect.x + glyphs[size_t(j - 1)].rect.w;
                FillRect({topLeft.x + gx0, yCanvas - thick * 0.5f, gx1 - gx0, thick}, Mul(col, tint));
            }
            k = j;
        }
    }
}

} // namespace engine
