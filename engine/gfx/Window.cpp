/*
 * Opens an SDL window with a renderer attached and turns SDL's event queue into calls on Input.
 * Open builds everything in order: video system, window, renderer choice, SDL renderer, then the
 * engine's Renderer around it; the destructor takes it apart in reverse. Pointer positions from
 * mouse and touch both pass through WindowToCanvas, so Input sees a single coordinate space.
 * m_finger is the state that keeps the two sources apart: while a finger is down, mouse motion and
 * buttons are ignored.
 */
#include "engine/gfx/Window.h"

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/gfx/RendererImpl.h"

#include <SDL.h>

#include <algorithm>

namespace engine
{

namespace
{

// A key not listed becomes Key::Unknown, and PumpEvents still passes it to Input. Typed characters
// do not depend on this table, since they arrive through SDL_TEXTINPUT.
Key MapKey(SDL_Keycode k)
{
    switch (k)
    {
    case SDLK_ESCAPE:
        return Key::Escape;
    case SDLK_AC_BACK:
        return Key::Escape; // Android back button
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Key::Enter;
    case SDLK_TAB:
        return Key::Tab;
    case SDLK_DELETE:
        return Key::Delete;
    case SDLK_LEFT:
        return Key::Left;
    case SDLK_RIGHT:
        return Key::Right;
    case SDLK_UP:
        return Key::Up;
    case SDLK_DOWN:
        return Key::Down;
    case SDLK_HOME:
        return Key::Home;
    case SDLK_END:
        return Key::End;
    case SDLK_SPACE:
        return Key::Space;
    default:
        return Key::Unknown;
    }
}

} // namespace

std::unique_ptr<Window> Window::Open(const std::string& title, Prefs& prefs, std::string& error)
{
    std::unique_ptr<Window> w(new Window());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    {
        error = std::string("the video system did not start: ") + SDL_GetError();
        return nullptr;
    }
    // Set only after the init succeeded, so that the destructor's SDL_QuitSubSystem matches a real
    // init. Each early return below destroys `w`, which undoes just the steps already done.
    w->m_sdlInit = true;
    w->m_prefs = &prefs;
    // Remembered sizes are trusted only within sane bounds (a damaged file, a
    // monitor that went away).
    int width = std::clamp(prefs.GetInt(kPrefWindowWidth, 540), 180, 4000);
    int height = std::clamp(prefs.GetInt(kPrefWindowHeight, 960), 320, 4000);
    // Without these two hints SDL also invents mouse events for touches and touch events for the
    // mouse, and one tap could press the pointer twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    w->m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                   height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w->m_window)
    {
        error = std::string("the window could not be created: ") + SDL_GetError();
        return nullptr;
    }
    // The same lower bounds as the clamps above, so a size saved by SyncSize is not enlarged on
    // the next start.
    SDL_SetWindowMinimumSize(w->m_window, 180, 320);
    auto impl = std::make_unique<Renderer::Impl>();
    impl->window = w->m_window;
    const std::string stored = prefs.GetString(kPrefRenderer, "auto");
    const std::optional<RendererChoice> parsed = ParseRendererChoice(stored);
    if (!parsed)
        Log::Warn("[Window.Open] preference {} is '{}', not auto, software or accelerated; using auto",
                  kPrefRenderer, stored);
    // An unreadable preference counts as Auto. `wanted` is kept apart from `settled` because the
    // log line below names what was asked for, together with the reason for the outcome.
    const RendererChoice wanted = parsed.value_or(RendererChoice::Auto);
    std::string why;
    const RendererChoice settled = SettleRendererChoice(wanted, GatherGlEvidence(w->m_window), &why);
    w->m_choice = settled;
    // With Software settled, no renderer is made here and the block below creates one. That same
    // block is the fallback when creating the accelerated renderer fails.
    if (settled == RendererChoice::Accelerated)
        impl->sdl = SDL_CreateRenderer(w->m_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!impl->sdl)
    {
        // Left to itself, SDL's software renderer asks for the window's surface,
        // and on Linux SDL first makes a throwaway GL context to see whether a
        // texture would be faster: the very load this choice exists to avoid.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        impl->sdl = SDL_CreateRenderer(w->m_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!impl->sdl)
    {
        error = std::string("no renderer for the window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(impl->sdl, &info) == 0)
    {
        w->m_software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        // A software renderer is reported as having no vsync whatever its flags say, so the main
        // loop paces itself instead of relying on present to block.
        w->m_vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && !w->m_software;
        Log::Info("[Window.Open] {}x{} window, renderer {}{} ({}: {})", width, height, info.name,
                  w->m_vsync ? " with vsync" : "", RendererChoiceName(wanted), why);
    }
    // The window size stands in if the output size query fails. On a high-density screen the query
    // gives more pixels than window points.
    int ow = width, oh = height;
    SDL_GetRendererOutputSize(impl->sdl, &ow, &oh);
    w->m_renderer = RendererAccess::Make(std::move(impl), ow, oh);
    // SDL sends SDL_TEXTINPUT only while text input is on.
    SDL_StartTextInput();
    return w;
}

Window::~Window()
{
    // The engine may still hold the renderer as a service; it goes inert, and its
    // textures and SDL renderer go before the window they belong to.
    if (m_renderer)
    {
        m_renderer->Detach();
        m_renderer->impl().Release();
    }
    if (m_window) SDL_DestroyWindow(m_window);
    if (m_sdlInit) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

Vec2 Window::WindowToCanvas(float x, float y) const
{
    // Mouse coordinates are in window points; the renderer works in output pixels,
    // which differ on high-density screens.
    int ww = 1, wh = 1;
    // Starting at 1, and the max below, keep the divisions away from zero. Example: a 540-point
    // window with 1080 output pixels gives sx = 2, so x = 100 becomes pixel 200 before
    // PixelToCanvas.
    SDL_GetWindowSize(m_window, &ww, &wh);
    float sx = float(m_renderer->targetWidth()) / float(std::max(ww, 1));
    float sy = float(m_renderer->targetHeight()) / float(std::max(wh, 1));
    return m_renderer->PixelToCanvas({x * sx, y * sy});
}

// Takes two different sizes: output pixels for the renderer, window points for the preferences,
// since Open hands the stored numbers to SDL_CreateWindow, which expects points. A zero size is
// skipped, so the last usable one stays.
void Window::SyncSize()
{
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(m_renderer->impl().sdl, &ow, &oh);
    if (ow > 0 && oh > 0) m_renderer->SetTargetSize(ow, oh);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(m_window, &ww, &wh);
    if (m_prefs && ww > 0 && wh > 0)
    {
        m_prefs->SetInt(kPrefWindowWidth, ww);
        m_prefs->SetInt(kPrefWindowHeight, wh);
    }
}

void Window::WaitForEvents(double seconds)
{
    if (seconds <= 0) return;
    // Sleeps between 1 ms and one minute: 0.0004 s would truncate to 0 ms and is raised to 1, and
    // anything above 60 s becomes 60000 ms, which also keeps the int conversion in range.
    int ms = seconds > 60 ? 60000 : std::max(1, int(seconds * 1000.0));
    // A null event pointer makes SDL leave the event in the queue, where PumpEvents finds it.
    SDL_WaitEventTimeout(nullptr, ms);
}

void Window::Wake()
{
    // The event carries no data; its arrival alone ends the wait, and PumpEvents drops it in the
    // default case. SDL_PushEvent may be called from other threads.
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
}

bool Window::PumpEvents(Input& input)
{
    bool open = true;
    SDL_Event e;
    // Drains the whole queue even after a quit event, so input queued behind it still reaches
    // `input` before false is returned.
    while (SDL_PollEvent(&e))
    {
        switch (e.type)
        {
        case SDL_QUIT:
            open = false;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) SyncSize();
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) input.FocusGained();
            // A still screen is not redrawn, so whatever uncovers or remakes the
            // window's picture asks for one.
            m_renderer->RedrawNextFrame();
            break;
        case SDL_MOUSEMOTION:
            // The which test drops mouse events that SDL derived from touch, a second guard beside
            // the hints set in Open.
            if (e.motion.which != SDL_TOUCH_MOUSEID && m_finger < 0)
                input.PointerMove(WindowToCanvas(float(e.motion.x), float(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && m_finger < 0)
                input.PointerDown(WindowToCanvas(float(e.button.x), float(e.button.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && m_finger < 0)
                input.PointerUp(WindowToCanvas(float(e.button.x), float(e.button.y)));
            break;
        case SDL_MOUSEWHEEL:
            // One full wheel notch (1.0) scrolls by 40; the precise values let smooth wheels and
            // touchpads scroll by fractions.
            input.Scroll({e.wheel.preciseX * 40.f, e.wheel.preciseY * 40.f});
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
        {
            // Finger positions are 0..1 of the window; the first finger down is the pointer.
            int ww = 1, wh = 1;
            SDL_GetWindowSize(m_window, &ww, &wh);
            // Scaled up to window points first, so touch shares the mouse's conversion: 0.5 across
            // a 540-point window is x = 270.
            Vec2 at = WindowToCanvas(e.tfinger.x * float(ww), e.tfinger.y * float(wh));
            long long id = static_cast<long long>(e.tfinger.fingerId);
            // Further fingers match neither branch while one is tracked, so they cannot move or
            // release the pointer.
            if (e.type == SDL_FINGERDOWN && m_finger < 0)
            {
                m_finger = id;
                input.PointerDown(at);
            }
            else if (id == m_finger)
            {
                if (e.type == SDL_FINGERUP)
                {
                    input.PointerUp(at);
                    // Frees the pointer for the next finger that goes down, and lets mouse events
                    // through again.
                    m_finger = -1;
                }
                else
                    input.PointerMove(at);
            }
            break;
        }
        case SDL_TEXTINPUT:
            input.TextInput(e.text.text);
            break;
        case SDL_KEYDOWN:
            input.KeyDown(MapKey(e.key.keysym.sym));
            break;
        case SDL_KEYUP:
            input.KeyUp(MapKey(e.key.keysym.sym));
            break;
        default:
            break;
        }
    }
    return open;
}

} // namespace engine
