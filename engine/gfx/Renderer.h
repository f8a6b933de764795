#pragma once
// The drawing interface of the engine: a small immediate-mode API over one render
// target (a window or an offscreen image), plus the registry of things drawn every
// frame in sorted order.
//
// Coordinates: one logical canvas of 1080 x 1920 canvas units, origin at the canvas
// centre, x right, y UP. World objects and UI use the same space. The renderer maps
// the canvas into the target's pixels, letterboxed (bars keep the 9:16 aspect).
// Rotation angles are degrees, counter-clockwise.
//
// Frame: the renderer attaches itself to the engine's FramePhase::Render hook. Each
// frame it clears the target, asks every registered Drawable to draw itself, in order
// of (sortingLayer, sortingOrder, registration order), and presents. Draw calls are
// valid only inside Drawable::Draw (or between BeginFrame and EndFrame).
//
// Missing art: a sprite whose SVG is missing or broken is logged once with its name
// and drawn as a magenta checker, so the game goes on and the fault is visible.
//
// Threading: main thread only. This header pulls in no SDL header.
#include "engine/core/Math.h"
#include "engine/gfx/TextLayout.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine
{

class Engine;
class Renderer;

inline constexpr float kCanvasWidth = 1080.f;
inline constexpr float kCanvasHeight = 1920.f;

/// A canvas rectangle: bottom-left corner and size, canvas units (y up).
struct Rect
{
    float x = 0, y = 0, w = 0, h = 0;

    static constexpr Rect FromCenter(Vec2 c, Vec2 size)
    {
        return {c.x - size.x * 0.5f, c.y - size.y * 0.5f, size.x, size.y};
    }
    constexpr Vec2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    constexpr Vec2 Size() const { return {w, h}; }
    constexpr float xMax() const { return x + w; }
    constexpr float yMax() const { return y + h; }
    constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    /// The overlap of two rectangles (zero size when they do not meet).
    static Rect Intersect(const Rect& a, const Rect& b);
    constexpr bool operator==(const Rect&) const = default;
};

/// The whole canvas.
inline constexpr Rect kCanvasRect{-kCanvasWidth * 0.5f, -kCanvasHeight * 0.5f, kCanvasWidth, kCanvasHeight};

/// How much of an image is shown, as Unity-style filled images do.
enum class FillMode
{
    None,       ///< the whole image
    Horizontal, ///< a strip from the left (origin 0) or the right (origin 1)
    Vertical,   ///< a strip from the bottom (origin 0) or the top (origin 1)
    Radial360,  ///< a pie slice from the top, clockwise (see FillSpec)
};

struct FillSpec
{
    FillMode mode = FillMode::None;
    float amount = 1.f; ///< 0..1 of the image shown
    /// Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
    /// Radial360: start angle 0 top, 1 right, 2 bottom, 3 left.
    int origin = 0;
    bool clockwise = true; ///< Radial360 only
};

struct SpriteDraw
{
    Vec2 center;
    Vec2 size{100.f, 100.f}; ///< canvas units; the SVG is rasterised at this size
    float rotationDeg = 0.f;
    Color tint = Color::White(); ///< multiplies the image; alpha fades it
    bool flipX = false;
    bool flipY = false;
    FillSpec fill;
};

/// Draws an image in nine pieces: corners keep their size, edges stretch one way,
/// the middle both ways. `border` is the corner size in canvas units as drawn.
struct SlicedDraw
{
    Rect rect;
    float border = 40.f;
    Color tint = Color::White();
};

struct RectStyle
{
    Color fill = Color::White(); ///< alpha 0: no fill
    float cornerRadius = 0.f;    ///< canvas units
    float outlineWidth = 0.f;    ///< canvas units, drawn inside the rectangle; 0 none
    Color outline = Color::Black();
};

/// Something drawn every frame: a world sprite, line, particle system or a UI canvas.
/// Register it with the renderer's draw list while it should be drawn (usually
/// OnEnable .. OnDisable); the list does not own it, and it must unregister before it
/// is destroyed (the destructor does so as a safety net).
class Drawable
{
  public:
    Drawable() = default;
    Drawable(const Drawable&) = delete;
    Drawable& operator=(const Drawable&) = delete;
    virtual ~Drawable();

    virtual void Draw(Renderer& renderer) = 0;

    /// Layers group drawables (world below UI); order sorts within a layer.
    int sortingLayer = 0;
    int sortingOrder = 0;

    /// Adds this to the draw list of `engine` (the current engine when null).
    void RegisterDrawable(Engine* engine = nullptr);
    void UnregisterDrawable();
    bool isRegistered() const { return m_list != nullptr; }

  private:
    friend class DrawList;
    class DrawList* m_list = nullptr;
    uint64_t m_sequence = 0;
};

/// Conventional layers; any int works.
inline constexpr int kWorldLayer = 0;
inline constexpr int kUiLayer = 100;
inline constexpr int kOverlayLayer = 1000; ///< loading overlay, page turns

/// The registry of drawables, one per engine (an engine service, created on first use).
class DrawList
{
  public:
    ~DrawList();
    static DrawList& Of(Engine& engine);

    void Add(Drawable& d);
    void Remove(Drawable& d);
    /// Every registered drawable in draw order. Valid until the next Add/Remove.
    const std::vector<Drawable*>& Sorted();
    size_t size() const { return m_items.size(); }

  private:
    std::vector<Drawable*> m_items;
    bool m_dirty = false;
    uint64_t m_nextSequence = 1;
};

struct RendererStats
{
    int drawCalls = 0; ///< this frame
    /// Target pixels written by blends and fills in the last frame (a pixel drawn
    /// twice counts twice); what a software frame's cost follows.
    uint64_t pixelsBlended = 0;
    int layersReplayed = 0;    ///< cached layers copied instead of drawn, this frame
    int spritesRasterised = 0; ///< SVG rasterisations since start (cache misses)
    int textRunsRendered = 0;  ///< text runs rasterised since start (cache misses)
    size_t spriteCacheEntries = 0;
};

class Renderer
{
  public:
    virtual ~Renderer();

    // --- frame -------------------------------------------------------------
    /// Clears to the letterbox colour and the canvas to `background`.
    void BeginFrame();
    void EndFrame();
    /// Draws every registered drawable of `list` between BeginFrame and EndFrame.
    void RenderFrame(DrawList& list);
    /// Hooks RenderFrame(DrawList::Of(engine)) into the engine's Render phase.
    void Attach(Engine& engine);
    void Detach();

    /// When on, RenderFrame first asks every drawable what it would draw (the draw
    /// calls only note their inputs) and, when that is exactly what the last drawn
    /// frame showed, neither clears, draws nor presents: the window keeps its picture
    /// and a still screen costs no pixels. Off by default: an offscreen target is
    /// read back after its frames, and benchmarks measure the drawing itself.
    void SetSkipUnchangedFrames(bool on)
    {
        m_skipUnchanged = on;
        m_forceDraw = true;
    }
    /// The next frame is drawn even if nothing changed (the window was exposed).
    void RedrawNextFrame() { m_forceDraw = true; }
    /// True when the last RenderFrame found nothing changed and drew nothing.
    bool lastFrameSkipped() const { return m_lastSkipped; }

    Color background = Color::FromHex("#2B1B17");
    Color letterbox = Color::Black();

    // --- drawing (canvas units) ----------------------------------------------
    /// `name` is the art file under data/art/ without ".svg", e.g. "ui/button-normal".
    void DrawSprite(const std::string& name, const SpriteDraw& d);
    void DrawSprite(const std::string& name, Vec2 center, Vec2 size, Color tint = Color::White())
    {
        SpriteDraw d;
        d.center = center;
        d.size = size;
        d.tint = tint;
        DrawSprite(name, d);
    }
    void DrawSpriteSliced(const std::string& name, const SlicedDraw& d);
    void DrawRect(const Rect& rect, const RectStyle& style);
    void FillRect(const Rect& rect, Color color)
    {
        DrawRect(rect, RectStyle{color, 0.f, 0.f, Color::Clear()});
    }
    void DrawCircle(Vec2 center, float radius, Color color);
    /// A polyline through `points`; `closed` joins the last point to the first.
    void DrawLine(std::span<const Vec2> points, float width, Color color, bool closed = false);
    /// Draws a laid-out label. `pivot` is the point of the block placed at `position`:
    /// (0,0) bottom-left, (0.5,0.5) centre, (0,1) top-left. `tint` multiplies every
    /// run's colour; `overrides` recolour character ranges (e.g. a hovered link).
    void DrawText(const TextLayout& layout, Vec2 position, Vec2 pivot = {0.5f, 0.5f},
                  Color tint = Color::White(), std::span<const TextColorOverride> overrides = {});
    /// Width and height of `layout`'s block, canvas units (same as layout.blockSize()).
    Vec2 MeasureText(const TextLayout& layout) const { return layout.blockSize(); }

    /// Draws a layer that looks the same for as long as `version` does (a board
    /// between deals): `draw` issues its draw calls. Offscreen, when the layer is the
    /// frame's first draw, the finished pixels are kept, and later frames with the
    /// same `key` and `version` (and the same background and target size) copy them
    /// instead of drawing it again. Anywhere else it simply calls `draw`. `version`
    /// must change with everything `draw` depends on.
    template <typename Fn> void DrawCachedLayer(uint64_t key, uint64_t version, Fn&& draw)
    {
        if (ReplayLayer(key, version)) return;
        const bool record = RecordingLayer();
        draw(*this);
        if (record) KeepLayer(key, version);
    }

    /// Clip rectangles nest: drawing is limited to the intersection of all pushed.
    void PushClip(const Rect& rect);
    void PopClip();
    Rect currentClip() const;

    /// Camera for world-space drawables: canvas = (world - offset) * zoom. UI ignores it.
    Vec2 cameraOffset;
    float cameraZoom = 1.f;
    Vec2 WorldToCanvas(Vec2 world) const { return (world - cameraOffset) * cameraZoom; }
    Vec2 CanvasToWorld(Vec2 canvas) const { return canvas / cameraZoom + cameraOffset; }

    // --- target ----------------------------------------------------------------
    /// Target pixels per canvas unit (0.5 in a 540 x 960 window).
    float pixelsPerUnit() const { return m_scale; }
    /// Target pixel (x right, y down) of a canvas point, and back.
    Vec2 CanvasToPixel(Vec2 canvas) const;
    Vec2 PixelToCanvas(Vec2 pixel) const;
    int targetWidth() const { return m_targetW; }
    int targetHeight() const { return m_targetH; }
    /// Call when the window's drawable size changes.
    void SetTargetSize(int widthPx, int heightPx);

    /// Reads back the last finished frame (offscreen: always; window: best effort).
    /// Colour of one canvas point, or Clear when unavailable.
    Color ReadPixel(Vec2 canvas) const;
    /// Writes the last finished frame as a PNG; false (and a log line) on failure.
    bool SavePng(const std::filesystem::path& file) const;

    /// Natural size of a sprite's SVG (its width/height or viewBox), or {0,0} if missing.
    Vec2 SpriteNaturalSize(const std::string& name);
    /// True if the sprite's SVG loads (missing ones are logged once, then drawn as a checker).
    bool HasSprite(const std::string& name);

    const RendererStats& stats() const { return m_stats; }
    /// Drops every cached raster (sprites and text); they are remade on demand.
    void ClearCaches();
    /// Drops what the last drawn frame did not use: rasters, texts, nine-piece
    /// composites and the kept layer of a screen that is gone. The idle limits count
    /// drawn frames, and a still screen draws none, so without this a menu reached
    /// from a match would keep the match's images for as long as it stays still.
    void TrimCaches();

    /// An offscreen renderer of `widthPx` x `heightPx` (1080 x 1920 shows the canvas
    /// 1:1). Needs no display. Returns null (and logs why) if it cannot be made.
    static std::unique_ptr<Renderer> CreateOffscreen(int widthPx = 1080, int heightPx = 1920);

    struct Impl;
    Impl& impl() { return *m_impl; }

  protected:
    explicit Renderer(std::unique_ptr<Impl> impl, int widthPx, int heightPx);

  private:
    void UpdateMapping();
    /// What the drawables of `order` would draw, as one number (see SetSkipUnchangedFrames).
    uint64_t ProbeFrame(const std::vector<Drawable*>& order);
    void ProbeBytes(const void* data, size_t size);
    template <typename... T> void Probe(const T&... values) { (ProbeBytes(&values, sizeof(T)), ...); }
    /// DrawCachedLayer's steps: copy a kept layer (true when done), whether this draw
    /// can be kept, and keep the target's pixels as the layer.
    bool ReplayLayer(uint64_t key, uint64_t version);
    bool RecordingLayer() const;
    void KeepLayer(uint64_t key, uint64_t version);
    void ProbeColor(Color c) { Probe(c.r, c.g, c.b, c.a); }
    void ProbeString(const std::string& s)
    {
        Probe(s.size());
        ProbeBytes(s.data(), s.size());
    }

    std::unique_ptr<Impl> m_impl;
    int m_targetW = 0, m_targetH = 0;
    float m_scale = 1.f;
    Vec2 m_originPx; ///< pixel of the canvas centre
    RendererStats m_stats;
    Engine* m_engine = nullptr;
    uint32_t m_hook = 0;
    bool m_skipUnchanged = false;
    bool m_forceDraw = true;
    bool m_lastSkipped = false;
    bool m_probing = false; ///< draw calls only fold their inputs into m_probe
    uint64_t m_probe = 0;
    uint64_t m_drawnProbe = 0; ///< m_probe of the last frame drawn
    friend struct RendererAccess;
};

} // namespace engine
