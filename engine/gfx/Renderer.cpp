// The renderer over SDL_Renderer: the same drawing code serves a window (GPU or
// SDL's software renderer) and an offscreen image (a software renderer on an
// SDL_Surface). Sprites are SVGs rasterised by SDL2_image at the size they are
// drawn; text runs are rendered white by SDL2_ttf and tinted when drawn.
#include "engine/gfx/Renderer.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/FileUtil.h"
#include "engine/core/Resources.h"
#include "engine/gfx/Fonts.h"
#include "engine/gfx/RendererImpl.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace engine {

namespace {

constexpr uint64_t kRasterIdleFrames = 600;
constexpr uint64_t kTextIdleFrames = 120;
constexpr size_t kRasterBudgetBytes = size_t(192) << 20;

Uint8 To8(float v) { return Uint8(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }
SDL_Color ToSdl(Color c) { return {To8(c.r), To8(c.g), To8(c.b), To8(c.a)}; }
Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Rasters are made at a few sizes only, so a tween that scales a sprite does not
// rasterise it every frame: sizes snap to the nearest step of about 1/16 or less.
int Quantise(float px)
{
    int v = std::max(1, int(std::lround(px)));
    if (v <= 16) return v;
    int high = 1;
    while (high * 2 <= v) high *= 2;
    int step = std::max(2, high / 16);
    return std::max(step, (v + step / 2) / step * step);
}

SDL_Texture* MakeChecker(SDL_Renderer* r)
{
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] = ((x + y) & 1) ? 0xFFFF00FFu : 0xFF202020u;
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
    SDL_FreeSurface(s);
    if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    return t;
}

SDL_Texture* MakeDisc(SDL_Renderer* r)
{
    constexpr int n = 128;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, n, n, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            float dx = float(x) + 0.5f - n * 0.5f, dy = float(y) + 0.5f - n * 0.5f;
            float a = std::clamp(n * 0.5f - std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
            static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] = (Uint32(a * 255.f) << 24) | 0xFFFFFFu;
        }
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
    SDL_FreeSurface(s);
    if (t)
    {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    }
    return t;
}

SDL_Texture* TextureFrom(SDL_Renderer* r, SDL_Surface* s)
{
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
    if (t)
    {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    }
    return t;
}

// The SVG with its root sized to exactly `w` x `h` and told to stretch, so a sprite
// drawn wider than its art is rasterised at that shape instead of being scaled up
// from a smaller, aspect-kept raster. Null when the root has no viewBox to stretch.
std::optional<std::string> SvgAtSize(const std::string& svg, int w, int h)
{
    size_t open = svg.find("<svg");
    if (open == std::string::npos) return std::nullopt;
    size_t close = svg.find('>', open);
    if (close == std::string::npos) return std::nullopt;
    std::string tag = svg.substr(open, close - open);
    if (tag.find("viewBox") == std::string::npos) return std::nullopt;
    for (const char* attr : {" width", " height", " preserveAspectRatio"})
    {
        size_t at = 0;
        while ((at = tag.find(attr, at)) != std::string::npos)
        {
            size_t eq = at + std::strlen(attr);
            while (eq < tag.size() && tag[eq] == ' ') ++eq;
            if (eq >= tag.size() || tag[eq] != '=')
            {
                at = eq;
                continue;
            }
            size_t q = tag.find_first_of("\"'", eq);
            if (q == std::string::npos) break;
            size_t qe = tag.find(tag[q], q + 1);
            if (qe == std::string::npos) break;
            tag.erase(at, qe + 1 - at);
        }
    }
    tag += " width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" preserveAspectRatio=\"none\"";
    return svg.substr(0, open) + tag + svg.substr(close);
}

} // namespace

// --- Rect ------------------------------------------------------------------------

Rect Rect::Intersect(const Rect& a, const Rect& b)
{
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// --- Impl ------------------------------------------------------------------------

void Renderer::Impl::DestroyTextures()
{
    for (auto& [k, r] : rasters) SDL_DestroyTexture(r.tex);
    rasters.clear();
    rasterBytes = 0;
    for (auto& [k, t] : texts)
        for (auto& run : t.runs) SDL_DestroyTexture(run.tex);
    texts.clear();
}

void Renderer::Impl::Release()
{
    DestroyTextures();
    if (checker) SDL_DestroyTexture(checker);
    if (disc) SDL_DestroyTexture(disc);
    if (sdl) SDL_DestroyRenderer(sdl);
    if (surface) SDL_FreeSurface(surface);
    checker = disc = nullptr;
    sdl = nullptr;
    surface = nullptr;
    window = nullptr;
}

Renderer::Impl::~Impl() { Release(); }

std::unique_ptr<Renderer> RendererAccess::Make(std::unique_ptr<Renderer::Impl> impl, int widthPx, int heightPx)
{
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl), widthPx, heightPx));
}

// --- Renderer --------------------------------------------------------------------

Renderer::Renderer(std::unique_ptr<Impl> impl, int widthPx, int heightPx) : m_impl(std::move(impl))
{
    static bool imgStarted = (IMG_Init(IMG_INIT_PNG), true);
    (void)imgStarted;
    SDL_SetRenderDrawBlendMode(m_impl->sdl, SDL_BLENDMODE_BLEND);
    m_impl->checker = MakeChecker(m_impl->sdl);
    m_impl->disc = MakeDisc(m_impl->sdl);
    SetTargetSize(widthPx, heightPx);
}

Renderer::~Renderer() { Detach(); }

std::unique_ptr<Renderer> Renderer::CreateOffscreen(int widthPx, int heightPx)
{
    if (widthPx <= 0 || heightPx <= 0)
    {
        Log::Error("[Renderer.CreateOffscreen] bad size {}x{}", widthPx, heightPx);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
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
    m_targetW = std::max(1, widthPx);
    m_targetH = std::max(1, heightPx);
    UpdateMapping();
}

void Renderer::UpdateMapping()
{
    float s = std::min(float(m_targetW) / kCanvasWidth, float(m_targetH) / kCanvasHeight);
    if (s != m_scale) ClearCaches(); // rasters are made for one pixel scale
    m_scale = s;
    m_originPx = {float(m_targetW) * 0.5f, float(m_targetH) * 0.5f};
}

Vec2 Renderer::CanvasToPixel(Vec2 c) const { return {m_originPx.x + c.x * m_scale, m_originPx.y - c.y * m_scale}; }
Vec2 Renderer::PixelToCanvas(Vec2 p) const { return {(p.x - m_originPx.x) / m_scale, (m_originPx.y - p.y) / m_scale}; }

void Renderer::Attach(Engine& engine)
{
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

void Renderer::BeginFrame()
{
    Impl& im = *m_impl;
    ++im.frame;
    m_stats.drawCalls = 0;
    im.clips.clear();
    SDL_RenderSetClipRect(im.sdl, nullptr);
    SDL_Color lb = ToSdl(letterbox);
    SDL_SetRenderDrawColor(im.sdl, lb.r, lb.g, lb.b, 255);
    SDL_RenderClear(im.sdl);
    Vec2 tl = CanvasToPixel({-kCanvasWidth * 0.5f, kCanvasHeight * 0.5f});
    SDL_FRect canvas{tl.x, tl.y, kCanvasWidth * m_scale, kCanvasHeight * m_scale};
    SDL_Color bg = ToSdl(background);
    SDL_SetRenderDrawColor(im.sdl, bg.r, bg.g, bg.b, 255);
    SDL_RenderFillRectF(im.sdl, &canvas);
}

void Renderer::EndFrame()
{
    Impl& im = *m_impl;
    SDL_RenderPresent(im.sdl);
    if (im.frame % 30 != 0) return;
    // Forget what has not been drawn for a while (labels that are gone, sizes no longer used).
    for (auto it = im.texts.begin(); it != im.texts.end();)
    {
        if (im.frame - it->second.lastFrame > kTextIdleFrames)
        {
            for (auto& run : it->second.runs) SDL_DestroyTexture(run.tex);
            it = im.texts.erase(it);
        }
        else
            ++it;
    }
    for (auto it = im.rasters.begin(); it != im.rasters.end();)
    {
        bool idle = im.frame - it->second.lastFrame > kRasterIdleFrames;
        bool over = im.rasterBytes > kRasterBudgetBytes && it->second.lastFrame + 1 < im.frame;
        if (idle || over)
        {
            im.rasterBytes -= it->second.bytes;
            SDL_DestroyTexture(it->second.tex);
            it = im.rasters.erase(it);
        }
        else
            ++it;
    }
    m_stats.spriteCacheEntries = im.rasters.size();
}

void Renderer::RenderFrame(DrawList& list)
{
    if (!m_impl->sdl) return; // released with its window
    BeginFrame();
    // A drawable may unregister itself or others while drawing; walk a copy.
    std::vector<Drawable*> order = list.Sorted();
    for (Drawable* d : order)
        if (d->isRegistered()) d->Draw(*this);
    EndFrame();
}

// --- clipping --------------------------------------------------------------------

void Renderer::PushClip(const Rect& rect)
{
    Impl& im = *m_impl;
    Rect r = im.clips.empty() ? rect : Rect::Intersect(im.clips.back(), rect);
    im.clips.push_back(r);
    Vec2 tl = CanvasToPixel({r.x, r.yMax()});
    Vec2 br = CanvasToPixel({r.xMax(), r.y});
    SDL_Rect px{int(std::lround(tl.x)), int(std::lround(tl.y)), 0, 0};
    px.w = std::max(0, int(std::lround(br.x)) - px.x);
    px.h = std::max(0, int(std::lround(br.y)) - px.y);
    if (px.w == 0 || px.h == 0)
    {
        // SDL reads an empty clip as "no clip"; an off-target pixel clips everything.
        px = {-10, -10, 1, 1};
    }
    SDL_RenderSetClipRect(im.sdl, &px);
}

void Renderer::PopClip()
{
    Impl& im = *m_impl;
    if (im.clips.empty())
    {
        Log::Warn("[Renderer.PopClip] no clip to pop");
        return;
    }
    im.clips.pop_back();
    if (im.clips.empty())
        SDL_RenderSetClipRect(im.sdl, nullptr);
    else
    {
        Rect top = im.clips.back();
        im.clips.pop_back();
        PushClip(top);
    }
}

Rect Renderer::currentClip() const { return m_impl->clips.empty() ? kCanvasRect : m_impl->clips.back(); }

// --- sprites ---------------------------------------------------------------------

static const Renderer::Impl::SvgSource& LoadSvg(Renderer::Impl& im, const std::string& name)
{
    auto it = im.svgs.find(name);
    if (it != im.svgs.end()) return it->second;
    Renderer::Impl::SvgSource src;
    std::string file = "art/" + name + ".svg";
    Engine* e = Engine::Current();
    std::optional<std::filesystem::path> path;
    if (e)
        path = e->resources().Locate(file, false);
    else if (auto p = DefaultContentDir() / file; std::filesystem::exists(p))
        path = p;
    std::string why;
    if (!path)
        why = "missing";
    else if (auto bytes = ReadFile(*path); !bytes)
        why = "unreadable";
    else if (bytes->find("<svg") == std::string::npos)
        why = "not an SVG";
    else
    {
        SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), int(bytes->size()));
        SDL_Surface* s = rw ? IMG_LoadSVG_RW(rw) : nullptr;
        if (rw) SDL_RWclose(rw);
        if (!s || s->w <= 0 || s->h <= 0)
            why = std::string("broken (") + IMG_GetError() + ")";
        else
        {
            src.ok = true;
            src.natural = {float(s->w), float(s->h)};
            src.bytes = std::move(*bytes);
        }
        if (s) SDL_FreeSurface(s);
    }
    if (!src.ok && im.reported.insert(name).second)
        Log::Error("[Renderer.LoadSprite] art \"{}\" ({}) is {}; drawn as a placeholder", name, file, why);
    return im.svgs.emplace(name, std::move(src)).first->second;
}

// The texture of `name` rasterised at about `wPx` x `hPx`; null if the art failed.
static Renderer::Impl::Raster* RasterFor(Renderer::Impl& im, RendererStats& stats, const std::string& name, float wPx,
                                         float hPx)
{
    const auto& svg = LoadSvg(im, name);
    if (!svg.ok) return nullptr;
    int w = Quantise(std::min(wPx, 4096.f)), h = Quantise(std::min(hPx, 4096.f));
    std::string key = name;
    key += '@';
    key += std::to_string(w);
    key += 'x';
    key += std::to_string(h);
    auto it = im.rasters.find(key);
    if (it != im.rasters.end())
    {
        it->second.lastFrame = im.frame;
        return &it->second;
    }
    std::optional<std::string> sized = SvgAtSize(svg.bytes, w, h);
    const std::string& text = sized ? *sized : svg.bytes;
    SDL_RWops* rw = SDL_RWFromConstMem(text.data(), int(text.size()));
    SDL_Surface* s = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
    if (rw) SDL_RWclose(rw);
    Renderer::Impl::Raster r;
    if (s)
    {
        r.tex = TextureFrom(im.sdl, s);
        r.w = s->w;
        r.h = s->h;
        SDL_FreeSurface(s);
    }
    if (!r.tex) return nullptr;
    r.lastFrame = im.frame;
    r.bytes = size_t(r.w) * size_t(r.h) * 4;
    im.rasterBytes += r.bytes;
    ++stats.spritesRasterised;
    return &im.rasters.emplace(key, r).first->second;
}

bool Renderer::HasSprite(const std::string& name) { return LoadSvg(*m_impl, name).ok; }

Vec2 Renderer::SpriteNaturalSize(const std::string& name)
{
    const auto& svg = LoadSvg(*m_impl, name);
    return svg.ok ? svg.natural : Vec2{};
}

namespace {

// Local polygon (centre-relative, y up, half extents hw/hh) of a radial fill sweep.
std::vector<Vec2> RadialPolygon(float hw, float hh, const FillSpec& f)
{
    float amount = math::Clamp01(f.amount);
    // Start direction: top, right, bottom, left.
    static constexpr float kStart[4] = {90.f, 0.f, -90.f, 180.f};
    float a0 = kStart[((f.origin % 4) + 4) % 4] * math::kDeg2Rad;
    float dir = f.clockwise ? -1.f : 1.f;
    float sweep = amount * 2.f * math::kPi;
    auto edge = [&](float a) {
        float c = std::cos(a), s = std::sin(a);
        float t = std::min(std::abs(c) > 1e-6f ? hw / std::abs(c) : 1e9f, std::abs(s) > 1e-6f ? hh / std::abs(s) : 1e9f);
        return Vec2{c * t, s * t};
    };
    std::vector<Vec2> pts;
    pts.push_back({0, 0});
    pts.push_back(edge(a0));
    float corners[4] = {std::atan2(hh, hw), std::atan2(hh, -hw), std::atan2(-hh, -hw), std::atan2(-hh, hw)};
    std::vector<float> along;
    for (float c : corners)
    {
        // Distance along the sweep from the start to this corner, in [0, 2pi).
        float d = (c - a0) * dir;
        d = std::fmod(d, 2.f * math::kPi);
        if (d < 0) d += 2.f * math::kPi;
        if (d > 1e-5f && d < sweep) along.push_back(d);
    }
    std::sort(along.begin(), along.end());
    for (float d : along) pts.push_back(edge(a0 + dir * d));
    pts.push_back(edge(a0 + dir * sweep));
    return pts;
}

} // namespace

void Renderer::DrawSprite(const std::string& name, const SpriteDraw& d)
{
    Impl& im = *m_impl;
    if (d.size.x == 0 || d.size.y == 0 || d.tint.a <= 0.f) return;
    float wPx = std::abs(d.size.x) * m_scale, hPx = std::abs(d.size.y) * m_scale;
    if (wPx < 0.5f && hPx < 0.5f) return;
    Impl::Raster* raster = RasterFor(im, m_stats, name, wPx, hPx);
    SDL_Texture* tex = raster ? raster->tex : im.checker;
    if (!tex) return;
    int texW = raster ? raster->w : 4, texH = raster ? raster->h : 4;
    bool flipX = d.flipX != (d.size.x < 0), flipY = d.flipY != (d.size.y < 0);
    float hw = std::abs(d.size.x) * 0.5f, hh = std::abs(d.size.y) * 0.5f;
    const FillSpec& f = d.fill;
    float amount = math::Clamp01(f.amount);
    if (f.mode != FillMode::None && amount <= 0.f) return;

    // Local rectangle shown (centre-relative, y up) and its texture coordinates (v down).
    float x0 = -hw, x1 = hw, y0 = -hh, y1 = hh;
    if (f.mode == FillMode::Horizontal)
    {
        if (f.origin == 0) x1 = x0 + 2 * hw * amount;
        else x0 = x1 - 2 * hw * amount;
    }
    else if (f.mode == FillMode::Vertical)
    {
        if (f.origin == 0) y1 = y0 + 2 * hh * amount;
        else y0 = y1 - 2 * hh * amount;
    }
    auto uv = [&](Vec2 local) {
        float u = (local.x + hw) / (2 * hw), v = 1.f - (local.y + hh) / (2 * hh);
        if (flipX) u = 1.f - u;
        if (flipY) v = 1.f - v;
        return SDL_FPoint{u, v};
    };
    SDL_Color tint = ToSdl(d.tint);
    bool radial = f.mode == FillMode::Radial360 && amount < 1.f;
    Vec2 c = CanvasToPixel(d.center);

    if (!radial && d.rotationDeg == 0.f)
    {
        // The common case: an axis-aligned blit of (part of) the raster.
        SDL_FRect dst{c.x + x0 * m_scale, c.y - y1 * m_scale, (x1 - x0) * m_scale, (y1 - y0) * m_scale};
        SDL_FPoint t0 = uv({x0, y1}), t1 = uv({x1, y0});
        float su0 = std::min(t0.x, t1.x), su1 = std::max(t0.x, t1.x);
        float sv0 = std::min(t0.y, t1.y), sv1 = std::max(t0.y, t1.y);
        SDL_Rect src{int(std::lround(su0 * texW)), int(std::lround(sv0 * texH)), 0, 0};
        src.w = std::max(1, int(std::lround(su1 * texW)) - src.x);
        src.h = std::max(1, int(std::lround(sv1 * texH)) - src.y);
        SDL_SetTextureColorMod(tex, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(tex, tint.a);
        int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
        if (flip == 0)
            SDL_RenderCopyF(im.sdl, tex, &src, &dst);
        else
        {
            // The source rectangle was chosen in flipped space; mirror it back for SDL.
            if (flipX) src.x = texW - src.x - src.w;
            if (flipY) src.y = texH - src.y - src.h;
            SDL_RenderCopyExF(im.sdl, tex, &src, &dst, 0.0, nullptr, SDL_RendererFlip(flip));
        }
        ++m_stats.drawCalls;
        return;
    }

    std::vector<Vec2> poly;
    if (radial)
        poly = RadialPolygon(hw, hh, f);
    else
        poly = {{(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}, {x0, y1}};
    float rad = d.rotationDeg * math::kDeg2Rad, cs = std::cos(rad), sn = std::sin(rad);
    std::vector<SDL_Vertex> verts;
    verts.reserve(poly.size());
    for (Vec2 p : poly)
    {
        Vec2 r{p.x * cs - p.y * sn, p.x * sn + p.y * cs};
        verts.push_back({{c.x + r.x * m_scale, c.y - r.y * m_scale}, tint, uv(p)});
    }
    std::vector<int> idx;
    for (size_t i = 1; i + 1 < verts.size(); ++i)
    {
        idx.push_back(0);
        idx.push_back(int(i));
        idx.push_back(int(i + 1));
    }
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    SDL_RenderGeometry(im.sdl, tex, verts.data(), int(verts.size()), idx.data(), int(idx.size()));
    ++m_stats.drawCalls;
}

void Renderer::DrawSpriteSliced(const std::string& name, const SlicedDraw& d)
{
    Impl& im = *m_impl;
    if (d.rect.w <= 0 || d.rect.h <= 0 || d.tint.a <= 0.f) return;
    const auto& svg = LoadSvg(im, name);
    float border = std::min({d.border, d.rect.w * 0.5f, d.rect.h * 0.5f});
    if (!svg.ok || border <= 0.f)
    {
        SpriteDraw sd;
        sd.center = d.rect.Center();
        sd.size = d.rect.Size();
        sd.tint = d.tint;
        DrawSprite(name, sd);
        return;
    }
    // The SVG's corner quarter (a quarter of its shorter side) is the corner piece,
    // rasterised so that it is `border` canvas units as drawn.
    float srcBorderNatural = std::min(svg.natural.x, svg.natural.y) * 0.25f;
    float k = border * m_scale / srcBorderNatural;
    Impl::Raster* r = RasterFor(im, m_stats, name, svg.natural.x * k, svg.natural.y * k);
    if (!r) return;
    float bx = srcBorderNatural * float(r->w) / svg.natural.x, by = srcBorderNatural * float(r->h) / svg.natural.y;
    float sx[4] = {0, bx, float(r->w) - bx, float(r->w)};
    float sy[4] = {0, by, float(r->h) - by, float(r->h)};
    Vec2 tl = CanvasToPixel({d.rect.x, d.rect.yMax()});
    float bp = border * m_scale;
    float dx[4] = {tl.x, tl.x + bp, tl.x + d.rect.w * m_scale - bp, tl.x + d.rect.w * m_scale};
    float dy[4] = {tl.y, tl.y + bp, tl.y + d.rect.h * m_scale - bp, tl.y + d.rect.h * m_scale};
    SDL_Color tint = ToSdl(d.tint);
    SDL_SetTextureColorMod(r->tex, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(r->tex, tint.a);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
        {
            SDL_Rect src{int(std::lround(sx[i])), int(std::lround(sy[j])), 0, 0};
            src.w = int(std::lround(sx[i + 1])) - src.x;
            src.h = int(std::lround(sy[j + 1])) - src.y;
            // Snap destination edges to whole pixels so the pieces meet without seams.
            float l = std::round(dx[i]), t = std::round(dy[j]);
            SDL_FRect dst{l, t, std::round(dx[i + 1]) - l, std::round(dy[j + 1]) - t};
            if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) continue;
            SDL_RenderCopyF(im.sdl, r->tex, &src, &dst);
            ++m_stats.drawCalls;
        }
}

// --- shapes ----------------------------------------------------------------------

namespace {

// Outline of a rounded rectangle, clockwise in canvas space.
std::vector<Vec2> RoundedOutline(const Rect& r, float radius)
{
    radius = std::clamp(radius, 0.f, std::min(r.w, r.h) * 0.5f);
    std::vector<Vec2> pts;
    if (radius <= 0.f) return {{r.x, r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.y}, {r.x, r.y}};
    constexpr int kSeg = 8;
    Vec2 centres[4] = {{r.xMax() - radius, r.yMax() - radius},
                       {r.xMax() - radius, r.y + radius},
                       {r.x + radius, r.y + radius},
                       {r.x + radius, r.yMax() - radius}};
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

void Renderer::DrawRect(const Rect& rect, const RectStyle& style)
{
    Impl& im = *m_impl;
    if (rect.w <= 0 || rect.h <= 0) return;
    auto toPx = [&](Vec2 p) { return CanvasToPixel(p); };
    if (style.fill.a > 0.f)
    {
        SDL_Color col = ToSdl(style.fill);
        if (style.cornerRadius <= 0.f)
        {
            Vec2 tl = toPx({rect.x, rect.yMax()});
            SDL_FRect r{tl.x, tl.y, rect.w * m_scale, rect.h * m_scale};
            SDL_SetRenderDrawColor(im.sdl, col.r, col.g, col.b, col.a);
            SDL_RenderFillRectF(im.sdl, &r);
        }
        else
        {
            std::vector<Vec2> outline = RoundedOutline(rect, style.cornerRadius);
            std::vector<SDL_Vertex> v;
            v.push_back({{toPx(rect.Center()).x, toPx(rect.Center()).y}, col, {0, 0}});
            for (Vec2 p : outline)
            {
                Vec2 q = toPx(p);
                v.push_back({{q.x, q.y}, col, {0, 0}});
            }
            std::vector<int> idx;
            for (int i = 1; i < int(v.size()); ++i)
            {
                idx.push_back(0);
                idx.push_back(i);
                idx.push_back(i + 1 < int(v.size()) ? i + 1 : 1);
            }
            SDL_RenderGeometry(im.sdl, nullptr, v.data(), int(v.size()), idx.data(), int(idx.size()));
        }
        ++m_stats.drawCalls;
    }
    if (style.outlineWidth > 0.f && style.outline.a > 0.f)
    {
        float ow = std::min(style.outlineWidth, std::min(rect.w, rect.h) * 0.5f);
        Rect inner{rect.x + ow, rect.y + ow, rect.w - 2 * ow, rect.h - 2 * ow};
        std::vector<Vec2> outer = RoundedOutline(rect, style.cornerRadius);
        std::vector<Vec2> in;
        if (inner.w > 0 && inner.h > 0)
        {
            // Same point count as the outer outline, so the ring pairs them up.
            float r = std::max(0.f, style.cornerRadius - ow);
            in = RoundedOutline(inner, style.cornerRadius > 0 ? std::max(r, 0.001f) : 0.f);
        }
        if (in.size() != outer.size()) in.assign(outer.size(), rect.Center());
        SDL_Color col = ToSdl(style.outline);
        std::vector<SDL_Vertex> v;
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
        SDL_RenderGeometry(im.sdl, nullptr, v.data(), int(v.size()), idx.data(), int(idx.size()));
        ++m_stats.drawCalls;
    }
}

void Renderer::DrawCircle(Vec2 center, float radius, Color color)
{
    Impl& im = *m_impl;
    if (radius <= 0.f || color.a <= 0.f || !im.disc) return;
    Vec2 c = CanvasToPixel(center);
    float r = radius * m_scale;
    SDL_FRect dst{c.x - r, c.y - r, 2 * r, 2 * r};
    SDL_Color col = ToSdl(color);
    SDL_SetTextureColorMod(im.disc, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(im.disc, col.a);
    SDL_RenderCopyF(im.sdl, im.disc, nullptr, &dst);
    ++m_stats.drawCalls;
}

void Renderer::DrawLine(std::span<const Vec2> points, float width, Color color, bool closed)
{
    Impl& im = *m_impl;
    if (points.size() < 2 || width <= 0.f || color.a <= 0.f) return;
    SDL_Color col = ToSdl(color);
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    size_t n = points.size();
    size_t segs = closed ? n : n - 1;
    float hw = width * 0.5f;
    for (size_t s = 0; s < segs; ++s)
    {
        Vec2 a = points[s], b = points[(s + 1) % n];
        Vec2 dir = (b - a).Normalized();
        if (dir.SqrLength() == 0.f) continue;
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
        SDL_RenderGeometry(im.sdl, nullptr, v.data(), int(v.size()), idx.data(), int(idx.size()));
        ++m_stats.drawCalls;
    }
    // Round joints and caps, so bends have no notches. Translucent lines skip them,
    // as the overlap would show darker spots.
    if (color.a >= 0.999f && width * m_scale >= 3.f)
        for (size_t i = 0; i < n; ++i) DrawCircle(points[i], hw, color);
}

// --- text ------------------------------------------------------------------------

void Renderer::DrawText(const TextLayout& layout, Vec2 position, Vec2 pivot, Color tint,
                        std::span<const TextColorOverride> overrides)
{
    Impl& im = *m_impl;
    if (tint.a <= 0.f) return;
    Engine* engine = Engine::Current();
    Fonts* fonts = engine ? engine->GetService<Fonts>() : nullptr;
    if (!fonts)
    {
        if (!im.ownFonts) im.ownFonts = std::make_unique<Fonts>(DefaultContentDir() / "fonts");
        fonts = im.ownFonts.get();
    }
    const auto& runs = layout.runs();
    const auto& glyphs = layout.glyphs();
    Vec2 size = layout.blockSize();
    Vec2 topLeft{position.x - pivot.x * size.x, position.y + (1.f - pivot.y) * size.y};
    Vec2 tlPx = CanvasToPixel(topLeft);

    Impl::TextEntry& entry = im.texts[layout.id()];
    entry.lastFrame = im.frame;
    if (entry.version != layout.version() || entry.scale != m_scale || entry.fonts != fonts ||
        entry.runs.size() != runs.size())
    {
        for (auto& rt : entry.runs) SDL_DestroyTexture(rt.tex);
        entry.runs.assign(runs.size(), {});
        entry.version = layout.version();
        entry.scale = m_scale;
        entry.fonts = fonts;
        for (size_t i = 0; i < runs.size(); ++i)
        {
            const TextRun& run = runs[i];
            auto* face = static_cast<TTF_Font*>(fonts->FaceAt(int(std::lround(run.size * m_scale)), run.bold));
            bool blank = run.utf8.find_first_not_of(" \t") == std::string::npos;
            if (!face || blank) continue;
            SDL_Surface* s = TTF_RenderUTF8_Blended(face, run.utf8.c_str(), SDL_Color{255, 255, 255, 255});
            if (!s) continue;
            entry.runs[i] = {TextureFrom(im.sdl, s), s->w, s->h, TTF_FontAscent(face)};
            SDL_FreeSurface(s);
            ++m_stats.textRunsRendered;
        }
    }

    auto colourOf = [&](int ch, Color base) {
        for (auto it = overrides.rbegin(); it != overrides.rend(); ++it)
            if (ch >= it->firstChar && ch < it->firstChar + it->charCount) return it->color;
        return base;
    };
    for (size_t i = 0; i < runs.size(); ++i)
    {
        const TextRun& run = runs[i];
        const Impl::RunTexture& rt = entry.runs[i];
        float runLeft = std::round(tlPx.x + run.rect.x * m_scale);
        float baseline = std::round(tlPx.y + run.baseline * m_scale);
        if (!rt.tex)
        {
            bool faceMissing = !fonts->loaded(run.bold);
            if (faceMissing)
                for (int k = run.firstChar; k < run.firstChar + run.charCount; ++k)
                {
                    const GlyphBox& g = glyphs[size_t(k)];
                    if (g.codepoint == U' ') continue;
                    Rect box{topLeft.x + g.rect.x + g.rect.w * 0.1f, topLeft.y - g.rect.y - g.rect.h * 0.85f,
                             g.rect.w * 0.8f, g.rect.h * 0.6f};
                    DrawRect(box, RectStyle{Color::FromHex("#FF00FF80"), 0, run.size * 0.06f, Color::FromHex("#FF00FF")});
                }
        }
        else
        {
            // Split the run where the colour changes (overrides), drawing slices of its texture.
            int k = run.firstChar, end = run.firstChar + run.charCount;
            while (k < end)
            {
                Color col = colourOf(k, run.color);
                int j = k + 1;
                while (j < end && colourOf(j, run.color) == col) ++j;
                float sx0 = (glyphs[size_t(k)].rect.x - run.rect.x) * m_scale;
                float sx1 = j < end ? (glyphs[size_t(j)].rect.x - run.rect.x) * m_scale : float(rt.w);
                int x0 = std::clamp(int(std::lround(sx0)), 0, rt.w), x1 = std::clamp(int(std::lround(sx1)), 0, rt.w);
                if (k == run.firstChar) x0 = 0;
                if (x1 > x0)
                {
                    SDL_Color c = ToSdl(Mul(col, tint));
                    SDL_SetTextureColorMod(rt.tex, c.r, c.g, c.b);
                    SDL_SetTextureAlphaMod(rt.tex, c.a);
                    SDL_Rect src{x0, 0, x1 - x0, rt.h};
                    SDL_FRect dst{runLeft + float(x0), baseline - float(rt.ascentPx), float(x1 - x0), float(rt.h)};
                    SDL_RenderCopyF(im.sdl, rt.tex, &src, &dst);
                    ++m_stats.drawCalls;
                }
                k = j;
            }
        }
        if (run.underline)
        {
            float thick = std::max(run.size * 0.07f, 1.f / m_scale);
            float yCanvas = topLeft.y - run.baseline - run.size * 0.12f;
            int k = run.firstChar, end = run.firstChar + run.charCount;
            while (k < end)
            {
                Color col = colourOf(k, run.color);
                int j = k + 1;
                while (j < end && colourOf(j, run.color) == col) ++j;
                float x0 = glyphs[size_t(k)].rect.x, x1 = glyphs[size_t(j - 1)].rect.x + glyphs[size_t(j - 1)].rect.w;
                FillRect({topLeft.x + x0, yCanvas - thick * 0.5f, x1 - x0, thick}, Mul(col, tint));
                k = j;
            }
        }
    }
}

// --- read back -------------------------------------------------------------------

Color Renderer::ReadPixel(Vec2 canvas) const
{
    const Impl& im = *m_impl;
    Vec2 p = CanvasToPixel(canvas);
    int x = int(std::floor(p.x)), y = int(std::floor(p.y));
    if (x < 0 || y < 0 || x >= m_targetW || y >= m_targetH) return Color::Clear();
    Uint32 px = 0;
    if (im.surface)
    {
        SDL_RenderFlush(im.sdl);
        px = static_cast<const Uint32*>(im.surface->pixels)[y * (im.surface->pitch / 4) + x];
    }
    else
    {
        SDL_Rect r{x, y, 1, 1};
        if (SDL_RenderReadPixels(im.sdl, &r, SDL_PIXELFORMAT_ARGB8888, &px, 4) != 0) return Color::Clear();
    }
    return {float((px >> 16) & 0xFF) / 255.f, float((px >> 8) & 0xFF) / 255.f, float(px & 0xFF) / 255.f,
            float((px >> 24) & 0xFF) / 255.f};
}

bool Renderer::SavePng(const std::filesystem::path& file) const
{
    const Impl& im = *m_impl;
    SDL_Surface* s = im.surface;
    SDL_Surface* owned = nullptr;
    if (s)
        SDL_RenderFlush(im.sdl);
    else
    {
        owned = SDL_CreateRGBSurfaceWithFormat(0, m_targetW, m_targetH, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!owned || SDL_RenderReadPixels(im.sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, owned->pixels, owned->pitch) != 0)
        {
            Log::Error("[Renderer.SavePng] cannot read the frame back: {}", SDL_GetError());
            if (owned) SDL_FreeSurface(owned);
            return false;
        }
        s = owned;
    }
    std::error_code ec;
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
        std::filesystem::remove(tmp, ec);
        Log::Error("[Renderer.SavePng] cannot write {}: {}", file.string(), err);
    }
    return ok;
}

} // namespace engine
