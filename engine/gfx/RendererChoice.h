#pragma once
// Which of SDL's renderers a window gets. A GPU draws through OpenGL; where the only
// OpenGL is a software rasteriser (Mesa's llvmpipe, softpipe or swrast: a virtual
// display, a remote X session, a machine without a GPU driver), SDL's own software
// renderer draws the same pixels without mapping a shader compiler of about 100 MB.
// The choice is made from what the platform shows without creating a GL context,
// since making one is what loads the compiler.
//
// Threading: main thread only.
#include <optional>
#include <string>
#include <string_view>

struct SDL_Window;

namespace engine
{

/// Stored preference: "auto" (or absent), "software" or "accelerated".
inline constexpr const char* kPrefRenderer = "window.renderer";

enum class RendererChoice
{
    Auto,        ///< accelerated on a GPU, software where OpenGL is only a software rasteriser
    Software,    ///< always SDL's software renderer
    Accelerated, ///< always try OpenGL first (software only when it fails)
};

/// "auto", "software" or "accelerated"; nullopt for anything else.
std::optional<RendererChoice> ParseRendererChoice(std::string_view text);
const char* RendererChoiceName(RendererChoice choice);

/// What the platform tells about its OpenGL before any context exists.
struct GlEvidence
{
    std::string videoDriver;         ///< SDL's current video driver: "x11", "wayland", "dummy", ...
    bool xHasDri3 = false;           ///< the X server offers direct rendering (DRI3) ...
    bool xHasDri2 = false;           ///< ... or its older form (DRI2)
    bool xHasNvidiaGlx = false;      ///< NVIDIA's own GLX ("NV-GLX")
    bool renderNodeUsable = false;   ///< a /dev/dri/renderD* or /dev/nvidia0 this process may open
    std::string libglAlwaysSoftware; ///< $LIBGL_ALWAYS_SOFTWARE
    std::string galliumDriver;       ///< $GALLIUM_DRIVER
    std::string loaderOverride;      ///< $MESA_LOADER_DRIVER_OVERRIDE
};

/// Looks at the display `window` is on, the device nodes and the environment.
GlEvidence GatherGlEvidence(SDL_Window* window);

/// True when whatever OpenGL this platform can give is a software rasteriser, so
/// SDL's software renderer loses nothing. Unknown platforms count as accelerated.
/// `why` gets a short reason for the log.
bool OnlySoftwareGl(const GlEvidence& evidence, std::string* why = nullptr);

/// The choice after "auto" is settled: Software or Accelerated.
RendererChoice SettleRendererChoice(RendererChoice wanted, const GlEvidence& evidence,
                                    std::string* why = nullptr);

} // namespace engine
