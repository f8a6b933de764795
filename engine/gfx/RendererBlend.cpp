// Our own blending of premultiplied pixels onto the offscreen image. SDL's software
// blitter handles one pixel at a time; this does four with SSE2 where there is SSE2,
// and skips runs that are fully clear or fully opaque.
#include "engine/gfx/RendererImpl.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

using namespace gfxdetail;

namespace {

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

void BlendRow(Uint32* d, const Uint32* s, int n)
{
    int i = 0;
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
    for (; i < n; ++i) d[i] = BlendPixel(d[i], s[i]);
}

} // namespace

SDL_Surface* gfxdetail::PremultipliedCopy(SDL_Surface* s, SDL_Color tint)
{
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    // x * y / 255, rounded, for x, y in 0..255.
    auto mul = [](Uint32 x, Uint32 y) {
        Uint32 t = x * y + 128;
        return (t + (t >> 8)) >> 8;
    };
    bool white = tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255;
    for (int y = 0; y < s->h; ++y)
    {
        const Uint32* src = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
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
    for (int row = y0; row < y1; ++row)
    {
        const Uint32* s = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) +
                                                           (from.y + row - y) * src->pitch) + from.x + (x0 - x);
        Uint32* d = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + row * surface->pitch) + x0;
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
        auto oldest = std::min_element(r.variants.begin(), r.variants.end(),
                                       [](const auto& a, const auto& b) { return a.lastFrame < b.lastFrame; });
        if (oldest->tex) SDL_DestroyTexture(oldest->tex);
        if (oldest->pm) SDL_FreeSurface(oldest->pm);
        r.variants.erase(oldest);
    }
    r.variants.push_back({key, nullptr, pm, frame});
    return pm;
}

} // namespace engine
