/*
 * Loads two font faces, medium and bold, and serves text layout and drawing from them. The
 * constructor reads each file into memory, opens it once at a fixed size and keeps its vertical
 * metrics as fractions of that size; Advance and VMetrics multiply such fractions by the size
 * asked for. FaceAt opens further pixel sizes from the same bytes on demand and keeps them. A null
 * metrics pointer marks a face that did not load, and the lookups then give approximate values or
 * null.
 */
#include "engine/gfx/Fonts.h"

#include "engine/core/Engine.h"
#include "engine/core/FileUtil.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>
#include <map>
#include <vector>

namespace engine
{

namespace
{
// Metrics are read once at this size and scaled; layouts then do not depend on the
// window size, and a label lays out the same in a window and in a screenshot.
constexpr int kMetricsPx = 200;
} // namespace

struct Fonts::Face
{
    std::string fileName;
    // The opened fonts read from this buffer in place, so it must not change or go while one of
    // them is open.
    std::string bytes; // the font file; faces of every size read from it
    TTF_Font* metrics = nullptr;
    std::map<int, TTF_Font*> bySize;
    std::unordered_map<char32_t, float> advance; // per unit of size
    FontVMetrics vmetrics;                       // per unit of size

    ~Face()
    {
        for (auto& [size, f] : bySize)
            TTF_CloseFont(f);
        if (metrics) TTF_CloseFont(metrics);
    }

    TTF_Font* Open(int px) const
    {
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
        if (!rw) return nullptr;
        // The 1 hands the stream over to SDL_ttf, which closes it with the font, or at once if
        // opening fails.
        TTF_Font* f = TTF_OpenFontRW(rw, 1, px);
        // Layout sums plain advances; drawing must agree, so no kerning anywhere.
        if (f) TTF_SetFontKerning(f, 0);
        return f;
    }
};

Fonts::Fonts(const std::filesystem::path& fontDir)
{
    m_ttfInit = TTF_Init() == 0;
    const char* files[2] = {"Quicksand-Medium.ttf", "Quicksand-Bold.ttf"};
    for (int i = 0; i < 2; ++i)
    {
        auto face = std::make_unique<Face>();
        face->fileName = files[i];
        std::filesystem::path path = fontDir / files[i];
        if (!m_ttfInit)
            Log::Error("[Fonts.Load] the font library did not start ({}); {} drawn as boxes", TTF_GetError(),
                       files[i]);
        else if (auto bytes = ReadFile(path); !bytes)
            Log::Error("[Fonts.Load] font file missing: {}; text drawn as boxes", path.string());
        else
        {
            face->bytes = std::move(*bytes);
            face->metrics = face->Open(kMetricsPx);
            if (!face->metrics)
            {
                Log::Error("[Fonts.Load] font file broken: {} ({}); text drawn as boxes", path.string(),
                           TTF_GetError());
                face->bytes.clear();
            }
            else
            {
                float px = float(kMetricsPx);
                face->vmetrics.ascent = float(TTF_FontAscent(face->metrics)) / px;
                // SDL_ttf gives the descent as a negative number; the sign is turned because
                // FontVMetrics keeps it positive.
                face->vmetrics.descent = float(-TTF_FontDescent(face->metrics)) / px;
                face->vmetrics.lineHeight = float(TTF_FontLineSkip(face->metrics)) / px;
            }
        }
        m_faces[i] = std::move(face);
    }
}

Fonts::~Fonts()
{
    // The faces go first because closing a font needs the library still running; left to the
    // members' own destruction, they would close after TTF_Quit.
    m_faces[0].reset();
    m_faces[1].reset();
    // TTF_Quit is reference counted with TTF_Init, so several Fonts can coexist.
    if (m_ttfInit) TTF_Quit();
}

Fonts& Fonts::Of(Engine& engine)
{
    if (auto* f = engine.GetService<Fonts>()) return *f;
    return engine.SetService(std::make_shared<Fonts>(engine.resources().root() / "fonts"));
}

bool Fonts::loaded(bool bold) const
{
    return m_faces[bold ? 1 : 0]->metrics != nullptr;
}

float Fonts::ApproxAdvance(char32_t cp, float size)
{
    if (cp == U' ') return size * 0.25f;
    if (cp == U'\t') return size;
    return size * 0.55f;
}

FontVMetrics Fonts::ApproxVMetrics(float size)
{
    return {size * 0.95f, size * 0.3f, size * 1.25f};
}

float Fonts::Advance(char32_t cp, float size, bool bold)
{
    Face& face = FaceFor(bold);
    if (!face.metrics) return ApproxAdvance(cp, size);
    // Each code point is measured once and kept per unit of size: an advance of 110 at 200 px is
    // stored as 0.55, and size 40 then gives 22. If measuring fails, the approximate value is
    // stored instead, so the code point is not tried again.
    auto it = face.advance.find(cp);
    if (it == face.advance.end())
    {
        int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
        float perUnit;
        if (TTF_GlyphMetrics32(face.metrics, Uint32(cp), &minx, &maxx, &miny, &maxy, &adv) == 0)
            perUnit = float(adv) / float(kMetricsPx);
        else
            perUnit = ApproxAdvance(cp, 1.f);
        it = face.advance.emplace(cp, perUnit).first;
    }
    return it->second * size;
}

FontVMetrics Fonts::VMetrics(float size, bool bold)
{
    Face& face = FaceFor(bold);
    if (!face.metrics) return ApproxVMetrics(size);
    return {face.vmetrics.ascent * size, face.vmetrics.descent * size, face.vmetrics.lineHeight * size};
}

void* Fonts::FaceAt(int pixelSize, bool bold)
{
    Face& face = FaceFor(bold);
    if (!face.metrics || pixelSize <= 0) return nullptr;
    // Larger requests share the 1000 px face, so a caller may get a smaller face than it asked
    // for. A failed open is stored as null and not retried.
    pixelSize = std::min(pixelSize, 1000);
    auto it = face.bySize.find(pixelSize);
    if (it != face.bySize.end()) return it->second;
    TTF_Font* f = face.Open(pixelSize);
    face.bySize.emplace(pixelSize, f);
    return f;
}

} // namespace engine
