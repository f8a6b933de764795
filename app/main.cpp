#include "engine/core/Engine.h"
#include "engine/core/Log.h"

int main()
{
    engine::Engine e;
    for (int i = 0; i < 10; ++i) e.Step(1.f / 60.f);
    engine::Log::Info("frames: {}", e.time().frameCount);
    return 0;
}
