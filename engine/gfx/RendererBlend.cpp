// Our own blending of premultiplied pixels onto the offscreen image. SDL's software
// blitter handles one pixel at a time; this does four with SSE2 where there is SSE2,
// and skips runs that are fully clear or fully opaque.
#include "engine/gfx/RendererImpl.h"

#include <climits>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define LEXICLAW_BLEND_AVX2 1
#endif

namespace engine
{

using namespace gfxdetail;

namespace
{

inline Uint32 BlendPixel(Uint32 d, Uint32 s)
{
    Uint32 a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return s;
    Uint32 inv = 255 - a;
    Uint32 rb = (d & 0x00FF00FFu) * inv + 0x00800080u;
    Uint32 ag = ((d >> 8) & 0x00FF00FFu) * inv + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return s + rb + ag;
}

#if defined(LEXICLAW_BLEND_AVX2)
// Eight pixels at a time where the processor has AVX2 (chosen at run time, so the
// program still runs on any x86-64); the same arithmetic as the SSE2 rows.
__attribute__((target("avx2"))) int BlendRowAvx2(Uint32* d, const Uint32* s, int n)
{
    int i = 0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaMask = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i c255 = _mm256_set1_epi16(255);
    const __m256i c128 = _mm256_set1_epi16(128);
    for (; i + 8 <= n; i += 8)
    {
        __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        __m256i alpha = _mm256_and_si256(sv, alphaMask);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, zero)) == -1) continue;
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, alphaMask)) == -1)
        {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), sv);
            continue;
        }
        __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        __m256i slo = _mm256_unpacklo_epi8(sv, zero), shi = _mm256_unpackhi_epi8(sv, zero);
        __m256i dlo = _mm256_unpacklo_epi8(dv, zero), dhi = _mm256_unpackhi_epi8(dv, zero);
        __m256i alo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(slo, 0xFF), 0xFF);
        __m256i ahi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(shi, 0xFF), 0xFF);
        __m256i plo = _mm256_add_epi16(_mm256_mullo_epi16(dlo, _mm256_sub_epi16(c255, alo)), c128);
        __m256i phi = _mm256_add_epi16(_mm256_mullo_epi16(dhi, _mm256_sub_epi16(c255, ahi)), c128);
        plo = _mm256_srli_epi16(_mm256_add_epi16(plo, _mm256_srli_epi16(plo, 8)), 8);
        phi = _mm256_srli_epi16(_mm256_add_epi16(phi, _mm256_srli_epi16(phi, 8)), 8);
        __m256i out = _mm256_packus_epi16(_mm256_add_epi16(plo, slo), _mm256_add_epi16(phi, shi));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), out);
    }
    return i;
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

void BlendRow(Uint32* d, const Uint32* s, int n)
{
    int i = 0;
#if defined(LEXICLAW_BLEND_AVX2)
    if (kHasAvx2) i = BlendRowAvx2(d, s, n);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    const __m128i c255 = _mm_set1_epi16(255);
    const __m128i c128 = _mm_set1_epi16(128);
    for (; i + 4 <= n; i += 4)
    {
        __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128i alpha = _mm_and_si128(sv, alphaMask);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF) continue;
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaMask)) == 0xFFFF)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sv);
            continue;
        }
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i slo = _mm_unpacklo_epi8(sv, zero), shi = _mm_unpackhi_epi8(sv, zero);
        __m128i dlo = _mm_unpacklo_epi8(dv, zero), dhi = _mm_unpackhi_epi8(dv, zero);
        __m128i alo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xFF), 0xFF);
        __m128i ahi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xFF), 0xFF);
        __m128i plo = _mm_add_epi16(_mm_mullo_epi16(dlo, _mm_sub_epi16(c255, alo)), c128);
        __m128i phi = _mm_add_epi16(_mm_mullo_epi16(dhi, _mm_sub_epi16(c255, ahi)), c128);
        plo = _mm_srli_epi16(_mm_add_epi16(plo, _mm_srli_epi16(plo, 8)), 8);
        phi = _mm_srli_epi16(_mm_add_epi16(phi, _mm_srli_epi16(phi, 8)), 8);
        __m128i out = _mm_packus_epi16(_mm_add_epi16(plo, slo), _mm_add_epi16(phi, shi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
    }
#endif
    for (; i < n; ++i)
        d[i] = BlendPixel(d[i], s[i]);
}

} // namespace

SDL_Surface* gfxdetail::PremultipliedCopy(SDL_Surface* s, SDL_Color tint)
{
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    // x * y / 255, rounded, for x, y in 0..255.
    auto mul = [](Uint32 x, Uint32 y)
    {
        Uint32 t = x * y + 128;
        return (t + (t >> 8)) >> 8;
    };
    bool white = tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255;
    for (int y = 0; y < s->h; ++y)
    {
        const Uint32* src =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        Uint32* dst = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + y * out->pitch);
        for (int x = 0; x < s->w; ++x)
        {
            Uint32 p = src[x];
            Uint32 a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (!white)
            {
                a = mul(a, tint.a);
                r = mul(r, tint.r);
                g = mul(g, tint.g);
                b = mul(b, tint.b);
            }
            dst[x] = a == 0 ? 0u : (a << 24) | (mul(r, a) << 16) | (mul(g, a) << 8) | mul(b, a);
        }
    }
    return out;
}

void Renderer::Impl::Blend(SDL_Surface* src, SDL_Rect from, int x, int y)
{
    if (!src || !surface) return;
    // SDL may still hold queued draws for this image; they go first.
    Settle();
    SDL_RenderFlush(sdl);
    SDL_Rect area{0, 0, surface->w, surface->h};
    if (clipped && !SDL_IntersectRect(&area, &clipPx, &area)) return;
    from.x = std::max(from.x, 0);
    from.y = std::max(from.y, 0);
    from.w = std::min(from.w, src->w - from.x);
    from.h = std::min(from.h, src->h - from.y);
    int x0 = std::max(x, area.x), y0 = std::max(y, area.y);
    int x1 = std::min(x + from.w, area.x + area.w), y1 = std::min(y + from.h, area.y + area.h);
    if (x1 <= x0 || y1 <= y0) return;
    CountPixels(float(x1 - x0), float(y1 - y0));
    Touch(x0, y0, x1, y1);
    for (int row = y0; row < y1; ++row)
    {
        const Uint32* s = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) +
                                                          (from.y + row - y) * src->pitch) +
                          from.x + (x0 - x);
        Uint32* d =
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + row * surface->pitch) + x0;
        BlendRow(d, s, x1 - x0);
    }
}

SDL_Surface* Renderer::Impl::Premultiplied(Raster& r, SDL_Color tint)
{
    if (!r.surf) return nullptr;
    auto q = [](Uint8 v) { return Uint8(v == 255 ? 255 : (v & 0xFC)); };
    SDL_Color k{q(tint.r), q(tint.g), q(tint.b), q(tint.a)};
    uint32_t key = Pack(k);
    for (auto& v : r.variants)
        if (v.tint == key && v.pm)
        {
            v.lastFrame = frame;
            return v.pm;
        }
    SDL_Surface* pm = PremultipliedCopy(r.surf, k);
    if (!pm) return nullptr;
    constexpr size_t kMax = 8;
    if (r.variants.size() >= kMax)
    {
        auto oldest =
            std::min_element(r.variants.begin(), r.variants.end(),
                             [](const auto& a, const auto& b) { return a.lastFrame < b.lastFrame; });
        if (oldest->tex) SDL_DestroyTexture(oldest->tex);
        if (oldest->pm) SDL_FreeSurface(oldest->pm);
        r.variants.erase(oldest);
    }
    r.variants.push_back({key, nullptr, pm, frame});
    return pm;
}

} // namespace engine

namespace engine
{

namespace
{

struct PixelPoint
{
    int x = 0, y = 0;
};

// Where edge a-b crosses the centres of rows [from, to): for each row, the first
// pixel whose centre lies at or right of the crossing, ceil(x - 0.5), into
// lo[row - base] (the least so far) and hi[row - base] (the greatest). A pixel whose
// centre lies on a left edge counts and on a right edge does not, as with SDL's
// top-left rule (vertices are whole pixels and centres half, so no centre lies on a
// flat edge). Whole numbers throughout: x - 0.5 is the fraction n / d exactly, and
// stepping a row adds the same amount to n, so there is no division per row.
void EdgeCrossings(PixelPoint a, PixelPoint b, int from, int to, int base, int* lo, int* hi)
{
    if (a.y == b.y || from >= to) return;
    const int64_t dy = int64_t(b.y) - a.y, dx = int64_t(b.x) - a.x;
    int64_t n = (2 * int64_t(a.x) - 1) * dy + (2 * int64_t(from) + 1 - 2 * int64_t(a.y)) * dx;
    int64_t d = 2 * dy, step = 2 * dx;
    if (d < 0)
    {
        n = -n;
        d = -d;
        step = -step;
    }
    // Quotient and remainder with 0 <= remainder < den (den > 0): a floating-point
    // estimate (a whole-number division costs as much as a short edge's rows), set
    // right by the remainder so the answer is exact.
    auto divide = [](int64_t num, int64_t den, int64_t& rem)
    {
        auto q = int64_t(double(num) / double(den)); // rounded toward zero: set right below
        rem = num - q * den;
        while (rem < 0)
        {
            rem += den;
            --q;
        }
        while (rem >= den)
        {
            rem -= den;
            ++q;
        }
        return q;
    };
    int64_t r = 0, stepR = 0;
    int64_t q = divide(n, d, r);
    const int64_t stepQ = divide(step, d, stepR);
    for (int y = from; y < to; ++y)
    {
        const int x = int(q + (r != 0 ? 1 : 0));
        int& l = lo[y - base];
        int& h = hi[y - base];
        l = std::min(l, x);
        h = std::max(h, x);
        q += stepQ;
        r += stepR;
        if (r >= d)
        {
            r -= d;
            ++q;
        }
    }
}

// One colour over a run of pixels, with the arithmetic of SDL's per-pixel-alpha blit
// (its triangles are drawn into a scratch image and blitted so): each channel is
// (src * a >> 8) + (dst * (255 - a) >> 8), alpha included.
void BlendSolidRow(Uint32* d, int n, Uint32 color)
{
    Uint32 alpha = color >> 24;
    if (alpha == 0) return;
    if (alpha == 255)
    {
        std::fill(d, d + n, color);
        return;
    }
    Uint32 inv = 255 - alpha;
    Uint32 srb = ((color & 0x00ff00ffu) * alpha >> 8) & 0x00ff00ffu;
    // The alpha channel blends as if the source alpha were its colour.
    Uint32 sag = ((0xffu * alpha >> 8) << 16) | (((color >> 8) & 0xffu) * alpha >> 8);
    int i = 0;
#if defined(__SSE2__)
    // The same sums four pixels at a time: every product fits 16 bits.
    const __m128i zero = _mm_setzero_si128();
    const __m128i invv = _mm_set1_epi16(short(inv));
    const Uint32 pre = srb | (sag << 8);
    const __m128i prev = _mm_unpacklo_epi8(_mm_set1_epi32(int(pre)), zero);
    for (; i + 4 <= n; i += 4)
    {
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), invv), 8);
        __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), invv), 8);
        __m128i out = _mm_packus_epi16(_mm_add_epi16(lo, prev), _mm_add_epi16(hi, prev));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
    }
#endif
    for (; i < n; ++i)
    {
        Uint32 dv = d[i];
        Uint32 rb = ((dv & 0x00ff00ffu) * inv >> 8) & 0x00ff00ffu;
        Uint32 ag = (((dv >> 8) & 0x00ff00ffu) * inv >> 8) & 0x00ff00ffu;
        d[i] = (srb + rb) | ((sag + ag) << 8);
    }
}

// One colour over a run of pixels as SDL's software rectangle fill blends it:
// dst * (255 - a) / 255 + src * a / 255, alpha included (so an opaque image stays so).
// Opaque colours are a plain fill (the blend gives the colour itself).
void BlendRectRow(Uint32* d, int n, SDL_Color c)
{
    if (c.a == 0) return;
    if (c.a == 255)
    {
        std::fill(d, d + n, Pack(c));
        return;
    }
    auto mul = [](Uint32 x, Uint32 y) { return x * y / 255; };
    Uint32 inv = 255u - c.a;
    Uint32 r = mul(c.r, c.a), g = mul(c.g, c.a), b = mul(c.b, c.a), a = c.a;
    int i = 0;
#if defined(__SSE2__)
    // x * inv / 255 for x, inv <= 255 is exactly ((t + 1) + ((t + 1) >> 8)) >> 8 with
    // t = x * inv, and every step fits 16 bits: four pixels at a time.
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1);
    const __m128i invv = _mm_set1_epi16(short(inv));
    const __m128i pre = _mm_unpacklo_epi8(_mm_set1_epi32(int((a << 24) | (r << 16) | (g << 8) | b)), zero);
    auto div255 = [&](__m128i t)
    {
        t = _mm_add_epi16(t, one);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    for (; i + 4 <= n; i += 4)
    {
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i lo = div255(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), invv));
        __m128i hi = div255(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), invv));
        __m128i out = _mm_packus_epi16(_mm_add_epi16(lo, pre), _mm_add_epi16(hi, pre));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
    }
#endif
    for (; i < n; ++i)
    {
        Uint32 p = d[i];
        Uint32 dr = mul(inv, (p >> 16) & 0xFF) + r, dg = mul(inv, (p >> 8) & 0xFF) + g;
        Uint32 db = mul(inv, p & 0xFF) + b, da = mul(inv, p >> 24) + a;
        d[i] = (da << 24) | (dr << 16) | (dg << 8) | db;
    }
}

bool SameColour(SDL_Color a, SDL_Color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

} // namespace

void Renderer::Impl::FillTriangles(std::span<const SDL_Vertex> verts, std::span<const int> indices)
{
    if (!surface) return;
    Settle();
    SDL_RenderFlush(sdl);
    SDL_Rect area{0, 0, surface->w, surface->h};
    if (clipped && !SDL_IntersectRect(&area, &clipPx, &area)) return;
    auto rowOf = [&](int y)
    { return reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch); };
    auto valid = [&](size_t k)
    {
        for (size_t i = k; i < k + 3; ++i)
            if (indices[i] < 0 || size_t(indices[i]) >= verts.size()) return false;
        return true;
    };
    auto fillTriangle = [&](size_t k)
    {
        PixelPoint t[3];
        for (int i = 0; i < 3; ++i)
        {
            const SDL_FPoint& p = verts[size_t(indices[k + size_t(i)])].position;
            // SDL's software renderer drops the fraction of a vertex before rasterising.
            t[i] = {int(p.x), int(p.y)};
        }
        SDL_Color col = verts[size_t(indices[k])].color;
        if (col.a == 0) return;
        Uint32 c = Pack(col);
        int y0 = std::max(std::min({t[0].y, t[1].y, t[2].y}), area.y);
        int y1 = std::min(std::max({t[0].y, t[1].y, t[2].y}), area.y + area.h);
        // Spans start at a pixel whose centre is inside, so within the corners' columns.
        Touch(std::min({t[0].x, t[1].x, t[2].x}), y0, std::max({t[0].x, t[1].x, t[2].x}) + 1, y1);
        if (y1 <= y0) return;
        const size_t rows = size_t(y1 - y0);
        rowScratch.assign(rows * 2, 0);
        int* lo = rowScratch.data();
        int* hi = lo + rows;
        std::fill(lo, lo + rows, INT_MAX);
        std::fill(hi, hi + rows, INT_MIN);
        for (int i = 0; i < 3; ++i)
        {
            const PixelPoint a = t[i], b = t[(i + 1) % 3];
            EdgeCrossings(a, b, std::max(std::min(a.y, b.y), y0), std::min(std::max(a.y, b.y), y1), y0, lo,
                          hi);
        }
        for (size_t r = 0; r < rows; ++r)
        {
            // A row no edge crosses keeps lo above hi.
            const int x0 = std::max(lo[r], area.x), x1 = std::min(hi[r], area.x + area.w);
            if (hi[r] > lo[r] && x1 > x0)
            {
                BlendSolidRow(rowOf(y0 + int(r)) + x0, x1 - x0, c);
                pixelsBlended += uint64_t(x1 - x0);
            }
        }
    };
    // SDL draws two triangles that make an upright rectangle in one colour, split
    // from its top-left to its bottom-right corner, as a rectangle fill (with its own
    // rounding and blend), so such pairs are here too.
    auto rectangle = [&](size_t prev, size_t cur, SDL_FRect& out)
    {
        int shared[2], n = 0, lone[2] = {-1, -1};
        for (size_t i = cur; i < cur + 3; ++i)
        {
            bool in = false;
            for (size_t j = prev; j < prev + 3; ++j)
                in = in || indices[j] == indices[i];
            if (in && n < 2)
                shared[n++] = indices[i];
            else if (!in)
                lone[1] = indices[i];
        }
        if (n != 2) return false;
        for (size_t j = prev; j < prev + 3; ++j)
            if (indices[j] != shared[0] && indices[j] != shared[1]) lone[0] = indices[j];
        if (lone[0] < 0 || lone[1] < 0) return false;
        const SDL_Vertex &a = verts[size_t(shared[0])], &b = verts[size_t(shared[1])];
        const SDL_Vertex &c = verts[size_t(lone[0])], &d = verts[size_t(lone[1])];
        if (!SameColour(a.color, b.color) || !SameColour(a.color, c.color) || !SameColour(a.color, d.color))
            return false;
        SDL_FPoint pa = a.position, pb = b.position, pc = c.position, pd = d.position;
        // Only when the shared edge runs from the top-left corner to the bottom-right.
        if (pa.x == pb.x || pa.y == pb.y || (pa.x < pb.x) != (pa.y < pb.y)) return false;
        bool corners = (pc.x == pa.x && pc.y == pb.y && pd.x == pb.x && pd.y == pa.y) ||
                       (pc.x == pb.x && pc.y == pa.y && pd.x == pa.x && pd.y == pb.y);
        if (!corners) return false;
        out = {std::min(pa.x, pb.x), std::min(pa.y, pb.y), std::abs(pb.x - pa.x), std::abs(pb.y - pa.y)};
        return true;
    };
    auto fillRect = [&](const SDL_FRect& f, SDL_Color col)
    {
        SDL_Rect r{int(f.x), int(f.y), std::max(int(f.w), 1), std::max(int(f.h), 1)};
        if (!SDL_IntersectRect(&r, &area, &r)) return;
        CountPixels(float(r.w), float(r.h));
        Touch(r);
        for (int y = r.y; y < r.y + r.h; ++y)
            BlendRectRow(rowOf(y) + r.x, r.w, col);
    };
    constexpr size_t kNone = size_t(-1);
    size_t held = kNone; // the last triangle, drawn once it is known not to pair up
    for (size_t k = 0; k + 2 < indices.size(); k += 3)
    {
        if (!valid(k)) continue;
        SDL_FRect rect{};
        if (held != kNone && rectangle(held, k, rect))
        {
            fillRect(rect, verts[size_t(indices[k])].color);
            held = kNone;
            continue;
        }
        if (held != kNone) fillTriangle(held);
        held = k;
    }
    if (held != kNone) fillTriangle(held);
}

void Renderer::Impl::FillConvex(std::span<const SDL_FPoint> outer, std::span<const SDL_FPoint> hole,
                                SDL_Color col)
{
    if (!surface || col.a == 0 || outer.size() < 3) return;
    Settle();
    SDL_RenderFlush(sdl);
    SDL_Rect area{0, 0, surface->w, surface->h};
    if (clipped && !SDL_IntersectRect(&area, &clipPx, &area)) return;
    // Whole pixels, as SDL's software renderer drops a vertex's fraction.
    auto whole = [](const SDL_FPoint& p) { return PixelPoint{int(p.x), int(p.y)}; };
    int top = INT_MAX, bottom = INT_MIN, left = INT_MAX, right = INT_MIN;
    for (const SDL_FPoint& p : outer)
    {
        top = std::min(top, int(p.y));
        bottom = std::max(bottom, int(p.y));
        left = std::min(left, int(p.x));
        right = std::max(right, int(p.x));
    }
    const int y0 = std::max(top, area.y), y1 = std::min(bottom, area.y + area.h);
    if (y1 <= y0) return;
    Touch(std::max(left, area.x), y0, std::min(right + 1, area.x + area.w), y1);
    const size_t rows = size_t(y1 - y0);
    // Per row: the outer polygon's first and one-past-last pixel, then the hole's.
    rowScratch.assign(rows * 4, 0);
    int* lo = rowScratch.data();
    int* hi = lo + rows;
    int* holeLo = hi + rows;
    int* holeHi = holeLo + rows;
    std::fill(lo, lo + rows, INT_MAX);
    std::fill(hi, hi + rows, INT_MIN);
    std::fill(holeLo, holeLo + rows, INT_MAX);
    std::fill(holeHi, holeHi + rows, INT_MIN);
    // Each edge meets the rows whose pixel centres lie between its ends, as a
    // triangle's edges do.
    auto walk = [&](std::span<const SDL_FPoint> poly, int* l, int* h)
    {
        for (size_t i = 0; i < poly.size(); ++i)
        {
            const PixelPoint a = whole(poly[i]), b = whole(poly[(i + 1) % poly.size()]);
            EdgeCrossings(a, b, std::max(std::min(a.y, b.y), y0), std::min(std::max(a.y, b.y), y1), y0, l, h);
        }
    };
    walk(outer, lo, hi);
    if (hole.size() >= 3) walk(hole, holeLo, holeHi);
    const Uint32 c = Pack(col);
    auto fill = [&](int y, int x0, int x1)
    {
        x0 = std::max(x0, area.x);
        x1 = std::min(x1, area.x + area.w);
        if (x1 <= x0) return;
        BlendSolidRow(reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch) +
                          x0,
                      x1 - x0, c);
        pixelsBlended += uint64_t(x1 - x0);
    };
    for (size_t r = 0; r < rows; ++r)
    {
        if (!(hi[r] > lo[r])) continue;
        const int y = y0 + int(r);
        if (holeHi[r] > holeLo[r])
        {
            fill(y, lo[r], std::min(hi[r], holeLo[r]));
            fill(y, std::max(lo[r], holeHi[r]), hi[r]);
        }
        else
            fill(y, lo[r], hi[r]);
    }
}

void Renderer::Impl::FillRect(const SDL_FRect& f, SDL_Color col)
{
    if (!surface || col.a == 0) return;
    // Whole pixels as SDL's software renderer takes a rectangle: the fraction dropped, at least one.
    SDL_Rect r{int(f.x), int(f.y), std::max(int(f.w), 1), std::max(int(f.h), 1)};
    if (col.a != 255 || !SkipClearFor(r)) Settle();
    SDL_RenderFlush(sdl);
    SDL_Rect area{0, 0, surface->w, surface->h};
    if (clipped && !SDL_IntersectRect(&area, &clipPx, &area)) return;
    if (!SDL_IntersectRect(&r, &area, &r)) return;
    CountPixels(float(r.w), float(r.h));
    Touch(r);
    for (int y = r.y; y < r.y + r.h; ++y)
        BlendRectRow(reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch) +
                         r.x,
                     r.w, col);
}

namespace
{

// (src * a >> 8) + (dst * (255 - a) >> 8) per channel, alpha as if its colour were
// 255, as SDL's per-pixel-alpha blit does; a clear source pixel leaves the target,
// an opaque one replaces it.
inline Uint32 BlendStraightPixel(Uint32 dv, Uint32 sv)
{
    const Uint32 a = sv >> 24;
    if (a == 0) return dv;
    if (a == 255) return sv;
    const Uint32 inv = 255 - a;
    const Uint32 srb = ((sv & 0x00ff00ffu) * a >> 8) & 0x00ff00ffu;
    const Uint32 sag = ((0xffu * a >> 8) << 16) | (((sv >> 8) & 0xffu) * a >> 8);
    const Uint32 rb = ((dv & 0x00ff00ffu) * inv >> 8) & 0x00ff00ffu;
    const Uint32 ag = (((dv >> 8) & 0x00ff00ffu) * inv >> 8) & 0x00ff00ffu;
    return (srb + rb) | ((sag + ag) << 8);
}

#if defined(LEXICLAW_BLEND_AVX2)
// The SSE2 row's sums eight pixels at a time where the processor has AVX2 (its
// unpacks and packs work within each half, so the halves line up as in SSE2).
__attribute__((target("avx2"))) int BlendStraightRowAvx2(Uint32* dp, const Uint32* sp, int n)
{
    int i = 0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaMask = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i c255 = _mm256_set1_epi16(255);
    for (; i + 8 <= n; i += 8)
    {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sp + i));
        const __m256i alpha = _mm256_and_si256(sv, alphaMask);
        const __m256i clear = _mm256_cmpeq_epi32(alpha, zero);
        if (_mm256_movemask_epi8(clear) == -1) continue;
        const __m256i opaque = _mm256_cmpeq_epi32(alpha, alphaMask);
        if (_mm256_movemask_epi8(opaque) == -1)
        {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp + i), sv);
            continue;
        }
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dp + i));
        const __m256i colour = _mm256_or_si256(sv, alphaMask);
        const __m256i clo = _mm256_unpacklo_epi8(colour, zero), chi = _mm256_unpackhi_epi8(colour, zero);
        const __m256i dlo = _mm256_unpacklo_epi8(dv, zero), dhi = _mm256_unpackhi_epi8(dv, zero);
        const __m256i slo = _mm256_unpacklo_epi8(sv, zero), shi = _mm256_unpackhi_epi8(sv, zero);
        const __m256i alo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(slo, 0xFF), 0xFF);
        const __m256i ahi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(shi, 0xFF), 0xFF);
        const __m256i lo =
            _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(clo, alo), 8),
                             _mm256_srli_epi16(_mm256_mullo_epi16(dlo, _mm256_sub_epi16(c255, alo)), 8));
        const __m256i hi =
            _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(chi, ahi), 8),
                             _mm256_srli_epi16(_mm256_mullo_epi16(dhi, _mm256_sub_epi16(c255, ahi)), 8));
        __m256i out = _mm256_packus_epi16(lo, hi);
        out = _mm256_blendv_epi8(out, dv, clear);
        out = _mm256_blendv_epi8(out, sv, opaque);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp + i), out);
    }
    return i;
}
#endif

void BlendStraightRow(Uint32* dp, const Uint32* sp, int n)
{
    int i = 0;
#if defined(LEXICLAW_BLEND_AVX2)
    if (kHasAvx2) i = BlendStraightRowAvx2(dp, sp, n);
#endif
#if defined(__SSE2__)
    // The same per-channel sums four pixels at a time (each product fits 16 bits and
    // each sum stays below 255), with clear and opaque pixels chosen as above.
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    const __m128i c255 = _mm_set1_epi16(255);
    for (; i + 4 <= n; i += 4)
    {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp + i));
        const __m128i alpha = _mm_and_si128(sv, alphaMask);
        const __m128i clear = _mm_cmpeq_epi32(alpha, zero);
        if (_mm_movemask_epi8(clear) == 0xFFFF) continue;
        const __m128i opaque = _mm_cmpeq_epi32(alpha, alphaMask);
        if (_mm_movemask_epi8(opaque) == 0xFFFF)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + i), sv);
            continue;
        }
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp + i));
        const __m128i colour = _mm_or_si128(sv, alphaMask);
        const __m128i clo = _mm_unpacklo_epi8(colour, zero), chi = _mm_unpackhi_epi8(colour, zero);
        const __m128i dlo = _mm_unpacklo_epi8(dv, zero), dhi = _mm_unpackhi_epi8(dv, zero);
        const __m128i slo = _mm_unpacklo_epi8(sv, zero), shi = _mm_unpackhi_epi8(sv, zero);
        const __m128i alo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xFF), 0xFF);
        const __m128i ahi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xFF), 0xFF);
        const __m128i lo = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(clo, alo), 8),
                                         _mm_srli_epi16(_mm_mullo_epi16(dlo, _mm_sub_epi16(c255, alo)), 8));
        const __m128i hi = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(chi, ahi), 8),
                                         _mm_srli_epi16(_mm_mullo_epi16(dhi, _mm_sub_epi16(c255, ahi)), 8));
        __m128i out = _mm_packus_epi16(lo, hi);
        out = _mm_or_si128(_mm_and_si128(clear, dv), _mm_andnot_si128(clear, out));
        out = _mm_or_si128(_mm_and_si128(opaque, sv), _mm_andnot_si128(opaque, out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + i), out);
    }
#endif
    for (; i < n; ++i)
        dp[i] = BlendStraightPixel(dp[i], sp[i]);
}

} // namespace

void Renderer::Impl::BlendStraight(SDL_Surface* src, int x, int y)
{
    if (!src || !surface) return;
    Settle();
    SDL_RenderFlush(sdl);
    CountPixels(float(src->w), float(src->h));
    Touch(x, y, x + src->w, y + src->h);
    for (int row = 0; row < src->h; ++row)
    {
        const Uint32* sp =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + row * src->pitch);
        Uint32* dp =
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + (y + row) * surface->pitch) + x;
        BlendStraightRow(dp, sp, src->w);
    }
}

} // namespace engine
