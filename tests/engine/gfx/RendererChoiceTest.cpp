// Which renderer a window gets: the software one wherever OpenGL could only be a
// software rasteriser, the GPU one elsewhere, and the player's stored choice over both.
#include "engine/gfx/RendererChoice.h"
#include "engine/core/Prefs.h"
#include "engine/gfx/Window.h"
#include "tests/support/HeadlessWorld.h"

#include <SDL.h>

#include <gtest/gtest.h>

using namespace engine;

namespace
{

// Fills in the X server's three extension flags. The other fields keep their defaults, so a case
// that uses this as it comes rests on these flags alone.
GlEvidence X11(bool dri3, bool dri2, bool nvidia)
{
    GlEvidence e;
    e.videoDriver = "x11";
    e.xHasDri3 = dri3;
    e.xHasDri2 = dri2;
    e.xHasNvidiaGlx = nvidia;
    return e;
}

} // namespace

TEST(RendererChoice, AutoPicksSoftwareOnlyWhereOpenGlCanOnlyBeSoftware)
{
    GlEvidence xvfb = X11(false, false, false);
    GlEvidence desktop = X11(true, true, false);
    // Copied from evidence that settles on the GPU renderer by itself, so the one field changed
    // next decides the result.
    GlEvidence forcedSoftware = desktop;
    forcedSoftware.libglAlwaysSoftware = "1";
    // The variable being present is not enough. With "0" the desktop must still get the GPU
    // renderer, so the value itself has to be read.
    GlEvidence notForced = desktop;
    notForced.libglAlwaysSoftware = "0";
    GlEvidence llvmpipe = desktop;
    llvmpipe.galliumDriver = "llvmpipe";
    GlEvidence swrastLoader = desktop;
    swrastLoader.loaderOverride = "swrast";
    // The render node flag stays at its default here, and the copy made below differs in that flag
    // alone.
    GlEvidence waylandNoGpu;
    waylandNoGpu.videoDriver = "wayland";
    GlEvidence waylandGpu = waylandNoGpu;
    waylandGpu.renderNodeUsable = true;
    GlEvidence dummy;
    dummy.videoDriver = "dummy";
    // Neither an X server nor Wayland. With nothing to prove that OpenGL is software, the answer
    // must fall to the GPU renderer.
    GlEvidence unknown;
    unknown.videoDriver = "kmsdrm";

    struct Case
    {
        const char* what;
        GlEvidence evidence;
        bool software;
    };
    const Case cases[] = {
        {"a virtual X display (no DRI3, DRI2 or NVIDIA GLX)", xvfb, true},
        {"an X server with DRI3 and DRI2", desktop, false},
        {"an X server with DRI2 only", X11(false, true, false), false},
        {"NVIDIA's own GLX", X11(false, false, true), false},
        {"LIBGL_ALWAYS_SOFTWARE=1 on a GPU desktop", forcedSoftware, true},
        {"LIBGL_ALWAYS_SOFTWARE=0", notForced, false},
        {"GALLIUM_DRIVER=llvmpipe", llvmpipe, true},
        {"MESA_LOADER_DRIVER_OVERRIDE=swrast", swrastLoader, true},
        {"Wayland without an openable GPU device", waylandNoGpu, true},
        {"Wayland with a render node", waylandGpu, false},
        {"SDL's dummy video driver", dummy, true},
        {"a video driver we know nothing of", unknown, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string why;
        EXPECT_EQ(OnlySoftwareGl(c.evidence, &why), c.software);
        // The reason is filled in exactly when the answer is software. A reason given for a GPU
        // case would fail here and be printed.
        EXPECT_EQ(why.empty(), !c.software) << why;
        // Auto has to follow the same verdict as OnlySoftwareGl, so the two functions cannot drift
        // apart.
        EXPECT_EQ(SettleRendererChoice(RendererChoice::Auto, c.evidence),
                  c.software ? RendererChoice::Software : RendererChoice::Accelerated);
        // A choice the player made holds whatever the platform shows.
        EXPECT_EQ(SettleRendererChoice(RendererChoice::Software, c.evidence), RendererChoice::Software);
        EXPECT_EQ(SettleRendererChoice(RendererChoice::Accelerated, c.evidence), RendererChoice::Accelerated);
    }
}

TEST(RendererChoice, NamesReadBackAndAnythingElseIsRefused)
{
    // Each name must parse back to the value it came from, so a value written to the preferences
    // by name survives a reload.
    for (RendererChoice c : {RendererChoice::Auto, RendererChoice::Software, RendererChoice::Accelerated})
        EXPECT_EQ(ParseRendererChoice(RendererChoiceName(c)), c);
    // Matching is exact: a capital letter, a trailing space or the empty string gives no value at
    // all, which is different from giving Auto.
    for (const char* bad : {"", "Software", "gpu", "opengl", "software "})
        EXPECT_FALSE(ParseRendererChoice(bad)) << bad;
}

TEST(RendererChoice, AWindowFollowsTheStoredChoiceAndOpensWhateverItIs)
{
    // SDL's dummy video driver makes real windows with no display and no OpenGL: auto
    // settles on software there, and a forced accelerated attempt fails and the
    // window still opens, drawn in software.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    testing_support::TempDir dir;
    struct Case
    {
        const char* stored;
        RendererChoice chosen;
    };
    // The unreadable "bogus" ends up like "auto": both settle on software under the dummy driver.
    for (const Case& c :
         {Case{"auto", RendererChoice::Software}, Case{"software", RendererChoice::Software},
          Case{"accelerated", RendererChoice::Accelerated}, Case{"bogus", RendererChoice::Software}})
    {
        const char* stored = c.stored;
        SCOPED_TRACE(stored);
        Prefs prefs(dir.path() / "prefs.json");
        prefs.SetString(kPrefRenderer, stored);
        std::string error;
        std::unique_ptr<Window> window = Window::Open("test", prefs, error);
        ASSERT_TRUE(window) << error;
        // This is the settled choice, not what draws. For "accelerated" it stays Accelerated
        // although the next line finds the software renderer in use.
        EXPECT_EQ(window->rendererChoice(), c.chosen);
        EXPECT_TRUE(window->softwareRenderer());
        EXPECT_FALSE(window->vsync()) << "the software renderer never waits for vsync; the loop paces itself";
        EXPECT_GT(window->renderer()->targetWidth(), 0);
        EXPECT_EQ(prefs.GetString(kPrefRenderer), stored) << "opening a window never rewrites the choice";
    }
    // SDL hints hold for the whole process, so the dummy driver would otherwise carry over into
    // later tests.
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}
