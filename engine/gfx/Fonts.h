#pragma once
// The shipped font (data/fonts/Quicksand-*.ttf) through SDL2_ttf: glyph metrics for
// text layout, in canvas units, and opened faces at pixel sizes for drawing.
// Needs no display. A missing or broken font file is logged once with its name;
// layout then uses fixed approximate metrics and the renderer draws placeholder boxes.
//
// Threading: main thread only. One per engine (an engine service).
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

namespace engine
{

class Engine;

struct FontVMetrics
{
    float ascent = 0;     ///< above the baseline, canvas units
    float descent = 0;    ///< below the baseline, positive
    float lineHeight = 0; ///< baseline to baseline
};

class Fonts
{
  public:
    /// Opens Quicksand-Medium.ttf and Quicksand-Bold.ttf from `fontDir`.
    explicit Fonts(const std::filesystem::path& fontDir);
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    /// The engine's fonts (from its content directory's fonts/), created on first use.
    static Fonts& Of(Engine& engine);

    /// True if the face loaded; false means approximate metrics and placeholder drawing.
    bool loaded(bool bold) const;

    /// Horizontal advance of `cp` in a font whose size is `size` canvas units.
    float Advance(char32_t cp, float size, bool bold);
    FontVMetrics VMetrics(float size, bool bold);

    /// The opened face at `pixelSize` (a TTF_Font*), or null if the file failed.
    /// Owned by this object; valid until it goes.
    void* FaceAt(int pixelSize, bool bold);

    /// Metrics used when no font is available (and by headless code with no Fonts).
    static float ApproxAdvance(char32_t cp, float size);
    static FontVMetrics ApproxVMetrics(float size);

  private:
    struct Face;
    Face& FaceFor(bool bold) { return *m_faces[bold ? 1 : 0]; }
    std::unique_ptr<Face> m_faces[2];
    bool m_ttfInit = false;
};

} // namespace engine
