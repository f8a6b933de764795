#pragma once
// Inside the renderer: the SDL objects behind one render target and its caches.
// Only engine/gfx sources include this.
#include "engine/gfx/Fonts.h"
#include "engine/gfx/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <list>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine
{

struct Renderer::Impl
{
    SDL_Renderer* sdl = nullptr;
    SDL_Surface* surface = nullptr; ///< offscreen target (owned), else null
    SDL_Window* window = nullptr;   ///< windowed target (not owned), else null
    bool imgInit = false;

    struct SvgSource
    {
        bool ok = false;
        std::string bytes;
        Vec2 natural; ///< canvas units at scale 1
    };
    std::unordered_map<std::string, SvgSource> svgs;
    std::unordered_set<std::string> reported; ///< sprite names whose failure was logged

    /// One rasterised image. In software mode the pixels are kept too, so tinted
    /// copies can be made: SDL's software blitter is many times slower with a
    /// colour or alpha modulation than without, so tints are baked in.
    struct Raster
    {
        SDL_Texture* tex = nullptr;
        SDL_Surface* surf = nullptr;
        int w = 0, h = 0;
        uint64_t lastFrame = 0;
        size_t bytes = 0;
        struct Variant
        {
            uint32_t tint = 0;
            SDL_Texture* tex = nullptr; ///< for SDL's blitter (scaled draws)
            SDL_Surface* pm = nullptr;  ///< premultiplied, for our own 1:1 blend
            uint64_t lastFrame = 0;
        };
        std::vector<Variant> variants;
        void Free();
    };
    /// key: name "@" w "x" h ["r" angle] ["fx"] ["fy"]
    std::unordered_map<std::string, Raster> rasters;
    size_t rasterBytes = 0;
    /// Discs by diameter, pointing into `rasters`: a busy board asks for thousands a
    /// frame (every line joint is one), and building their key costs more than the
    /// lookup. Emptied whenever a raster goes.
    std::vector<Raster*> discByDiameter;
    struct Churn
    {
        uint64_t since = 0;
        int frames = 0; ///< frames since `since` in which the sprite missed the cache
        uint64_t lastMiss = 0;
    };
    std::unordered_map<std::string, Churn> churn; ///< how often each sprite name missed lately

    struct RunTexture
    {
        uint32_t color = 0; ///< baked colour (software), or 0xFFFFFFFF for white + modulation
        SDL_Texture* tex = nullptr;
        SDL_Surface* pm = nullptr; ///< premultiplied pixels when we blend ourselves
        int w = 0, h = 0;
        int ascentPx = 0;
    };
    struct TextEntry
    {
        uint64_t version = 0;
        float scale = 0;
        const void* fonts = nullptr;
        std::vector<std::vector<RunTexture>> runs; ///< per run, one texture per colour drawn
        uint64_t lastFrame = 0;
        void Free();
    };
    std::unordered_map<uint64_t, TextEntry> texts;

    /// A nine-piece image put together at one drawn size (direct mode): the pieces
    /// stretched exactly as SDL stretches them on the way to the target, kept with
    /// straight alpha and blended as SDL blends them.
    struct SlicedEntry
    {
        SDL_Surface* surf = nullptr;
        uint64_t lastFrame = 0;
    };
    std::unordered_map<std::string, SlicedEntry> sliced;
    size_t slicedBytes = 0;
    bool composeSliced = true; ///< false draws nine-piece images piece by piece (tests compare the two)

    bool software = false; ///< SDL's software renderer: bake tints instead of modulating
    /// Offscreen: 1:1 blits are blended straight into `surface` by our own row
    /// blender, several times faster than SDL's software blitter.
    bool direct() const { return surface != nullptr; }
    SDL_Rect clipPx{}; ///< the current clip in target pixels, when `clipped`
    bool clipped = false;
    SDL_Texture* checker = nullptr;  ///< the missing-art placeholder
    std::unique_ptr<Fonts> ownFonts; ///< when no engine provides one
    std::vector<Rect> clips;
    uint64_t frame = 0;
    uint64_t pixelsBlended = 0; ///< this frame, see RendererStats
    void CountPixels(float w, float h)
    {
        if (w > 0 && h > 0) pixelsBlended += uint64_t(w * h);
    }

    ~Impl();
    void DestroyTextures();
    /// Frees every SDL object now (the window is closing); later draws do nothing.
    void Release();

    /// The texture to draw `r` with `tint`: a baked copy in software mode, else the
    /// raster itself with its colour and alpha modulation set.
    SDL_Texture* Tinted(Raster& r, SDL_Color tint);
    /// A smooth white disc `diameterPx` across (circles, joints, particles).
    Raster* Disc(int diameterPx);
    /// Premultiplied pixels of `r` in `tint` (direct mode).
    SDL_Surface* Premultiplied(Raster& r, SDL_Color tint);
    /// Blends premultiplied `src` (its `from` part) onto the target with its top-left
    /// at (x, y), within the current clip. Direct mode only.
    void Blend(SDL_Surface* src, SDL_Rect from, int x, int y);
    /// Solid-coloured triangles (target pixels; each takes its first vertex's colour)
    /// blended onto the target within the current clip, choosing and blending pixels
    /// exactly as SDL's software renderer does, without the scratch image SDL makes
    /// for every triangle. Direct mode only.
    void FillTriangles(std::span<const SDL_Vertex> verts, std::span<const int> indices);
    /// Blends straight-alpha `src` onto the target with its top-left at (x, y), with
    /// the arithmetic of SDL's per-pixel-alpha blit. The caller checks `src` lies
    /// wholly inside the target and the clip. Direct mode only.
    void BlendStraight(SDL_Surface* src, int x, int y);
    /// One colour over a rectangle of target pixels, rounded and blended as SDL's
    /// software renderer fills a rectangle (an opaque colour is a plain fill), within
    /// the current clip. Direct mode only.
    void FillRect(const SDL_FRect& rect, SDL_Color color);
    /// One colour over a convex polygon of target pixels (vertices in order), less
    /// the convex `hole` inside it when there is one, a row at a time: the pixels and
    /// blend of a triangle fan over the same vertices (see FillTriangles), with one
    /// span per row instead of one per triangle and row. Direct mode only.
    void FillConvex(std::span<const SDL_FPoint> outer, std::span<const SDL_FPoint> hole, SDL_Color color);
    std::vector<int> rowScratch; ///< per-row spans of FillTriangles and FillConvex, kept between calls

    /// The one kept layer (see Renderer::DrawCachedLayer): the whole target as it
    /// stood after the layer was drawn over the frame's clear.
    struct Layer
    {
        uint64_t key = 0, version = 0;
        uint32_t clearedTo = 0; ///< background and letterbox it was drawn over
        SDL_Surface* pixels = nullptr;
        uint64_t lastFrame = 0;
        void Free();
    };
    Layer layer;
    uint32_t clearedTo = 0; ///< this frame's background and letterbox, packed
    /// Offscreen, the frame's clear waits for its first draw: a frame that starts by
    /// covering the whole target (a kept layer, an opaque full-size fill) would only
    /// paint over it, and clearing two million pixels costs a software frame dearly.
    bool clearPending = false;
    /// Clears the target now if the frame's clear is still waiting; every way of
    /// drawing on or reading the target calls it first.
    void Settle()
    {
        if (!clearPending) return;
        clearPending = false;
        layerOnTarget = false;
        // SDL's clear takes the draw colour of when it is asked for.
        Uint8 r = 0, g = 0, b = 0, a = 0;
        SDL_GetRenderDrawColor(sdl, &r, &g, &b, &a);
        SDL_SetRenderDrawColor(sdl, clearColour.r, clearColour.g, clearColour.b, 255);
        SDL_RenderClear(sdl);
        SDL_SetRenderDrawColor(sdl, r, g, b, a);
    }
    SDL_Color clearColour{}; ///< what the waiting clear paints
    /// Before a draw SDL makes on the target (the ones we make follow `Touch`): one
    /// that keeps `within` (a copy to that rectangle, which SDL rounds to whole
    /// pixels) or one that may land anywhere.
    void SdlDraws(const SDL_FRect* within = nullptr)
    {
        Settle();
        if (!within)
            layerOnTarget = false;
        else
            Touch(int(std::floor(within->x)) - 2, int(std::floor(within->y)) - 2,
                  int(std::ceil(within->x + within->w)) + 2, int(std::ceil(within->y + within->h)) + 2);
    }

    /// Offscreen, while the target holds the kept layer but for the cells drawn over
    /// since it was put there: the next copy of the same layer restores only those
    /// (copying a whole board is a fifth of a busy frame). SDL's own draws and the
    /// clear spoil it; the next copy is then whole.
    static constexpr int kCellW = 64, kCellH = 16;
    bool layerOnTarget = false;
    std::vector<uint8_t> touched; ///< per cell of kCellW x kCellH target pixels, row by row
    int TouchColumns() const { return (surface->w + kCellW - 1) / kCellW; }
    /// Notes target pixels [x0, x1) x [y0, y1) as drawn over.
    void Touch(int x0, int y0, int x1, int y1)
    {
        if (!layerOnTarget) return;
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, surface->w);
        y1 = std::min(y1, surface->h);
        if (x1 <= x0 || y1 <= y0) return;
        const int cols = TouchColumns(), c0 = x0 / kCellW, c1 = (x1 - 1) / kCellW;
        for (int cy = y0 / kCellH; cy <= (y1 - 1) / kCellH; ++cy)
            std::memset(touched.data() + size_t(cy * cols + c0), 1, size_t(c1 - c0 + 1));
    }
    void Touch(const SDL_Rect& r) { Touch(r.x, r.y, r.x + r.w, r.y + r.h); }
    /// The target has just become the kept layer.
    void ForgetTouches()
    {
        layerOnTarget = true;
        touched.assign(size_t(TouchColumns() * ((surface->h + kCellH - 1) / kCellH)), 0);
    }
    /// True when the frame's clear was still waiting and nothing needs it: the caller
    /// is about to cover every pixel of the target.
    bool SkipClearFor(const SDL_Rect& covered)
    {
        if (!clearPending || clipped || covered.x > 0 || covered.y > 0 ||
            covered.x + covered.w < surface->w || covered.y + covered.h < surface->h)
            return false;
        clearPending = false;
        return true;
    }
};

namespace gfxdetail
{

constexpr uint64_t kRasterIdleFrames = 600;
constexpr uint64_t kTextIdleFrames = 120;
constexpr size_t kRasterBudgetBytes = size_t(192) << 20;

inline Uint8 To8(float v)
{
    return Uint8(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}
inline SDL_Color ToSdl(Color c)
{
    return {To8(c.r), To8(c.g), To8(c.b), To8(c.a)};
}
inline Color Mul(Color a, Color b)
{
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}
inline uint32_t Pack(SDL_Color c)
{
    return (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
}
/// A texture from `s` that blends and filters smoothly.
SDL_Texture* TextureFrom(SDL_Renderer* r, SDL_Surface* s);
/// A premultiplied ARGB copy of straight-alpha ARGB `s`, each pixel multiplied by `tint`.
SDL_Surface* PremultipliedCopy(SDL_Surface* s, SDL_Color tint);

} // namespace gfxdetail

struct RendererAccess
{
    /// A renderer over an existing SDL renderer (a window's); `impl->sdl` must be set.
    static std::unique_ptr<Renderer> Make(std::unique_ptr<Renderer::Impl> impl, int widthPx, int heightPx);
};

} // namespace engine
