#include "app/Headless.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace app {

int RunHeadless(engine::Engine& engine, const Options& options)
{
    // Until the match exists the headless loop shows that frames run.
    const float dt = 1.f / 60.f;
    for (int i = 1; i <= 300; ++i)
    {
        engine.Step(dt);
        if (options.speed) std::this_thread::sleep_for(std::chrono::duration<double>(dt / *options.speed));
        if (i % 60 == 0) std::printf("frame %d, game time %.2f s\n", i, engine.time().time);
    }
    return 0;
}

} // namespace app
