// BM_ItemsGrid: the item grid's placement - picking 24 items of mixed footprints
// into a 10 x 4 grid first-fit until it is full, then emptying it again. A pickup
// happens at most a few times a minute, so this only guards against a placement
// that grows out of hand (goal: well under 1 ms for the whole fill).
#include "BenchSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "game/inventory/TslModel.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_ItemsGridFillAndEmpty(benchmark::State& state)
{
    bench_support::TempDataDir dir("lexiclaw-bench-items");
    auto engine = bench_support::MakeBenchEngine(dir, 7);
    engine::Scene& scene = engine->scenes().ActiveScene();
    auto* model = scene.CreateObject("Inventory Model")->AddComponent<Tessel::TslModel>(10, 4);
    model->ModifyTransforms = false;
    std::vector<Tessel::TslSlotItem*> items;
    for (int i = 0; i < 24; ++i)
    {
        auto* it = scene.CreateObject("item")->AddComponent<Tessel::TslSlotItem>();
        it->CellWidth = 1 + i % 3;
        it->CellHeight = 1 + (i / 3) % 2;
        items.push_back(it);
    }
    for (auto _ : state)
    {
        int stored = 0;
        for (auto* it : items)
            stored += model->StoreAtFirstFreeSpaceIfPossible(*it) ? 1 : 0;
        for (auto* it : items)
            if (it->IsStored()) model->Remove(it, false);
        benchmark::DoNotOptimize(stored);
    }
    engine.reset();
}
BENCHMARK(BM_ItemsGridFillAndEmpty);
