// One frame of the steady home screen as the window shows it: the program's own
// "menu-home" scene (the title screen with a player's profile, the one make
// screenshots shows), left to settle, then stepped by the engine with an offscreen
// 1080 x 1920 renderer attached, so a frame is one step and one render.
// Goal: <= 2 ms on one core.
#include "BenchSupport.h"
#include "app/AppScenes.h"
#include "engine/audio/SoundManager.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/gfx/Input.h"
#include "engine/gfx/Renderer.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

constexpr float kFrame = 1.f / 60.f;

void BM_MenuFrame(benchmark::State& state)
{
    bench_support::TempDataDir dir{"lexiclaw-bench-menu"};
    auto engine = bench_support::MakeBenchEngine(dir, 7);
    for (auto& s : app::AppSceneList())
        engine->scenes().Register(s.name, s.build);
    std::shared_ptr<engine::Renderer> renderer = engine::Renderer::CreateOffscreen(1080, 1920);
    if (!renderer)
    {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    engine->SetService(renderer);
    renderer->Attach(*engine);
    engine::SoundManager::Install(*engine, false);
    engine::Input::Of(*engine);
    engine->scenes().LoadScene("menu-home");
    for (int i = 0; i < 120; ++i) // the screen comes in and settles
        engine->Step(kFrame);
    for (auto _ : state)
        engine->Step(kFrame);
    state.counters["draw_calls"] = renderer->stats().drawCalls;
    state.counters["pixels_blended"] = double(renderer->stats().pixelsBlended);
    renderer->Detach();
    engine.reset();
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMillisecond);

} // namespace
