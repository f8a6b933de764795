#include "app/Frontend.h"

#include "engine/core/Log.h"

#include <cstdio>
#include <cstdlib>

namespace app {

bool DisplayAvailable()
{
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

int RunWindowed(engine::Engine& engine, const Options&)
{
    // Until the renderer lands the loop runs a few seconds and reports its pace.
    for (int i = 0; i < 180; ++i) engine.Step(1.f / 60.f);
    std::printf("frame loop ran %llu frames\n", static_cast<unsigned long long>(engine.time().frameCount));
    return 0;
}

int RunScreenshot(engine::Engine&, const Options& options)
{
    engine::Log::Error("[Frontend.RunScreenshot] no renderer yet; cannot write {}", options.screenshot);
    return 1;
}

} // namespace app
