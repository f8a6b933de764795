// BM_BattleStep: one frame of a busy battlefield and its physics steps - 60 groups
// of 15 walking and meeting in 9 lanes, fights, crowds shrinking unit by unit.
// Groups that fall are topped up between frames (not timed), so every measured
// frame has 60 groups on the board. Goal: at most 1 ms on one core.
#include "BenchSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BattleDemo.h"
#include "game/battle/TroopMaster.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

constexpr float kFrame = 1.f / 60.f;
constexpr int kGroups = 60;

struct BattleBench
{
    bench_support::TempDataDir dir{"lexiclaw-bench-battle"};
    std::unique_ptr<engine::Engine> engine;
    lexiclaw::BattleDemo demo;

    BattleBench()
    {
        engine = bench_support::MakeBenchEngine(dir, 7);
        demo = lexiclaw::BuildBattleDemo(engine->scenes().ActiveScene(),
                                         {"C", "A", "T", "S", "D", "O", "G", "E", "R"});
        demo.stage.board->settings.troopSpeed = 1.f;
        demo.SpawnMeetingGroups(kGroups, 15);
        for (int i = 0; i < 5; ++i)
            engine->Step(kFrame);
    }
    ~BattleBench() { engine.reset(); }
    /// Puts fresh meeting groups on the board until there are 60 live ones again.
    void TopUp()
    {
        int live = 0;
        for (lexiclaw::TroopMaster* t : demo.stage.board->AllTroops())
            if (t->Health() > 0) ++live;
        for (int i = live; i < kGroups; ++i)
            demo.Spawn(i % 2, 15, i % 9, 0.42f - 0.01f * float(i % 5));
    }
};

void BM_BattleStep(benchmark::State& state)
{
    BattleBench b;
    for (auto _ : state)
    {
        b.engine->Step(kFrame);
        state.PauseTiming();
        b.TopUp();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BattleStep)->Unit(benchmark::kMicrosecond);

} // namespace
