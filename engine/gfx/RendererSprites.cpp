// Sprites: SVG art loaded once per name, rasterised by SDL2_image at the size,
// angle and mirroring it is drawn with, cached by all of those, and drawn as plain
// blits. Missing or broken art is logged once and drawn as a magenta checker.
#include "engine/core/Engine.h"
#include "engine/core/FileUtil.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/RendererImpl.h"

#include <SDL_image.h>

#include <charconv>
#include <cstdio>
#include <optional>

namespace engine
{

using namespace gfxdetail;

namespace
{

// Tinted makes room by dropping the copy drawn longest ago once a raster holds this many.
constexpr int kMaxVariants = 8;  // tinted copies kept per raster
constexpr int kChurnWindow = 60; // frames
constexpr int kChurnLimit = 8;   // frames with a cache miss of one sprite within the window
// Caps the size before turning, so a turned raster's bounding box can still come out larger.
// DrawSprite stretches the capped raster up to the size asked for.
constexpr float kMaxRasterPx = 4096.f;

// Sizes of a sprite that keeps changing size (a tween) snap to steps of about 1/16,
// so it is not rasterised anew every frame.
int Quantise(int v)
{
    if (v <= 16) return v;
    int high = 1;
    while (high * 2 <= v)
        high *= 2;
    // The step is a sixteenth of the largest power of two not above v, and at least 2. For v = 101
    // that power is 64 and the step 4, so 101 becomes 100 and 102 becomes 104; 17 becomes 18.
    int step = std::max(2, high / 16);
    return std::max(step, (v + step / 2) / step * step);
}

struct ViewBox
{
    float x = 0, y = 0, w = 0, h = 0;
};

// Gives nullopt when the attribute is absent, unquoted, short of four numbers or without a
// positive size; Reroot then falls back on the natural size.
std::optional<ViewBox> ParseViewBox(const std::string& tag)
{
    size_t at = tag.find("viewBox");
    if (at == std::string::npos) return std::nullopt;
    size_t q = tag.find_first_of("\"'", at);
    if (q == std::string::npos) return std::nullopt;
    // The value ends at the same kind of quote that opened it, so both quoting styles of XML work.
    size_t qe = tag.find(tag[q], q + 1);
    if (qe == std::string::npos) return std::nullopt;
    std::string v = tag.substr(q + 1, qe - q - 1);
    // SVG allows commas between the numbers, but the sscanf format below skips only white space.
    for (char& c : v)
        if (c == ',') c = ' ';
    ViewBox b;
    if (std::sscanf(v.c_str(), "%f %f %f %f", &b.x, &b.y, &b.w, &b.h) != 4 || b.w <= 0 || b.h <= 0)
        return std::nullopt;
    return b;
}

// The art re-rooted so that SDL2_image rasterises it stretched to w x h, mirrored,
// and turned by `angleDeg` (counter-clockwise on screen) inside an outW x outH image.
std::optional<std::string> Reroot(const std::string& svg, Vec2 natural, int w, int h, int angleDeg, bool fx,
                                  bool fy, int& outW, int& outH)
{
    // Of the old root tag only the viewBox is read. What lies between it and the last closing tag
    // is wrapped in a new root whose units are output pixels. The failing returns come before outW
    // and outH are written, so the caller's values stand.
    size_t open = svg.find("<svg");
    if (open == std::string::npos) return std::nullopt;
    size_t close = svg.find('>', open);
    size_t end = svg.rfind("</svg>");
    if (close == std::string::npos || end == std::string::npos || end < close) return std::nullopt;
    std::string tag = svg.substr(open, close - open);
    ViewBox vb = ParseViewBox(tag).value_or(ViewBox{0, 0, natural.x, natural.y});
    if (vb.w <= 0 || vb.h <= 0) return std::nullopt;
    float a = float(angleDeg) * math::kDeg2Rad;
    float c = std::abs(std::cos(a)), s = std::abs(std::sin(a));
    // Bounding box of the turned w x h rectangle: 100 x 50 at 90 degrees gives 50 x 100. The
    // cosine of 90 degrees is not quite zero in floats, and without the 0.01 taken off, that trace
    // could round 50 up to 51.
    outW = std::max(1, int(std::ceil(float(w) * c + float(h) * s - 0.01f)));
    outH = std::max(1, int(std::ceil(float(w) * s + float(h) * c - 0.01f)));
    char head[512];
    // SVG applies the transforms from right to left: move the viewBox corner to the origin,
    // stretch to w x h, centre on the origin, mirror, turn, then move to the middle of the output.
    // Mirroring therefore happens in the art's own axes, before the turn. SVG's positive rotation
    // is clockwise on screen, hence the minus.
    std::snprintf(
        head, sizeof head,
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">"
        "<g transform=\"translate(%g %g) rotate(%d) scale(%d %d) translate(%g %g) scale(%g %g) translate(%g "
        "%g)\">",
        outW, outH, outW, outH, outW * 0.5, outH * 0.5, -angleDeg, fx ? -1 : 1, fy ? -1 : 1, -w * 0.5,
        -h * 0.5, double(w) / vb.w, double(h) / vb.h, double(-vb.x), double(-vb.y));
    return std::string(head) + svg.substr(close + 1, end - close - 1) + "</g></svg>";
}

// Takes over `s`: the caller must use only the result, which is `s` itself when it already has the
// format. The input is freed even if the conversion fails, and null passes through.
SDL_Surface* ToArgb(SDL_Surface* s)
{
    if (!s || s->format->format == SDL_PIXELFORMAT_ARGB8888) return s;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    return c;
}

} // namespace

// Raster has no destructor and copies share their pointers, so this must run once for each set of
// SDL objects. It leaves `rasterBytes` and `discByDiameter` alone; whoever drops a raster from the
// cache has to keep those in step.
void Renderer::Impl::Raster::Free()
{
    if (tex) SDL_DestroyTexture(tex);
    if (surf) SDL_FreeSurface(surf);
    for (auto& v : variants)
    {
        if (v.tex) SDL_DestroyTexture(v.tex);
        if (v.pm) SDL_FreeSurface(v.pm);
    }
    tex = nullptr;
    surf = nullptr;
    variants.clear();
}

SDL_Texture* Renderer::Impl::Tinted(Raster& r, SDL_Color tint)
{
    bool plain = tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255;
    if (!software || !r.surf || plain)
    {
        // Modulation stays on a texture after the draw, so it is set even for plain white;
        // otherwise an earlier tint would show again.
        SDL_SetTextureColorMod(r.tex, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(r.tex, tint.a);
        return r.tex;
    }
    // Channels to 1/64 steps: fades and pulses reuse a few copies.
    auto q = [](Uint8 v) { return Uint8(v == 255 ? 255 : (v & 0xFC)); };
    // 255 is kept apart because masking would turn it into 252 and make opaque sprites slightly
    // see-through. Other values drop their two low bits, so 203 and 200 share one copy.
    SDL_Color k{q(tint.r), q(tint.g), q(tint.b), q(tint.a)};
    uint32_t key = Pack(k);
    // A matching entry that holds no texture does not count; a new one is baked and added beside
    // it.
    for (auto& v : r.variants)
        if (v.tint == key && v.tex)
        {
            v.lastFrame = frame;
            return v.tex;
        }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, r.w, r.h, 32, SDL_PIXELFORMAT_ARGB8888);
    // When the copy cannot be made, the sprite is still drawn, from the raster's own texture.
    if (!s) return r.tex;
    for (int y = 0; y < r.h; ++y)
    {
        const Uint32* src =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(r.surf->pixels) + y * r.surf->pitch);
        Uint32* dst = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < r.w; ++x)
        {
            Uint32 p = src[x];
            // Adding 127 before dividing by 255 rounds to the nearest value, and a factor of 255
            // leaves the channel unchanged. For example 200 tinted by 128 gives 25727 / 255 = 100.
            Uint32 a = ((p >> 24) * k.a + 127) / 255, rr = (((p >> 16) & 0xFF) * k.r + 127) / 255;
            Uint32 g = (((p >> 8) & 0xFF) * k.g + 127) / 255, b = ((p & 0xFF) * k.b + 127) / 255;
            dst[x] = (a << 24) | (rr << 16) | (g << 8) | b;
        }
    }
    SDL_Texture* t = TextureFrom(sdl, s);
    SDL_FreeSurface(s);
    if (!t) return r.tex;
    // The texture returned below belongs to the raster's variant list, so it should be drawn
    // before further Tinted calls on the same raster, which may evict it here.
    if (int(r.variants.size()) >= kMaxVariants)
    {
        auto oldest =
            std::min_element(r.variants.begin(), r.variants.end(),
                             [](const auto& a, const auto& b) { return a.lastFrame < b.lastFrame; });
        if (oldest->tex) SDL_DestroyTexture(oldest->tex);
        if (oldest->pm) SDL_FreeSurface(oldest->pm);
        r.variants.erase(oldest);
    }
    r.variants.push_back({key, t, nullptr, frame});
    return t;
}

Renderer::Impl::Raster* Renderer::Impl::Disc(int d)
{
    // Diameters above 1024 get the 1024 disc, and DrawCircle stretches it. The clamp also bounds
    // the size of `discByDiameter`, which is indexed by diameter.
    d = std::clamp(d, 1, 1024);
    if (size_t(d) < discByDiameter.size())
        if (Raster* known = discByDiameter[size_t(d)])
        {
            known->lastFrame = frame;
            return known;
        }
    // The kept pointer stays good while other rasters are added, since unordered_map does not move
    // its elements when it grows. Erasing the raster would leave it dangling.
    auto remember = [&](Raster* r)
    {
        if (discByDiameter.size() <= size_t(d)) discByDiameter.resize(size_t(d) + 1, nullptr);
        discByDiameter[size_t(d)] = r;
        return r;
    };
    std::string key = "#disc@" + std::to_string(d);
    auto it = rasters.find(key);
    if (it != rasters.end())
    {
        it->second.lastFrame = frame;
        return remember(&it->second);
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, d, d, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    float r = float(d) * 0.5f;
    for (int y = 0; y < d; ++y)
        for (int x = 0; x < d; ++x)
        {
            // Alpha falls from 1 to 0 over one pixel across the rim, measured from pixel centres.
            // With d = 4 the radius is 2: the corner pixel lies 2.12 from the centre and gets
            // 0.38, its neighbour lies 1.58 away and gets 0.92.
            float dx = float(x) + 0.5f - r, dy = float(y) + 0.5f - r;
            float a = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.f, 1.f);
            // The colour is white even where alpha is zero, so multiplying by a tint yields
            // exactly that tint and smooth filtering brings in no dark fringe.
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x] =
                (Uint32(a * 255.f) << 24) | 0xFFFFFFu;
        }
    Raster ra;
    ra.tex = TextureFrom(sdl, s);
    ra.w = ra.h = d;
    ra.lastFrame = frame;
    // Software mode keeps the surface beside the texture, so its pixels count twice towards the
    // cache size.
    ra.bytes = size_t(d) * size_t(d) * 4 * (software ? 2 : 1);
    if (software)
        ra.surf = s;
    else
        SDL_FreeSurface(s);
    // A failed disc is not cached, so the next call tries again. Free also releases the surface
    // kept in software mode.
    if (!ra.tex)
    {
        ra.Free();
        return nullptr;
    }
    rasterBytes += ra.bytes;
    // The map gets a copy of `ra` that shares its pointers; from here the cached copy owns them,
    // and `ra` going out of scope frees nothing.
    return remember(&rasters.emplace(key, ra).first->second);
}

namespace
{

// Failures are cached like successes, so a missing file is not looked for on each draw. The
// reference stays valid while further art is loaded, but not once the entry is erased.
const Renderer::Impl::SvgSource& LoadSvg(Renderer::Impl& im, const std::string& name)
{
    auto it = im.svgs.find(name);
    if (it != im.svgs.end()) return it->second;
    Renderer::Impl::SvgSource src;
    std::string file = "art/" + name + ".svg";
    Engine* e = Engine::Current();
    std::optional<std::filesystem::path> path;
    // With a running engine its resources decide where the art lives; without one the default
    // content folder is used.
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
    else if (bytes->find('>', bytes->find("<svg")) == std::string::npos ||
             bytes->rfind("</svg>") == std::string::npos)
        why = "cut short (no closing </svg>)"; // the SVG parser leaks on such files, so they stop here
    else
    {
        // The stream reads straight from `bytes`, so it has to be closed before the buffer is
        // moved into `src`. This trial rasterisation proves that the art parses and gives its
        // natural size; its pixels are thrown away.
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
    // The insert succeeds only for a name not yet in the set, which limits the log to one line per
    // name.
    if (!src.ok && im.reported.insert(name).second)
        Log::Error("[Renderer.LoadSprite] art \"{}\" ({}) is {}; drawn as a placeholder", name, file, why);
    return im.svgs.emplace(name, std::move(src)).first->second;
}

struct RasterRequest
{
    float wPx = 0, hPx = 0; // size before turning, target pixels
    int angle = 0;          // degrees, counter-clockwise
    bool flipX = false, flipY = false;
};

// `name` rasterised for `req`, with the size it was made at in `localW/H`; null if the art failed.
Renderer::Impl::Raster* RasterFor(Renderer::Impl& im, RendererStats& stats, const std::string& name,
                                  RasterRequest req, int& localW, int& localH)
{
    const auto& svg = LoadSvg(im, name);
    if (!svg.ok) return nullptr;
    // The size is kept within 1 to kMaxRasterPx whole pixels, so a tiny sprite still gets a
    // raster.
    int w = std::max(1, int(std::lround(std::min(req.wPx, kMaxRasterPx))));
    int h = std::max(1, int(std::lround(std::min(req.hPx, kMaxRasterPx))));
    // Brings equal turns to one key in 0 to 359: -90 becomes 270 and 450 becomes 90.
    int angle = ((req.angle % 360) + 360) % 360;
    // "@" w "x" h "r" angle ["fx"] ["fy"] after the name; written by hand, as every
    // sprite drawn asks for its key and a formatted print costs more than the lookup.
    auto keyOf = [&](int kw, int kh, int ka)
    {
        char key[64];
        char* at = key;
        char* const end = key + sizeof key;
        // The figures are bounded far below the key's room; the check only keeps a
        // bad size from ever writing past it.
        auto put = [&](char c)
        {
            if (at != end) *at++ = c;
        };
        // If the digits did not fit, to_chars would return `end`, and the later calls of `put`
        // would then write nothing.
        auto number = [&](int v) { at = std::to_chars(at, end, v).ptr; };
        put('@');
        number(kw);
        put('x');
        number(kh);
        put('r');
        number(ka);
        if (req.flipX)
        {
            put('f');
            put('x');
        }
        if (req.flipY)
        {
            put('f');
            put('y');
        }
        std::string full;
        full.reserve(name.size() + size_t(at - key));
        full.append(name).append(key, at);
        return full;
    };
    std::string fullKey = keyOf(w, h, angle);
    auto it = im.rasters.find(fullKey);
    if (it == im.rasters.end())
    {
        // A sprite that misses the cache frame after frame is being animated (a
        // scale or spin tween): it then snaps to stepped sizes and angles, so it
        // soon reuses rasters instead of making one per frame. Many sizes of one
        // sprite in a single frame (a static scene) do not count.
        auto& churn = im.churn[name];
        // Starts a new count once the window has passed. Until then a sprite that has reached the
        // limit keeps snapping whenever its exact size is not cached.
        if (im.frame - churn.since > uint64_t(kChurnWindow)) churn = {im.frame, 0, 0};
        if (churn.lastMiss != im.frame)
        {
            ++churn.frames;
            churn.lastMiss = im.frame;
        }
        if (churn.frames >= kChurnLimit)
        {
            w = Quantise(w);
            h = Quantise(h);
            // Rounds to the nearest 5 degrees: 43 becomes 45 and 42 becomes 40, while 358 becomes
            // 360 and wraps to 0.
            angle = (angle + 2) / 5 * 5 % 360;
            fullKey = keyOf(w, h, angle);
            // The snapped size needs its own lookup. This hit is what saves the work: the tween's
            // next sizes mostly land on a raster that exists already.
            it = im.rasters.find(fullKey);
        }
    }
    // Reports the size before turning, which may have been capped or snapped, whereas the raster's
    // own w and h are those of the turned bounding box. Callers compare the two to find the scale.
    localW = w;
    localH = h;
    if (it != im.rasters.end())
    {
        it->second.lastFrame = im.frame;
        return &it->second;
    }
    int outW = w, outH = h;
    std::optional<std::string> text =
        Reroot(svg.bytes, svg.natural, w, h, angle, req.flipX, req.flipY, outW, outH);
    const std::string& bytes = text ? *text : svg.bytes;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    // IMG_LoadSizedSVG_RW does not close the stream, hence the close below. ToArgb matters because
    // the tinting loops read the pixels as 32-bit ARGB.
    SDL_Surface* s = rw ? ToArgb(IMG_LoadSizedSVG_RW(rw, outW, outH)) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!s) return nullptr;
    Renderer::Impl::Raster r;
    r.tex = TextureFrom(im.sdl, s);
    r.w = s->w;
    r.h = s->h;
    if (!text)
    {
        // Art without a usable root was rasterised keeping its aspect; treat that as its size.
        localW = r.w;
        localH = r.h;
    }
    if (im.software)
        r.surf = s;
    else
        SDL_FreeSurface(s);
    // Nothing is cached on failure, so the art is rasterised again on the next draw.
    if (!r.tex)
    {
        r.Free();
        return nullptr;
    }
    r.lastFrame = im.frame;
    r.bytes = size_t(r.w) * size_t(r.h) * 4 * (im.software ? 2 : 1);
    im.rasterBytes += r.bytes;
    ++stats.spritesRasterised;
    return &im.rasters.emplace(fullKey, r).first->second;
}

// Local polygon (centre-relative, y up, half extents hw/hh) of a radial fill sweep.
std::vector<Vec2> RadialPolygon(float hw, float hh, const FillSpec& f)
{
    float amount = math::Clamp01(f.amount);
    static constexpr float kStart[4] = {90.f, 0.f, -90.f, 180.f}; // top, right, bottom, left
    // The double modulo brings negative origins into range too, so -1 selects the last entry.
    float a0 = kStart[((f.origin % 4) + 4) % 4] * math::kDeg2Rad;
    float dir = f.clockwise ? -1.f : 1.f;
    float sweep = amount * 2.f * math::kPi;
    // Follows a ray from the centre to the nearer of the vertical and horizontal sides. With hw =
    // 2 and hh = 1, a ray at 45 degrees has t = min(2.83, 1.41) and ends at (1, 1). The 1e9 stands
    // in for a side the ray runs parallel to, avoiding a division by zero.
    auto edge = [&](float a)
    {
        float c = std::cos(a), s = std::sin(a);
        float t = std::min(std::abs(c) > 1e-6f ? hw / std::abs(c) : 1e9f,
                           std::abs(s) > 1e-6f ? hh / std::abs(s) : 1e9f);
        return Vec2{c * t, s * t};
    };
    std::vector<Vec2> pts{{0, 0}, edge(a0)};
    float corners[4] = {std::atan2(hh, hw), std::atan2(hh, -hw), std::atan2(-hh, -hw), std::atan2(-hh, hw)};
    std::vector<float> along;
    // Corners passed by the sweep must become points, or the outline would cut straight across
    // them. For a square filled a quarter clockwise from the top, only the corner at 45 degrees
    // lies within the 90 degree sweep, giving the centre, top middle, top right corner and right
    // middle.
    for (float c : corners)
    {
        float d = std::fmod((c - a0) * dir, 2.f * math::kPi);
        if (d < 0) d += 2.f * math::kPi;
        if (d > 1e-5f && d < sweep) along.push_back(d);
    }
    // The corners are listed in a fixed order, but the fan needs them in the order the sweep meets
    // them.
    std::sort(along.begin(), along.end());
    for (float d : along)
        pts.push_back(edge(a0 + dir * d));
    pts.push_back(edge(a0 + dir * sweep));
    return pts;
}

} // namespace

// Asking loads the art if needed, and logs it if it fails.
bool Renderer::HasSprite(const std::string& name)
{
    return LoadSvg(*m_impl, name).ok;
}

// Art that failed to load has a zero size.
Vec2 Renderer::SpriteNaturalSize(const std::string& name)
{
    const auto& svg = LoadSvg(*m_impl, name);
    return svg.ok ? svg.natural : Vec2{};
}

void Renderer::DrawSprite(const std::string& name, const SpriteDraw& d)
{
    // While probing, the arguments are handed to the probe calls and nothing is loaded or drawn.
    // This comes before the early returns below, so draws that would show nothing are probed too.
    if (m_probing)
    {
        Probe(5, d.center.x, d.center.y, d.size.x, d.size.y, d.rotationDeg, d.flipX, d.flipY);
        Probe(d.fill.mode, d.fill.amount, d.fill.origin, d.fill.clockwise);
        ProbeColor(d.tint);
        ProbeString(name);
        return;
    }
    Impl& im = *m_impl;
    if (!im.sdl || d.size.x == 0 || d.size.y == 0 || d.tint.a <= 0.f) return;
    float wPx = std::abs(d.size.x) * m_scale, hPx = std::abs(d.size.y) * m_scale;
    if (wPx < 0.5f || hPx < 0.5f) return;
    const FillSpec& f = d.fill;
    float amount = math::Clamp01(f.amount);
    // The amount counts only when there is a fill mode; a sprite without one is drawn whole even
    // if its amount is zero.
    if (f.mode != FillMode::None && amount <= 0.f) return;
    // A negative size mirrors the sprite, and together with the matching flip flag the two cancel
    // out.
    bool flipX = d.flipX != (d.size.x < 0), flipY = d.flipY != (d.size.y < 0);
    float hw = std::abs(d.size.x) * 0.5f, hh = std::abs(d.size.y) * 0.5f;
    SDL_Color tint = ToSdl(d.tint);
    Vec2 c = CanvasToPixel(d.center);
    // A complete fill needs no cutting, so it takes the ordinary path with its cached, turned
    // raster.
    bool radial = f.mode == FillMode::Radial360 && amount < 1.f;
    bool strip = (f.mode == FillMode::Horizontal || f.mode == FillMode::Vertical) && amount < 1.f;
    int angle = int(std::lround(d.rotationDeg));
    bool turned = angle % 360 != 0;

    // The placeholder covers the sprite's unturned rectangle and ignores fill and mirroring; from
    // the tint it takes only the alpha.
    if (!LoadSvg(im, name).ok)
    {
        if (!im.checker) return;
        SDL_FRect dst{c.x - wPx * 0.5f, c.y - hPx * 0.5f, wPx, hPx};
        SDL_SetTextureColorMod(im.checker, 255, 255, 255);
        SDL_SetTextureAlphaMod(im.checker, tint.a);
        im.SdlDraws(&dst);
        SDL_RenderCopyF(im.sdl, im.checker, nullptr, &dst);
        ++m_stats.drawCalls;
        return;
    }

    // An upright strip can be cut with a source rectangle further down, but a turned one has
    // slanted edges. The triangles do the turning themselves, which is why the raster is asked for
    // at angle 0.
    if (radial || (strip && turned))
    {
        // Pie slices and turned strips are textured triangles over the unturned raster.
        int lw = 0, lh = 0;
        Impl::Raster* r = RasterFor(im, m_stats, name, {wPx, hPx, 0, flipX, flipY}, lw, lh);
        if (!r) return;
        std::vector<Vec2> poly;
        if (radial)
            poly = RadialPolygon(hw, hh, f);
        else
        {
            float x0 = -hw, x1 = hw, y0 = -hh, y1 = hh;
            // Origin 0 keeps the left edge, or the bottom one for vertical fills since y points up
            // here, and moves the opposite edge. With hw = 50 and an amount of 0.25, x1 becomes
            // -50 + 25 = -25.
            if (f.mode == FillMode::Horizontal)
                (f.origin == 0 ? x1 : x0) = (f.origin == 0 ? x0 + 2 * hw * amount : x1 - 2 * hw * amount);
            else
                (f.origin == 0 ? y1 : y0) = (f.origin == 0 ? y0 + 2 * hh * amount : y1 - 2 * hh * amount);
            // Like RadialPolygon's result, this starts with an inner point for the fan to share.
            // The first corner is repeated at the end to close the loop, so six points make four
            // triangles.
            poly = {{(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}, {x0, y1}};
        }
        float rad = d.rotationDeg * math::kDeg2Rad, cs = std::cos(rad), sn = std::sin(rad);
        std::vector<SDL_Vertex> verts;
        verts.reserve(poly.size());
        for (Vec2 p : poly)
        {
            // The point is turned with y up and then flipped into target pixels, whereas the
            // texture position comes from the unturned point. That keeps the picture fixed to the
            // shape as it turns.
            Vec2 q{p.x * cs - p.y * sn, p.x * sn + p.y * cs};
            SDL_FPoint uv{(p.x + hw) / (2 * hw), 1.f - (p.y + hh) / (2 * hh)};
            verts.push_back({{c.x + q.x * m_scale, c.y - q.y * m_scale}, {255, 255, 255, 255}, uv});
        }
        std::vector<int> idx;
        for (int i = 1; i + 1 < int(verts.size()); ++i)
            idx.insert(idx.end(), {0, i, i + 1});
        SDL_Texture* tex = im.Tinted(*r, tint);
        // This must come before the SDL draw, or a clear still waiting would later wipe the
        // triangles. Passing no rectangle gives up the partial restore of the kept layer.
        im.SdlDraws();
        SDL_RenderGeometry(im.sdl, tex, verts.data(), int(verts.size()), idx.data(), int(idx.size()));
        ++m_stats.drawCalls;
        return;
    }

    int lw = 0, lh = 0;
    Impl::Raster* r = RasterFor(im, m_stats, name, {wPx, hPx, angle, flipX, flipY}, lw, lh);
    if (!r) return;
    // Drawn 1:1 when the raster was made for this size, which SDL's blitter does fastest.
    bool exact = lw == int(std::lround(wPx)) && lh == int(std::lround(hPx));
    // A sprite wanted 101 pixels wide but rasterised at 100 is drawn at 1.01. The same factor is
    // applied to the turned bounding box, whose size differs from lw x lh.
    float sx = exact ? 1.f : wPx / float(lw), sy = exact ? 1.f : hPx / float(lh);
    float dw = float(r->w) * sx, dh = float(r->h) * sy;
    SDL_FRect dst{c.x - dw * 0.5f, c.y - dh * 0.5f, dw, dh};
    // A 1:1 copy has to start on a whole pixel, or it would be resampled; the casts to int in the
    // Blend call rely on this too.
    if (exact)
    {
        dst.x = std::round(dst.x);
        dst.y = std::round(dst.y);
    }
    SDL_Rect src{0, 0, r->w, r->h};
    if (strip)
    {
        // The shown part, in the drawn image's own orientation (fills follow what is seen).
        float k = amount;
        if (f.mode == FillMode::Horizontal)
        {
            // At least one column stays visible for a very small amount. With a raster 200 wide,
            // an amount of 0.25 and a nonzero origin, 50 columns are kept from src.x = 150, and
            // the destination moves right by the same 150, scaled.
            int keep = std::max(1, int(std::lround(float(r->w) * k)));
            if (f.origin != 0) src.x = r->w - keep;
            src.w = keep;
            dst.x += float(src.x) * sx;
            dst.w = float(keep) * sx;
        }
        else
        {
            int keep = std::max(1, int(std::lround(float(r->h) * k)));
            if (f.origin == 0) src.y = r->h - keep; // from the bottom: the lower rows of the image
            src.h = keep;
            dst.y += float(src.y) * sy;
            dst.h = float(keep) * sy;
        }
    }
    if (exact && im.direct())
        im.Blend(im.Premultiplied(*r, tint), src, int(dst.x), int(dst.y));
    else
    {
        im.SdlDraws(&dst);
        SDL_RenderCopyF(im.sdl, im.Tinted(*r, tint), &src, &dst);
        im.CountPixels(dst.w, dst.h);
    }
    ++m_stats.drawCalls;
}

namespace
{

// Straight-alpha pixels of `r` in `tint`, as the software renderer bakes them (see Tinted).
SDL_Surface* BakedCopy(const Renderer::Impl::Raster& r, SDL_Color tint)
{
    // Reads `r.surf`, so the raster must have kept its pixels. The caller frees the result, which
    // is null when the surface cannot be made.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, r.w, r.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    // Must round the tint as Tinted does, or the composite would differ in colour from the image
    // drawn piece by piece.
    auto q = [](Uint8 v) { return Uint8(v == 255 ? 255 : (v & 0xFC)); };
    const SDL_Color k{q(tint.r), q(tint.g), q(tint.b), q(tint.a)};
    const bool plain = tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255;
    for (int y = 0; y < r.h; ++y)
    {
        const Uint32* src =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(r.surf->pixels) + y * r.surf->pitch);
        Uint32* dst = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < r.w; ++x)
        {
            Uint32 p = src[x];
            if (!plain)
            {
                Uint32 a = ((p >> 24) * k.a + 127) / 255, rr = (((p >> 16) & 0xFF) * k.r + 127) / 255;
                Uint32 g = (((p >> 8) & 0xFF) * k.g + 127) / 255, b = ((p & 0xFF) * k.b + 127) / 255;
                p = (a << 24) | (rr << 16) | (g << 8) | b;
            }
            dst[x] = p;
        }
    }
    return s;
}

// Offscreen: draws a nine-piece image from one cached composite; false when it must
// be drawn piece by piece (cut by the target's edge or a clip).
bool DrawSlicedComposed(Renderer::Impl& im, const std::string& name, Renderer::Impl::Raster& r,
                        SDL_Color tint, const float (&sxs)[4], const float (&sys)[4], const float (&dx)[4],
                        const float (&dy)[4])
{
    // Whole-pixel edges, as the piece by piece path has them.
    int X[4], Y[4];
    for (int i = 0; i < 4; ++i)
    {
        X[i] = int(std::round(dx[i]));
        Y[i] = int(std::round(dy[i]));
    }
    const int w = X[3] - X[0], h = Y[3] - Y[0];
    if (w <= 0 || h <= 0) return false;
    // Pieces cut by the target's edge or a clip are stretched from a cut source by
    // SDL; those frames go the piece by piece way.
    SDL_Rect area{0, 0, im.surface->w, im.surface->h};
    // Returning true here means there is nothing left to do, so the caller does not fall back on
    // drawing the pieces.
    if (im.clipped && !SDL_IntersectRect(&area, &im.clipPx, &area)) return true; // nothing shows
    if (X[0] < area.x || Y[0] < area.y || X[3] > area.x + area.w || Y[3] > area.y + area.h) return false;
    const bool plain = tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255;
    auto q = [](Uint8 v) { return Uint8(v == 255 ? 255 : (v & 0xFC)); };
    const uint32_t tintKey = plain ? 0xFFFFFFFFu : Pack({q(tint.r), q(tint.g), q(tint.b), q(tint.a)});
    char key[160];
    // Holds what shapes the pixels: raster size, tint, the nine pieces' drawn widths and heights,
    // and the inner cut lines. The position is left out, so an image that moves without changing
    // its piece sizes reuses its composite.
    std::snprintf(key, sizeof key, "@%dx%d#%08x|%d,%d,%d|%d,%d,%d|%g,%g|%g,%g", r.w, r.h, tintKey,
                  X[1] - X[0], X[2] - X[1], X[3] - X[2], Y[1] - Y[0], Y[2] - Y[1], Y[3] - Y[2], sxs[1],
                  sxs[2], sys[1], sys[2]);
    const std::string fullKey = name + key;
    auto it = im.sliced.find(fullKey);
    if (it == im.sliced.end())
    {
        SDL_Surface* baked = BakedCopy(r, tint);
        SDL_Surface* out =
            baked ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888) : nullptr;
        if (!out)
        {
            if (baked) SDL_FreeSurface(baked);
            return false;
        }
        // Copies alpha as it is; blending onto the transparent composite here would alter soft
        // edges, which BlendStraight blends later.
        SDL_SetSurfaceBlendMode(baked, SDL_BLENDMODE_NONE);
        // Pieces skipped below leave their area transparent.
        SDL_FillRect(out, nullptr, 0);
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
            {
                // Sizes are differences of rounded cut lines, so neighbouring pieces neither
                // overlap nor leave a gap. A raster 30 wide with 7.5 borders is cut at 8 and 23,
                // giving 8, 15 and 7 columns.
                SDL_Rect src{int(std::lround(sxs[i])), int(std::lround(sys[j])), 0, 0};
                src.w = int(std::lround(sxs[i + 1])) - src.x;
                src.h = int(std::lround(sys[j + 1])) - src.y;
                SDL_Rect dst{X[i] - X[0], Y[j] - Y[0], X[i + 1] - X[i], Y[j + 1] - Y[j]};
                // The middle pieces vanish when the two borders take up the full width or height.
                if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) continue;
                // The same pixels SDL's renderer makes of the piece before blending it.
                if (src.w == dst.w && src.h == dst.h)
                    SDL_BlitSurface(baked, &src, out, &dst);
                else
                    SDL_SoftStretchLinear(baked, &src, out, &dst);
            }
        SDL_FreeSurface(baked);
        im.slicedBytes += size_t(w) * size_t(h) * 4;
        it = im.sliced.emplace(fullKey, Renderer::Impl::SlicedEntry{out, im.frame}).first;
    }
    it->second.lastFrame = im.frame;
    im.BlendStraight(it->second.surf, X[0], Y[0]);
    return true;
}

} // namespace

void Renderer::DrawSpriteSliced(const std::string& name, const SlicedDraw& d)
{
    if (m_probing)
    {
        Probe(6, d.rect.x, d.rect.y, d.rect.w, d.rect.h, d.border);
        ProbeColor(d.tint);
        ProbeString(name);
        return;
    }
    Impl& im = *m_impl;
    if (!im.sdl || d.rect.w <= 0 || d.rect.h <= 0 || d.tint.a <= 0.f) return;
    const auto& svg = LoadSvg(im, name);
    // Half the shorter side at most, so opposite corners cannot overlap.
    float border = std::min({d.border, d.rect.w * 0.5f, d.rect.h * 0.5f});
    // Without a border the image is just one stretched sprite. Failed art goes this way too,
    // because DrawSprite draws the placeholder.
    if (!svg.ok || border <= 0.f)
    {
        SpriteDraw sd;
        sd.center = d.rect.Center();
        sd.size = d.rect.Size();
        sd.tint = d.tint;
        DrawSprite(name, sd);
        return;
    }
    // The art's corner quarter (a quarter of its shorter side) is the corner piece,
    // rasterised so that it is `border` canvas units as drawn.
    float srcBorderNatural = std::min(svg.natural.x, svg.natural.y) * 0.25f;
    // For 64 x 128 art the corner is 16 natural units; with a border of 16 and a scale of 2 it
    // should fill 32 pixels, so k is 2 and the raster is 128 x 256.
    float k = border * m_scale / srcBorderNatural;
    int lw = 0, lh = 0;
    Impl::Raster* r = RasterFor(im, m_stats, name, {svg.natural.x * k, svg.natural.y * k}, lw, lh);
    if (!r) return;
    // Worked out from the raster's real size, since RasterFor may have rounded, snapped or capped
    // it.
    float bx = srcBorderNatural * float(r->w) / svg.natural.x,
          by = srcBorderNatural * float(r->h) / svg.natural.y;
    float sxs[4] = {0, bx, float(r->w) - bx, float(r->w)};
    float sys[4] = {0, by, float(r->h) - by, float(r->h)};
    // Canvas y points up, so the rectangle's top edge is its yMax.
    Vec2 tl = CanvasToPixel({d.rect.x, d.rect.yMax()});
    float bp = border * m_scale;
    float dx[4] = {tl.x, tl.x + bp, tl.x + d.rect.w * m_scale - bp, tl.x + d.rect.w * m_scale};
    float dy[4] = {tl.y, tl.y + bp, tl.y + d.rect.h * m_scale - bp, tl.y + d.rect.h * m_scale};
    // BakedCopy needs the raster's kept pixels, hence the check of `surf`. A false result falls
    // through to the nine separate copies.
    if (im.direct() && im.composeSliced && r->surf &&
        DrawSlicedComposed(im, name, *r, ToSdl(d.tint), sxs, sys, dx, dy))
    {
        // Counted as the nine pieces it stands for, although one image is blended.
        m_stats.drawCalls += 9;
        return;
    }
    SDL_Texture* tex = im.Tinted(*r, ToSdl(d.tint));
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
        {
            SDL_Rect src{int(std::lround(sxs[i])), int(std::lround(sys[j])), 0, 0};
            src.w = int(std::lround(sxs[i + 1])) - src.x;
            src.h = int(std::lround(sys[j + 1])) - src.y;
            // Whole-pixel edges, so the pieces meet without seams.
            float l = std::round(dx[i]), t = std::round(dy[j]);
            SDL_FRect dst{l, t, std::round(dx[i + 1]) - l, std::round(dy[j + 1]) - t};
            if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) continue;
            im.SdlDraws(&dst);
            SDL_RenderCopyF(im.sdl, tex, &src, &dst);
            im.CountPixels(dst.w, dst.h);
            ++m_stats.drawCalls;
        }
}

void Renderer::DrawCircle(Vec2 center, float radius, Color color)
{
    if (m_probing)
    {
        Probe(7, center.x, center.y, radius);
        ProbeColor(color);
        return;
    }
    Impl& im = *m_impl;
    if (!im.sdl || radius <= 0.f || color.a <= 0.f) return;
    float dPx = 2.f * radius * m_scale;
    if (dPx < 0.5f) return;
    Impl::Raster* r = im.Disc(int(std::lround(std::max(dPx, 1.f))));
    if (!r) return;
    Vec2 c = CanvasToPixel(center);
    // Up to 1024 pixels the disc is shown at its raster's whole size, so a diameter of 10.4 is
    // drawn as 10. Beyond that the 1024 disc is stretched to the true diameter, which rules out
    // the 1:1 blend below.
    float shown = dPx > 1024.f ? dPx : float(r->w);
    SDL_FRect dst{std::round(c.x - shown * 0.5f), std::round(c.y - shown * 0.5f), shown, shown};
    if (im.direct() && shown == float(r->w))
        im.Blend(im.Premultiplied(*r, ToSdl(color)), {0, 0, r->w, r->h}, int(dst.x), int(dst.y));
    else
    {
        im.SdlDraws(&dst);
        SDL_RenderCopyF(im.sdl, im.Tinted(*r, ToSdl(color)), nullptr, &dst);
        im.CountPixels(dst.w, dst.h);
    }
    ++m_stats.drawCalls;
}

} // namespace engine
