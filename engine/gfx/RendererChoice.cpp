/*
 * Decides whether SDL draws through OpenGL or through its own software renderer, without creating
 * a GL context. GatherGlEvidence snapshots the environment, the device nodes and the X server's
 * extensions into a plain struct. OnlySoftwareGl and SettleRendererChoice then work from that
 * struct alone, so they can be run on hand-made evidence. Gathering must come first, because a
 * default struct has every capability flag false.
 */
#include "engine/gfx/RendererChoice.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace engine
{

namespace
{

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool Truthy(const std::string& v)
{
    // Env returns an empty string for an unset variable, so unset and empty both count as off
    // here.
    return !v.empty() && v != "0" && v != "false" && v != "FALSE" && v != "no";
}

bool RenderNodeUsable()
{
    std::error_code ec;
    // Passing ec makes a missing or unreadable /dev/dri give an end iterator instead of throwing;
    // the loop then runs zero times and the NVIDIA node is still tried.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().rfind("renderD", 0) == 0 &&
            access(entry.path().c_str(), R_OK | W_OK) == 0)
            return true;
    return access("/dev/nvidia0", R_OK | W_OK) == 0;
}

} // namespace

std::optional<RendererChoice> ParseRendererChoice(std::string_view text)
{
    if (text == "auto") return RendererChoice::Auto;
    if (text == "software") return RendererChoice::Software;
    if (text == "accelerated") return RendererChoice::Accelerated;
    return std::nullopt;
}

const char* RendererChoiceName(RendererChoice choice)
{
    switch (choice)
    {
    case RendererChoice::Software:
        return "software";
    case RendererChoice::Accelerated:
        return "accelerated";
    case RendererChoice::Auto:
    default:
        return "auto";
    }
}

GlEvidence GatherGlEvidence(SDL_Window* window)
{
    GlEvidence e;
    // SDL returns null before video is initialised, and assigning null to a std::string is
    // undefined, hence the guard.
    if (const char* driver = SDL_GetCurrentVideoDriver()) e.videoDriver = driver;
    e.libglAlwaysSoftware = Env("LIBGL_ALWAYS_SOFTWARE");
    e.galliumDriver = Env("GALLIUM_DRIVER");
    e.loaderOverride = Env("MESA_LOADER_DRIVER_OVERRIDE");
    e.renderNodeUsable = RenderNodeUsable();
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL checks this version before filling the struct, so it must be set before
    // SDL_GetWindowWMInfo or that call fails.
    SDL_VERSION(&info.version);
    // If any test here fails, the three X flags stay false, which OnlySoftwareGl reads as no
    // direct rendering when the driver is "x11".
    if (window && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
        info.info.x11.display)
    {
        // Asking the server for its extensions is one round trip and loads nothing.
        int opcode = 0, event = 0, error = 0;
        e.xHasDri3 = XQueryExtension(info.info.x11.display, "DRI3", &opcode, &event, &error) != 0;
        e.xHasDri2 = XQueryExtension(info.info.x11.display, "DRI2", &opcode, &event, &error) != 0;
        e.xHasNvidiaGlx = XQueryExtension(info.info.x11.display, "NV-GLX", &opcode, &event, &error) != 0;
    }
#else
    (void)window;
#endif
    return e;
}

bool OnlySoftwareGl(const GlEvidence& e, std::string* why)
{
    auto say = [&](const char* reason)
    {
        if (why) *why = reason;
        return true;
    };
    // Environment overrides are tested before the display, so LIBGL_ALWAYS_SOFTWARE=1 gives
    // software even where DRI3 is present.
    if (Truthy(e.libglAlwaysSoftware)) return say("LIBGL_ALWAYS_SOFTWARE is set");
    static constexpr std::array<std::string_view, 4> kSoftwareGallium{"llvmpipe", "softpipe", "swr",
                                                                      "swrast"};
    for (std::string_view d : kSoftwareGallium)
        if (e.galliumDriver == d) return say("GALLIUM_DRIVER names a software rasteriser");
    if (e.loaderOverride == "swrast" || e.loaderOverride == "kms_swrast")
        return say("MESA_LOADER_DRIVER_OVERRIDE names a software rasteriser");
    if (e.videoDriver == "dummy") return say("the dummy video driver has no OpenGL");
    // One extension is enough to pass: with only NV-GLX present this test fails and the function
    // goes on to return false. The device nodes are not consulted for X11.
    if (e.videoDriver == "x11" && !e.xHasDri3 && !e.xHasDri2 && !e.xHasNvidiaGlx)
        return say("the X server offers no direct rendering (a virtual or remote display)");
    if (e.videoDriver == "wayland" && !e.renderNodeUsable) return say("no GPU device can be opened");
    // Clearing drops any text the caller left in why, and SettleRendererChoice relies on the empty
    // string to add its own reason.
    if (why) why->clear();
    return false;
}

RendererChoice SettleRendererChoice(RendererChoice wanted, const GlEvidence& evidence, std::string* why)
{
    if (wanted != RendererChoice::Auto)
    {
        if (why) *why = "the stored choice";
        return wanted;
    }
    if (OnlySoftwareGl(evidence, why)) return RendererChoice::Software;
    if (why && why->empty()) *why = "a GPU may be there";
    return RendererChoice::Accelerated;
}

} // namespace engine
