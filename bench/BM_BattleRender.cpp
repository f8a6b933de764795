// BM_BattleRender: the busy battlefield of BM_BattleStep (60 groups of 15 in 9
// lanes, the board, fences, houses and bars) drawn offscreen at 1080 x 1920.
// Goal: at most 10 ms on one core.
#include "BenchSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/gfx/Renderer.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BattleDemo.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

constexpr float kFrame = 1.f / 60.f;

struct RenderBench
{
    bench_support::TempDataDir dir{"lexiclaw-bench-battle-render"};
    std::unique_ptr<engine::Engine> engine;
    std::shared_ptr<engine::Renderer> renderer;
    lexiclaw::BattleDemo demo;

    RenderBench()
    {
        engine = bench_support::MakeBenchEngine(dir, 7);
        renderer = engine::Renderer::CreateOffscreen(1080, 1920);
        if (renderer) engine->SetService(renderer);
        demo = lexiclaw::BuildBattleDemo(engine->scenes().ActiveScene(),
                                         {"C", "A", "T", "S", "D", "O", "G", "E", "R"});
        // Slow groups, so the board still holds all 60 crowds when drawing starts.
        demo.stage.board->settings.troopSpeed = 0.05f;
        demo.SpawnMeetingGroups(60, 15);
        for (int i = 0; i < 70; ++i)
            engine->Step(kFrame); // crowds grown to full size
    }
    ~RenderBench() { engine.reset(); }
};

void BM_BattleRender(benchmark::State& state)
{
    RenderBench b;
    if (!b.renderer)
    {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    engine::DrawList& list = engine::DrawList::Of(*b.engine);
    b.renderer->RenderFrame(list); // rasterise every sprite once before measuring
    for (auto _ : state)
        b.renderer->RenderFrame(list);
}
BENCHMARK(BM_BattleRender)->Unit(benchmark::kMillisecond);

} // namespace
