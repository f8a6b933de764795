// BM_WheelDrag: one drag event over a 9-tile wheel with 5 tiles selected. Goal: at
// most 20 microseconds, so the line never trails the finger.
#include "BenchSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "game/word/LetterUI.h"
#include "game/word/LetterWheel.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

struct WheelBench
{
    bench_support::TempDataDir dir{"lexiclaw-bench-wheel", false};
    std::unique_ptr<engine::Engine> engine;
    lexiclaw::LetterWheel* wheel = nullptr;

    WheelBench()
    {
        engine = bench_support::MakeBenchEngine(dir, 9);
        engine::Scene& scene = engine->scenes().ActiveScene();
        engine::GameObject* canvas = scene.CreateObject("canvas");
        canvas->AddComponent<engine::ui::Canvas>();
        engine::GameObject* go = scene.CreateObject("LetterWheel", &canvas->transform());
        wheel = lexiclaw::LetterWheel::Create(*go);
        std::vector<lexiclaw::AlphabetScore> tiles;
        for (int i = 0; i < 9; ++i)
            tiles.push_back({std::string(1, char('a' + i)), i % 4 + 1, i, 1});
        wheel->Setup(tiles, engine::Color::FromHex("#FF8A3D"));
        wheel->ResetAndShuffleTiles(false);
        wheel->PointerDownAtLocal(wheel->letterUIs[0]->localPosition());
        for (size_t i : {3u, 5u, 1u, 7u})
            wheel->DragAtLocal(wheel->letterUIs[i]->localPosition());
    }
    ~WheelBench() { engine.reset(); }
};

void BM_WheelDrag(benchmark::State& state)
{
    WheelBench b;
    if (b.wheel->selectedLetterUIs.size() != 5) state.SkipWithError("the drag did not select 5 tiles");
    // The finger wanders over open wheel between the tiles, as it does most of a drag.
    engine::Vec2 from = b.wheel->LocalToCanvas({-40.f, 20.f});
    engine::Vec2 to = b.wheel->LocalToCanvas({60.f, -30.f});
    engine::ui::PointerEventData e;
    int i = 0;
    for (auto _ : state)
    {
        e.position = (i++ & 1) ? from : to;
        b.wheel->OnDrag(e);
        benchmark::DoNotOptimize(b.wheel->uiLine->points.data());
    }
}
BENCHMARK(BM_WheelDrag);

void BM_WheelDragSelectionChanges(benchmark::State& state)
{
    WheelBench b;
    // Each event steps back off the last tile or onto it again: the costliest drag,
    // with the event, the sound request and the haptic tick.
    engine::Vec2 last = b.wheel->LocalToCanvas(b.wheel->letterUIs[7]->localPosition());
    engine::Vec2 previous = b.wheel->LocalToCanvas(b.wheel->letterUIs[1]->localPosition());
    engine::ui::PointerEventData e;
    int i = 0;
    for (auto _ : state)
    {
        e.position = (i++ & 1) ? last : previous;
        b.wheel->OnDrag(e);
    }
}
BENCHMARK(BM_WheelDragSelectionChanges);

} // namespace
