// The renderer over SDL_Renderer: the same drawing code serves a window (GPU or
// SDL's software renderer) and an offscreen image (a software renderer on an
// SDL_Surface). Sprites are SVGs rasterised by SDL2_image at the size they are
// drawn; text runs are rendered white by SDL2_ttf and tinted when drawn.
#include "engine/gfx/Renderer.h"

#include "engine/core/Engine.h"
#include "engine/core/FileUtil.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/gfx/Fonts.h"
#include "engine/gfx/RendererImpl.h"

#include <SDL_image.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

namespace engine
{

namespace
{

using namespace gfxdetail;

// Builds a 4x4 two-colour checkerboard. The pitch is in bytes, hence the division by 4 to step in
// 32-bit pixels. Nearest scaling keeps the squares hard-edged when the texture is stretched.
SDL_Texture* MakeChecker(SDL_Renderer* r)
{
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] =
                ((x + y) & 1) ? 0xFFFF00FFu : 0xFF202020u;
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
    SDL_FreeSurface(s);
    if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    return t;
}

} // namespace

// The surface stays with the caller, who still has to free it; the result is null if SDL cannot
// make the texture.
SDL_Texture* gfxdetail::TextureFrom(SDL_Renderer* r, SDL_Surface* s)
{
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
    if (t)
    {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    }
    return t;
}

// --- Rect ------------------------------------------------------------------------

Rect Rect::Intersect(const Rect& a, const Rect& b)
{
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    // Rectangles that do not meet give a zero size instead of a negative one: spans 0..10 and
    // 20..30 give x0 = 20, x1 = 10 and so a width of 0.
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// --- Impl ------------------------------------------------------------------------

void Renderer::Impl::DestroyTextures()
{
    for (auto& [k, r] : rasters)
        r.Free();
    rasters.clear();
    // This index must be emptied whenever an entry leaves rasters; TrimCaches and EndFrame do the
    // same after each erase.
    discByDiameter.clear();
    rasterBytes = 0;
    churn.clear();
    for (auto& [k, t] : texts)
        t.Free();
    texts.clear();
    for (auto& [k, e] : sliced)
        SDL_FreeSurface(e.surf);
    sliced.clear();
    slicedBytes = 0;
    layer.Free();
}

void Renderer::Impl::Layer::Free()
{
    if (pixels) SDL_FreeSurface(pixels);
    pixels = nullptr;
}

void Renderer::Impl::Release()
{
    // The order matters: textures go before the renderer that made them, and the renderer before
    // the surface it draws on. The pointers are cleared afterwards, so a second call, such as the
    // one from the destructor, finds nothing left to free, and RenderFrame can tell that the
    // renderer is gone. The window pointer is dropped without destroying the window.
    DestroyTextures();
    if (checker) SDL_DestroyTexture(checker);
    if (sdl) SDL_DestroyRenderer(sdl);
    if (surface) SDL_FreeSurface(surface);
    checker = nullptr;
    sdl = nullptr;
    surface = nullptr;
    window = nullptr;
}

Renderer::Impl::~Impl()
{
    Release();
}

std::unique_ptr<Renderer> RendererAccess::Make(std::unique_ptr<Renderer::Impl> impl, int widthPx,
                                               int heightPx)
{
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl), widthPx, heightPx));
}

// --- Renderer --------------------------------------------------------------------

Renderer::Renderer(std::unique_ptr<Impl> impl, int widthPx, int heightPx) : m_impl(std::move(impl))
{
    // The comma expression makes IMG_Init run once per process, with the first renderer; its
    // result is not looked at.
    static bool imgStarted = (IMG_Init(IMG_INIT_PNG), true);
    (void)imgStarted;
    SDL_SetRenderDrawBlendMode(m_impl->sdl, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    // A surface target is drawn in software by construction; for a window, SDL's own flags decide.
    m_impl->software = m_impl->surface ||
                       (SDL_GetRendererInfo(m_impl->sdl, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE));
    m_impl->checker = MakeChecker(m_impl->sdl);
    SetTargetSize(widthPx, heightPx);
}

Renderer::~Renderer()
{
    Detach();
}

std::unique_ptr<Renderer> Renderer::CreateOffscreen(int widthPx, int heightPx)
{
    if (widthPx <= 0 || heightPx <= 0)
    {
        Log::Error("[Renderer.CreateOffscreen] bad size {}x{}", widthPx, heightPx);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    // Four bytes per pixel in ARGB order is what the row copies in ReplayLayer and KeepLayer and
    // the shifts in ReadPixel count on. On the failure paths below, the Impl destructor frees
    // whatever was already created.
    impl->surface = SDL_CreateRGBSurfaceWithFormat(0, widthPx, heightPx, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!impl->surface)
    {
        Log::Error("[Renderer.CreateOffscreen] no {}x{} image: {}", widthPx, heightPx, SDL_GetError());
        return nullptr;
    }
    impl->sdl = SDL_CreateSoftwareRenderer(impl->surface);
    if (!impl->sdl)
    {
        Log::Error("[Renderer.CreateOffscreen] no software renderer: {}", SDL_GetError());
        return nullptr;
    }
    return RendererAccess::Make(std::move(impl), widthPx, heightPx);
}

void Renderer::SetTargetSize(int widthPx, int heightPx)
{
    // At least one pixel each way keeps the scale above zero, which PixelToCanvas divides by. The
    // forced draw makes RenderFrame paint the next frame even if its probe matches the last one.
    m_targetW = std::max(1, widthPx);
    m_targetH = std::max(1, heightPx);
    m_forceDraw = true;
    UpdateMapping();
}

void Renderer::UpdateMapping()
{
    // The smaller ratio makes the whole canvas fit; the axis with room to spare gets bars on both
    // sides, since the origin sits at the target's centre.
    float s = std::min(float(m_targetW) / kCanvasWidth, float(m_targetH) / kCanvasHeight);
    if (s != m_scale) ClearCaches(); // rasters are made for one pixel scale
    m_scale = s;
    m_originPx = {float(m_targetW) * 0.5f, float(m_targetH) * 0.5f};
}

Vec2 Renderer::CanvasToPixel(Vec2 c) const
{
    // Canvas y grows upwards and pixel y downwards, hence the minus; PixelToCanvas undoes exactly
    // this.
    return {m_originPx.x + c.x * m_scale, m_originPx.y - c.y * m_scale};
}
Vec2 Renderer::PixelToCanvas(Vec2 p) const
{
    return {(p.x - m_originPx.x) / m_scale, (m_originPx.y - p.y) / m_scale};
}

void Renderer::Attach(Engine& engine)
{
    // Attaching again first removes the old hook, so one renderer never draws twice per frame. The
    // hook captures this renderer, which is why the destructor detaches as well.
    Detach();
    m_engine = &engine;
    Fonts::Of(engine);
    m_hook = engine.AddHook(FramePhase::Render, [this](float) { RenderFrame(DrawList::Of(*m_engine)); });
}

void Renderer::Detach()
{
    if (m_engine) m_engine->RemoveHook(m_hook);
    m_engine = nullptr;
}

void Renderer::ClearCaches()
{
    if (m_impl) m_impl->DestroyTextures();
}

void Renderer::TrimCaches()
{
    if (!m_impl) return;
    Impl& im = *m_impl;
    // Stale here means not used in the current frame, with no grace period; EndFrame is the
    // patient counterpart that waits for idle limits.
    auto stale = [&](uint64_t lastFrame) { return lastFrame < im.frame; };
    for (auto it = im.rasters.begin(); it != im.rasters.end();)
        if (stale(it->second.lastFrame))
        {
            im.rasterBytes -= it->second.bytes;
            it->second.Free();
            it = im.rasters.erase(it);
            im.discByDiameter.clear();
        }
        else
        {
            // A fade that ended leaves its tinted copies behind.
            auto& variants = it->second.variants;
            std::erase_if(variants,
                          [&](const Impl::Raster::Variant& v)
                          {
                              if (!stale(v.lastFrame)) return false;
                              if (v.tex) SDL_DestroyTexture(v.tex);
                              if (v.pm) SDL_FreeSurface(v.pm);
                              return true;
                          });
            ++it;
        }
    for (auto it = im.texts.begin(); it != im.texts.end();)
        if (stale(it->second.lastFrame))
        {
            it->second.Free();
            it = im.texts.erase(it);
        }
        else
            ++it;
    for (auto it = im.sliced.begin(); it != im.sliced.end();)
        if (stale(it->second.lastFrame))
        {
            im.slicedBytes -= size_t(it->second.surf->w) * size_t(it->second.surf->h) * 4;
            SDL_FreeSurface(it->second.surf);
            it = im.sliced.erase(it);
        }
        else
            ++it;
    if (im.layer.pixels && stale(im.layer.lastFrame)) im.layer.Free();
    im.churn.clear();
    m_stats.spriteCacheEntries = im.rasters.size();
}

void Renderer::BeginFrame()
{
    Impl& im = *m_impl;
    // Cache entries are stamped with this number, and their age is the difference to it. A frame
    // that RenderFrame skips does not advance it, so nothing ages while the picture stands still.
    ++im.frame;
    m_stats.drawCalls = 0;
    im.pixelsBlended = 0;
    // Clips left over from an unbalanced push do not leak into this frame.
    im.clips.clear();
    im.clipped = false;
    SDL_RenderSetClipRect(im.sdl, nullptr);
    Vec2 tl = CanvasToPixel({-kCanvasWidth * 0.5f, kCanvasHeight * 0.5f});
    SDL_Rect canvas{int(std::lround(tl.x)), int(std::lround(tl.y)), int(std::lround(kCanvasWidth * m_scale)),
                    int(std::lround(kCanvasHeight * m_scale))};
    SDL_Color bg = ToSdl(background);
    bool bars = canvas.x > 0 || canvas.y > 0 || canvas.w < m_targetW || canvas.h < m_targetH;
    // Identifies what lies beneath the frame's drawing, so a layer kept over other colours is not
    // replayed. The rotation stops equal background and letterbox colours from cancelling to zero
    // in the xor.
    im.clearedTo = Pack(bg) ^ (bars ? std::rotl(Pack(ToSdl(letterbox)), 7) : 0u);
    m_stats.layersReplayed = 0;
    // With bars, the whole target is cleared to the letterbox colour and the canvas area is then
    // filled with the background.
    SDL_Color first = bars ? ToSdl(letterbox) : bg;
    SDL_SetRenderDrawColor(im.sdl, first.r, first.g, first.b, 255);
    // Letterbox bars are drawn at once (their fill heeds clips the frame may set).
    im.clearPending = im.direct() && !bars;
    // A pending clear can still be dropped: ReplayLayer cancels it when its copy covers the whole
    // target.
    im.clearColour = first;
    if (!im.clearPending)
    {
        SDL_RenderClear(im.sdl);
        // A real clear wipes whatever layer the target held, so the next replay has to copy
        // everything and not just the touched cells.
        im.layerOnTarget = false;
    }
    if (bars)
    {
        // An opaque fill: blending 2 million pixels with themselves costs a software frame dearly.
        SDL_SetRenderDrawBlendMode(im.sdl, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(im.sdl, bg.r, bg.g, bg.b, 255);
        SDL_RenderFillRect(im.sdl, &canvas);
        SDL_SetRenderDrawBlendMode(im.sdl, SDL_BLENDMODE_BLEND);
    }
}

// --- kept layers ---------------------------------------------------------------

bool Renderer::RecordingLayer() const
{
    // Only a layer drawn straight over the clear can be kept whole: what it covers is
    // then the target's whole picture, with nothing of this frame's underneath.
    const Impl& im = *m_impl;
    // The test relies on each drawing method counting itself in drawCalls; one that did not would
    // end up inside a layer unnoticed.
    return im.direct() && !m_probing && m_stats.drawCalls == 0 && im.clips.empty();
}

// Puts the kept picture back instead of drawing it again. It does so only as the first drawing of
// a frame, and only if key, version, clear colours and target size all match; on false nothing has
// been changed and the caller must draw the layer itself.
bool Renderer::ReplayLayer(uint64_t key, uint64_t version)
{
    Impl& im = *m_impl;
    const Impl::Layer& l = im.layer;
    if (!RecordingLayer() || !l.pixels || l.key != key || l.version != version ||
        l.clearedTo != im.clearedTo || l.pixels->w != im.surface->w || l.pixels->h != im.surface->h)
        return false;
    im.clearPending = false; // the copy covers the whole target
    // Commands SDL still has queued must reach the surface before the copy, or they would later
    // land on top of it.
    SDL_RenderFlush(im.sdl);
    auto copyRows = [&](int y0, int y1, int x0, int x1)
    {
        for (int y = y0; y < y1; ++y)
            std::memcpy(static_cast<Uint8*>(im.surface->pixels) + y * im.surface->pitch + x0 * 4,
                        static_cast<const Uint8*>(l.pixels->pixels) + y * l.pixels->pitch + x0 * 4,
                        size_t(x1 - x0) * 4);
    };
    const int w = l.pixels->w, h = l.pixels->h, cols = im.TouchColumns();
    // If the target still holds the layer from before, only the cells drawn over since then need
    // restoring; otherwise all rows are copied.
    if (!im.layerOnTarget)
        copyRows(0, h, 0, w);
    else
        for (int cy = 0; cy * Impl::kCellH < h; ++cy)
        {
            const uint8_t* t = im.touched.data() + size_t(cy * cols);
            const int y0 = cy * Impl::kCellH, y1 = std::min(y0 + Impl::kCellH, h);
            for (int c = 0; c < cols;)
            {
                if (!t[c])
                {
                    ++c;
                    continue;
                }
                // Neighbouring touched cells are joined into one copy: columns 2, 3 and 4 become a
                // single span from 2 * kCellW to 5 * kCellW. The span is cut at the image width
                // because the last cell may stick out past the edge.
                int end = c;
                while (end < cols && t[end])
                    ++end;
                copyRows(y0, y1, c * Impl::kCellW, std::min(end * Impl::kCellW, w));
                c = end;
            }
        }
    im.ForgetTouches();
    im.layer.lastFrame = im.frame;
    // Counting the replay as a draw call also ends RecordingLayer for this frame, so no second
    // layer can be replayed on top.
    ++m_stats.drawCalls;
    ++m_stats.layersReplayed;
    return true;
}

// Copies the target as it stands, so call it right after drawing the layer and before anything
// else is drawn. It reads the target surface directly and therefore needs one.
void Renderer::KeepLayer(uint64_t key, uint64_t version)
{
    Impl& im = *m_impl;
    Impl::Layer& l = im.layer;
    if (l.pixels && (l.pixels->w != im.surface->w || l.pixels->h != im.surface->h)) l.Free();
    if (!l.pixels)
        l.pixels =
            SDL_CreateRGBSurfaceWithFormat(0, im.surface->w, im.surface->h, 32, im.surface->format->format);
    // Without memory for the copy nothing is kept; ReplayLayer then returns false and the layer is
    // simply drawn each time.
    if (!l.pixels) return;
    // Settle and flush come first, so the copy sees finished pixels and not work that is still
    // waiting.
    im.Settle();
    SDL_RenderFlush(im.sdl);
    // Copied row by row, since the two surfaces may pad their rows differently.
    for (int y = 0; y < l.pixels->h; ++y)
        std::memcpy(static_cast<Uint8*>(l.pixels->pixels) + y * l.pixels->pitch,
                    static_cast<const Uint8*>(im.surface->pixels) + y * im.surface->pitch,
                    size_t(l.pixels->w) * 4);
    im.ForgetTouches();
    l.key = key;
    l.version = version;
    l.clearedTo = im.clearedTo;
    l.lastFrame = im.frame;
}

void Renderer::EndFrame()
{
    Impl& im = *m_impl;
    im.Settle();
    SDL_RenderPresent(im.sdl);
    m_stats.pixelsBlended = im.pixelsBlended;
    // A layer no longer drawn (the match is over) gives its image back.
    if (im.layer.pixels && im.frame - im.layer.lastFrame > 60) im.layer.Free();
    // The sweep runs on every 30th frame, so an entry can outlive its idle limit by up to 29
    // frames.
    if (im.frame % 30 != 0) return;
    // Forget what has not been drawn for a while (labels that are gone, sizes no longer used).
    for (auto it = im.texts.begin(); it != im.texts.end();)
    {
        if (im.frame - it->second.lastFrame > kTextIdleFrames)
        {
            it->second.Free();
            it = im.texts.erase(it);
        }
        else
            ++it;
    }
    for (auto it = im.rasters.begin(); it != im.rasters.end();)
    {
        bool idle = im.frame - it->second.lastFrame > kRasterIdleFrames;
        // Over budget, whatever was drawn in this frame or the one before still stays: at frame
        // 120, an entry last used in 119 is kept and one from 118 goes. The total is tested anew
        // for each entry, so dropping stops as soon as it fits.
        bool over = im.rasterBytes > kRasterBudgetBytes && it->second.lastFrame + 1 < im.frame;
        if (idle || over)
        {
            im.rasterBytes -= it->second.bytes;
            it->second.Free();
            it = im.rasters.erase(it);
            im.discByDiameter.clear();
        }
        else
            ++it;
    }
    // Composites of nine-piece images go like texts: a panel that changes size leaves
    // one behind per size it had.
    for (auto it = im.sliced.begin(); it != im.sliced.end();)
    {
        if (im.frame - it->second.lastFrame > kTextIdleFrames)
        {
            im.slicedBytes -= size_t(it->second.surf->w) * size_t(it->second.surf->h) * 4;
            SDL_FreeSurface(it->second.surf);
            it = im.sliced.erase(it);
        }
        else
            ++it;
    }
    m_stats.spriteCacheEntries = im.rasters.size();
}

void Renderer::ProbeBytes(const void* data, size_t size)
{
    // Word-at-a-time multiply-xor: a frame's few kilobytes of draw inputs cost microseconds.
    const auto* p = static_cast<const unsigned char*>(data);
    uint64_t h = m_probe;
    for (; size >= 8; size -= 8, p += 8)
    {
        uint64_t w;
        // Copying into a word avoids reading from an address that is not aligned for one.
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0x100000001b3ULL;
        h ^= h >> 29;
    }
    if (size > 0)
    {
        uint64_t w = 0;
        std::memcpy(&w, p, size);
        // The one to seven bytes left over are padded with zeros, and their count is mixed into
        // the top byte. Without it, a short tail and the same tail followed by zero bytes would
        // hash alike.
        h = (h ^ w ^ (uint64_t(size) << 56)) * 0x100000001b3ULL;
        h ^= h >> 29;
    }
    m_probe = h;
}

uint64_t Renderer::ProbeFrame(const std::vector<Drawable*>& order)
{
    Impl& im = *m_impl;
    // While this flag is set, the drawing methods hash their arguments and return before touching
    // the target, so a full pass over the drawables yields a fingerprint of the frame.
    m_probing = true;
    m_probe = 0xcbf29ce484222325ULL;
    // Size and clear colours are hashed too, because BeginFrame paints with them although no
    // drawable passes them in.
    Probe(m_targetW, m_targetH);
    ProbeColor(background);
    ProbeColor(letterbox);
    // The probe pass uses the real clip stack, so that currentClip answers as it will in the
    // drawing pass; it is emptied before and after.
    im.clips.clear();
    for (Drawable* d : order)
        if (d->isRegistered()) d->Draw(*this);
    Probe(im.clips.size());
    im.clips.clear();
    m_probing = false;
    return m_probe;
}

void Renderer::RenderFrame(DrawList& list)
{
    if (!m_impl->sdl) return; // released with its window
    // A drawable may unregister itself or others while drawing; walk a copy.
    std::vector<Drawable*> order = list.Sorted();
    m_lastSkipped = false;
    if (m_skipUnchanged)
    {
        // With skipping on, a changed frame calls each Draw twice, once to probe and once to
        // paint. A Draw must therefore pass the same values both times and not advance any state
        // of its own.
        uint64_t probe = ProbeFrame(order);
        if (!m_forceDraw && probe == m_drawnProbe)
        {
            m_lastSkipped = true;
            return;
        }
        m_forceDraw = false;
        m_drawnProbe = probe;
    }
    BeginFrame();
    for (Drawable* d : order)
        if (d->isRegistered()) d->Draw(*this);
    EndFrame();
}

// --- clipping --------------------------------------------------------------------

void Renderer::PushClip(const Rect& rect)
{
    Impl& im = *m_impl;
    // A nested clip can only narrow the one around it. The stack holds the already intersected
    // rectangles in canvas units.
    Rect r = im.clips.empty() ? rect : Rect::Intersect(im.clips.back(), rect);
    im.clips.push_back(r);
    if (m_probing)
    {
        // The leading number tells the kinds of call apart in the hash: 1 pushes a clip, 2 pops
        // one, 3 is a rectangle and 4 a line.
        Probe(1, r.x, r.y, r.w, r.h);
        return;
    }
    Vec2 tl = CanvasToPixel({r.x, r.yMax()});
    Vec2 br = CanvasToPixel({r.xMax(), r.y});
    SDL_Rect px{int(std::lround(tl.x)), int(std::lround(tl.y)), 0, 0};
    // Both edges are rounded and the size taken from them, so clips that share an edge meet
    // without a gap: edges at 10.4 and 20.6 become 10 and 21, a width of 11, where rounding the
    // size of 10.2 would give 10.
    px.w = std::max(0, int(std::lround(br.x)) - px.x);
    px.h = std::max(0, int(std::lround(br.y)) - px.y);
    if (px.w == 0 || px.h == 0)
    {
        // SDL reads an empty clip as "no clip"; an off-target pixel clips everything.
        px = {-10, -10, 1, 1};
    }
    SDL_RenderSetClipRect(im.sdl, &px);
    im.clipPx = px;
    im.clipped = true;
}

void Renderer::PopClip()
{
    Impl& im = *m_impl;
    if (im.clips.empty())
    {
        Log::Warn("[Renderer.PopClip] no clip to pop");
        return;
    }
    if (m_probing)
    {
        im.clips.pop_back();
        Probe(2);
        return;
    }
    im.clips.pop_back();
    if (im.clips.empty())
    {
        SDL_RenderSetClipRect(im.sdl, nullptr);
        im.clipped = false;
    }
    else
    {
        // Pushing the uncovered clip again hands it back to SDL. It already lies inside its
        // parent, so the repeated intersection leaves it unchanged.
        Rect top = im.clips.back();
        im.clips.pop_back();
        PushClip(top);
    }
}

Rect Renderer::currentClip() const
{
    return m_impl->clips.empty() ? kCanvasRect : m_impl->clips.back();
}

// --- shapes ----------------------------------------------------------------------

namespace
{

// Outline of a rounded rectangle, clockwise in canvas space.
std::vector<Vec2> RoundedOutline(const Rect& r, float radius)
{
    // At most half the shorter side, so that the corner arcs cannot overlap.
    radius = std::clamp(radius, 0.f, std::min(r.w, r.h) * 0.5f);
    std::vector<Vec2> pts;
    if (radius <= 0.f) return {{r.x, r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.y}, {r.x, r.y}};
    constexpr int kSeg = 8;
    Vec2 centres[4] = {{r.xMax() - radius, r.yMax() - radius},
                       {r.xMax() - radius, r.y + radius},
                       {r.x + radius, r.y + radius},
                       {r.x + radius, r.yMax() - radius}};
    // Each corner sweeps 90 degrees clockwise from its start angle, the top right one from 90 to
    // 0. Both ends are included, which gives 9 points per corner and 36 in all, against 4 for
    // square corners.
    float startDeg[4] = {90.f, 0.f, -90.f, -180.f};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i <= kSeg; ++i)
        {
            float a = (startDeg[c] - 90.f * float(i) / kSeg) * math::kDeg2Rad;
            pts.push_back(centres[c] + Vec2{std::cos(a), std::sin(a)} * radius);
        }
    return pts;
}

} // namespace

// The fill goes first and the outline over it, each counted as its own draw call. The outline
// grows inwards, so nothing is drawn outside the rectangle.
void Renderer::DrawRect(const Rect& rect, const RectStyle& style)
{
    if (m_probing)
    {
        Probe(3, rect.x, rect.y, rect.w, rect.h, style.cornerRadius, style.outlineWidth);
        ProbeColor(style.fill);
        ProbeColor(style.outline);
        return;
    }
    Impl& im = *m_impl;
    if (rect.w <= 0 || rect.h <= 0) return;
    auto toPx = [&](Vec2 p) { return CanvasToPixel(p); };
    auto toPixels = [&](const std::vector<Vec2>& pts)
    {
        std::vector<SDL_FPoint> px;
        px.reserve(pts.size());
        for (Vec2 p : pts)
        {
            const Vec2 q = toPx(p);
            px.push_back({q.x, q.y});
        }
        return px;
    };
    if (style.fill.a > 0.f)
    {
        SDL_Color col = ToSdl(style.fill);
        if (style.cornerRadius <= 0.f)
        {
            // The pixel rectangle starts at its top left, which is yMax on the canvas because y is
            // flipped.
            Vec2 tl = toPx({rect.x, rect.yMax()});
            SDL_FRect r{tl.x, tl.y, rect.w * m_scale, rect.h * m_scale};
            if (im.direct())
                im.FillRect(r, col);
            else
            {
                SDL_SetRenderDrawColor(im.sdl, col.r, col.g, col.b, col.a);
                SDL_RenderFillRectF(im.sdl, &r);
                im.CountPixels(r.w, r.h);
            }
        }
        else
        {
            std::vector<Vec2> outline = RoundedOutline(rect, style.cornerRadius);
            if (im.direct())
                im.FillConvex(toPixels(outline), {}, col);
            else
            {
                std::vector<SDL_Vertex> v;
                v.push_back({{toPx(rect.Center()).x, toPx(rect.Center()).y}, col, {0, 0}});
                for (Vec2 p : outline)
                {
                    Vec2 q = toPx(p);
                    v.push_back({{q.x, q.y}, col, {0, 0}});
                }
                // A fan around the centre, which is vertex 0; this works because the outline is
                // convex. The last triangle wraps back to vertex 1: with 36 outline points it is
                // 0, 36, 1.
                std::vector<int> idx;
                for (int i = 1; i < int(v.size()); ++i)
                {
                    idx.push_back(0);
                    idx.push_back(i);
                    idx.push_back(i + 1 < int(v.size()) ? i + 1 : 1);
                }
                SDL_RenderGeometry(im.sdl, nullptr, v.data(), int(v.size()), idx.data(), int(idx.size()));
            }
        }
        ++m_stats.drawCalls;
    }
    if (style.outlineWidth > 0.f && style.outline.a > 0.f)
    {
        // Half the shorter side is the most an outline can take up. For a 100 x 20 rectangle and a
        // width of 15, ow becomes 10, the inner height is 0, and the ring turns into a solid
        // shape.
        float ow = std::min(style.outlineWidth, std::min(rect.w, rect.h) * 0.5f);
        Rect inner{rect.x + ow, rect.y + ow, rect.w - 2 * ow, rect.h - 2 * ow};
        std::vector<Vec2> outer = RoundedOutline(rect, style.cornerRadius);
        std::vector<Vec2> in;
        // With corner radius 8 and width 10 the inner radius would be 0 and give 4 points; raising
        // it to 0.001 keeps the 36 that the outer outline has.
        if (inner.w > 0 && inner.h > 0)
        {
            // Same point count as the outer outline, so the ring pairs them up.
            float r = std::max(0.f, style.cornerRadius - ow);
            in = RoundedOutline(inner, style.cornerRadius > 0 ? std::max(r, 0.001f) : 0.f);
        }
        SDL_Color col = ToSdl(style.outline);
        // A rounded ring a row at a time: the outer outline's span less the inner's.
        // Square rings stay triangle pairs, which fill as rectangles.
        if (im.direct() && style.cornerRadius > 0.f)
        {
            im.FillConvex(toPixels(outer),
                          in.size() == outer.size() ? toPixels(in) : std::vector<SDL_FPoint>{}, col);
            ++m_stats.drawCalls;
            return;
        }
        // With no inner outline, all its points collapse into the centre, so the ring fills the
        // whole shape.
        if (in.size() != outer.size()) in.assign(outer.size(), rect.Center());
        std::vector<SDL_Vertex> v;
        // Outer and inner points alternate: pair i sits at 2i and 2i + 1. Each step joins pair i
        // to the next with two triangles, and the modulo closes the ring; for 4 points the last
        // step joins 6 and 7 to 0 and 1.
        for (size_t i = 0; i < outer.size(); ++i)
        {
            Vec2 a = toPx(outer[i]), b = toPx(in[i]);
            v.push_back({{a.x, a.y}, col, {0, 0}});
            v.push_back({{b.x, b.y}, col, {0, 0}});
        }
        std::vector<int> idx;
        int n = int(outer.size());
        for (int i = 0; i < n; ++i)
        {
            int j = (i + 1) % n;
            int a0 = 2 * i, b0 = 2 * i + 1, a1 = 2 * j, b1 = 2 * j + 1;
            idx.insert(idx.end(), {a0, a1, b0, b0, a1, b1});
        }
        if (im.direct())
            im.FillTriangles(v, idx);
        else
            SDL_RenderGeometry(im.sdl, nullptr, v.data(), int(v.size()), idx.data(), int(idx.size()));
        ++m_stats.drawCalls;
    }
}

void Renderer::DrawLine(std::span<const Vec2> points, float width, Color color, bool closed)
{
    if (m_probing)
    {
        Probe(4, points.size(), width, closed);
        for (Vec2 p : points)
            Probe(p.x, p.y);
        ProbeColor(color);
        return;
    }
    Impl& im = *m_impl;
    if (points.size() < 2 || width <= 0.f || color.a <= 0.f) return;
    SDL_Color col = ToSdl(color);
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    size_t n = points.size();
    // A closed line has one more segment, from the last point back to the first, which the modulo
    // below picks up.
    size_t segs = closed ? n : n - 1;
    float hw = width * 0.5f;
    for (size_t s = 0; s < segs; ++s)
    {
        Vec2 a = points[s], b = points[(s + 1) % n];
        Vec2 dir = (b - a).Normalized();
        // Two equal points have no direction to place the sides by, so the segment is left out.
        if (dir.SqrLength() == 0.f) continue;
        // The direction turned by 90 degrees and stretched to half the width: going right at width
        // 12 gives (0, 6), so the quad reaches 6 units to either side.
        Vec2 nrm{-dir.y * hw, dir.x * hw};
        int base = int(v.size());
        for (Vec2 p : {a + nrm, b + nrm, b - nrm, a - nrm})
        {
            Vec2 q = CanvasToPixel(p);
            v.push_back({{q.x, q.y}, col, {0, 0}});
        }
        idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    if (!v.empty())
    {
        if (im.direct())
            im.FillTriangles(v, idx);
        else
            SDL_RenderGeometry(im.sdl, nullptr, v.data(), int(v.size()), idx.data(), int(idx.size()));
        ++m_stats.drawCalls;
    }
    // Round joints and caps, so bends have no notches. Translucent lines skip them,
    // as the overlap would show darker spots.
    if (!(color.a >= 0.999f && width * m_scale >= 3.f)) return;
    // The joints are one disc in one colour: looked up once for the whole line.
    const float dPx = 2.f * hw * m_scale;
    // A null disc, because the target is not drawn directly or the diameter is out of range, leads
    // to the slower path below with one DrawCircle per point.
    Impl::Raster* disc =
        im.direct() && dPx >= 0.5f && dPx <= 1024.f ? im.Disc(int(std::lround(std::max(dPx, 1.f)))) : nullptr;
    SDL_Surface* pm = disc ? im.Premultiplied(*disc, col) : nullptr;
    if (!pm)
    {
        for (size_t i = 0; i < n; ++i)
            DrawCircle(points[i], hw, color);
        return;
    }
    // Centred by the disc's real pixel width, not the exact diameter: 12 pixels around x = 100
    // start at 94.
    const float shown = float(disc->w);
    for (size_t i = 0; i < n; ++i)
    {
        const Vec2 c = CanvasToPixel(points[i]);
        im.Blend(pm, {0, 0, disc->w, disc->h}, int(std::round(c.x - shown * 0.5f)),
                 int(std::round(c.y - shown * 0.5f)));
        ++m_stats.drawCalls;
    }
}

// --- read back -------------------------------------------------------------------

Color Renderer::ReadPixel(Vec2 canvas) const
{
    const Impl& im = *m_impl;
    Vec2 p = CanvasToPixel(canvas);
    int x = int(std::floor(p.x)), y = int(std::floor(p.y));
    // Points outside the target read as transparent instead of running past the pixel buffer.
    if (x < 0 || y < 0 || x >= m_targetW || y >= m_targetH) return Color::Clear();
    Uint32 px = 0;
    if (im.surface)
    {
        // Waiting work is finished first, so the value read is what has been drawn up to now, even
        // in the middle of a frame.
        m_impl->Settle();
        SDL_RenderFlush(im.sdl);
        px = static_cast<const Uint32*>(im.surface->pixels)[y * (im.surface->pitch / 4) + x];
    }
    else
    {
        SDL_Rect r{x, y, 1, 1};
        if (SDL_RenderReadPixels(im.sdl, &r, SDL_PIXELFORMAT_ARGB8888, &px, 4) != 0) return Color::Clear();
    }
    // The pixel is packed as alpha, red, green, blue from the top byte down, so 0xFFFF0000 comes
    // back as opaque red.
    return {float((px >> 16) & 0xFF) / 255.f, float((px >> 8) & 0xFF) / 255.f, float(px & 0xFF) / 255.f,
            float((px >> 24) & 0xFF) / 255.f};
}

bool Renderer::SavePng(const std::filesystem::path& file) const
{
    const Impl& im = *m_impl;
    SDL_Surface* s = im.surface;
    // Set only when a window's picture had to be read back into a temporary image; each way out
    // frees it. An offscreen target saves its own surface and keeps it.
    SDL_Surface* owned = nullptr;
    if (s)
    {
        m_impl->Settle();
        SDL_RenderFlush(im.sdl);
    }
    else
    {
        owned = SDL_CreateRGBSurfaceWithFormat(0, m_targetW, m_targetH, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!owned ||
            SDL_RenderReadPixels(im.sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, owned->pixels, owned->pitch) != 0)
        {
            Log::Error("[Renderer.SavePng] cannot read the frame back: {}", SDL_GetError());
            if (owned) SDL_FreeSurface(owned);
            return false;
        }
        s = owned;
    }
    std::error_code ec;
    // A failure to create the folder is not reported here; the save below then fails and gets
    // logged.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // Write beside the target and rename, so a crash never leaves half a PNG.
    std::filesystem::path tmp = file;
    tmp += ".part";
    bool ok = IMG_SavePNG(s, tmp.string().c_str()) == 0;
    std::string err = ok ? "" : IMG_GetError();
    if (owned) SDL_FreeSurface(owned);
    if (ok)
    {
        std::filesystem::rename(tmp, file, ec);
        if (ec)
        {
            ok = false;
            err = ec.message();
        }
    }
    if (!ok)
    {
        // Whichever step failed, the partial file is removed and a PNG already at the target path
        // is left as it was. Its own error is ignored, as the message to report is already in err.
        std::filesystem::remove(tmp, ec);
        Log::Error("[Renderer.SavePng] cannot write {}: {}", file.string(), err);
    }
    return ok;
}

} // namespace engine
