#pragma once
// The game's window: phone-shaped (9:16) and resizable, 540 x 960 at first, then
// the size the player last left it at (stored preferences "window.width" /
// "window.height"). Its renderer letterboxes the 1080 x 1920 canvas into it and
// presents with vsync on a GPU; where OpenGL would only be a software rasteriser, or
// the "window.renderer" preference says so, SDL's software renderer draws instead. PumpEvents turns SDL's
// mouse, touch, text and key events into the engine's Input, in canvas coordinates.
//
// Threading: main thread only.
#include "engine/gfx/Input.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/RendererChoice.h"

#include <memory>
#include <string>

struct SDL_Window;

namespace engine
{

class Prefs;

inline constexpr const char* kPrefWindowWidth = "window.width";
inline constexpr const char* kPrefWindowHeight = "window.height";

class Window
{
  public:
    /// Opens the window; null, with the reason in `error`, when there is no display
    /// or the window cannot be made.
    static std::unique_ptr<Window> Open(const std::string& title, Prefs& prefs, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// The renderer drawing into this window; shared so it can be an engine service.
    const std::shared_ptr<Renderer>& renderer() const { return m_renderer; }

    /// Feeds pending events into `input`. Returns false once the player closed the window.
    bool PumpEvents(Input& input);
    /// Sleeps until an event arrives (input, a window change, a Wake) or `seconds`
    /// pass; leaves the event for PumpEvents.
    void WaitForEvents(double seconds);
    /// Thread-safe: ends a WaitForEvents early (a worker's result is ready).
    static void Wake();
    /// True when the renderer waits for vsync (otherwise the loop paces itself).
    bool vsync() const { return m_vsync; }
    /// True when SDL's software renderer draws the window (see RendererChoice.h).
    bool softwareRenderer() const { return m_software; }
    /// What was chosen for this window, Software or Accelerated ("auto" settled); an
    /// accelerated choice still draws in software when OpenGL fails.
    RendererChoice rendererChoice() const { return m_choice; }

  private:
    Window() = default;
    Vec2 WindowToCanvas(float x, float y) const;
    void SyncSize();

    SDL_Window* m_window = nullptr;
    std::shared_ptr<Renderer> m_renderer;
    Prefs* m_prefs = nullptr;
    bool m_vsync = false;
    bool m_software = false;
    RendererChoice m_choice = RendererChoice::Accelerated;
    long long m_finger = -1; ///< the touch finger driving the pointer, or -1
    bool m_sdlInit = false;
};

} // namespace engine
