// Rendering speed and memory: a busy offscreen frame, and relaying one label.
//   BM_RenderFrame: 1080 x 1920, 150 sprites, 60 labels of mixed sizes (unchanged
//     between frames) and one particle system of 200 particles. Goal <= 8 ms.
//   BM_TextRelayout: change one 20-character label's text and draw it. Goal <= 0.2 ms.
// Both report the process's peak resident memory (goal < 150 MB) as "peak_rss_MB".
#include "BenchSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/gfx/Fonts.h"
#include "engine/gfx/ParticleSystem.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/SpriteRenderer.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace engine;

// Times drawing on one Bench that is built on first use and then kept, so both benchmarks share
// its engine, scene and renderer. Its constructor loads a scene filled by Build and steps the
// engine; after that nothing here steps it again. BM_RenderFrame draws the engine's draw list over
// and over, while BM_TextRelayout leaves the scene aside and draws into a frame it keeps open for
// its whole loop. Peak memory belongs to the whole process and never falls, so the later
// benchmark's figure includes what the earlier one used.
double PeakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0; // Linux reports KiB
}

class Labels : public Component, public Drawable
{
  public:
    std::vector<TextLayout> labels;
    // Runs parallel to labels: Draw indexes both with one counter, so each label needs its
    // position here.
    std::vector<Vec2> at;
    void OnEnable() override
    {
        sortingLayer = kUiLayer;
        RegisterDrawable();
    }
    void OnDisable() override { UnregisterDrawable(); }
    void Draw(Renderer& r) override
    {
        for (size_t i = 0; i < labels.size(); ++i)
            r.DrawText(labels[i], at[i]);
    }
};

// One engine with an offscreen renderer and the benchmark scene, shared by both benchmarks.
struct Bench
{
    // Declared first and so destroyed last, which removes the directory only after the engine and
    // renderer members are gone.
    bench_support::TempDataDir dir{"lexiclaw-bench"};
    std::unique_ptr<Engine> engine;
    std::shared_ptr<Renderer> renderer;
    Labels* labels = nullptr;

    Bench()
    {
        engine = bench_support::MakeBenchEngine(dir);
        renderer = Renderer::CreateOffscreen(1080, 1920);
        engine->SetService(renderer);
        renderer->Attach(*engine);
        engine->scenes().Register("bench", [this](Scene& s) { Build(s); });
        engine->scenes().LoadScene("bench");
        for (int i = 0; i < 3; ++i)
            engine->Step(1.f / 60.f);
    }
    // The renderer outlives the engine here: let go of the engine first.
    ~Bench()
    {
        renderer->Detach();
        engine.reset();
    }

    void Build(Scene& s)
    {
        const char* art[] = {"ui/tile",     "ui/tile-selected", "ui/button-normal", "icons/star",
                             "icons/heart", "ui/slider-handle", "splash/cat",       "icons/music"};
        for (int i = 0; i < 150; ++i)
        {
            GameObject* go = s.CreateObject("sprite");
            // Fixed arithmetic instead of random numbers gives every run the same layout. Sprite
            // 10 lands at x = -480 + 970 % 960 = -470 and y = -900 + 1730 % 1800 = 830.
            go->transform().SetPosition({-480.f + float((i * 97) % 960), -900.f + float((i * 173) % 1800)});
            if (i % 5 == 0) go->transform().SetRotation(float(i * 7 % 360));
            float size = 60.f + float((i * 37) % 140);
            auto* sr = go->AddComponent<SpriteRenderer>(art[i % 8], Vec2{size, size});
            // Seven orders against eight images: the two cycles share no factor, so each order
            // gets all eight images among the 150 sprites.
            sr->sortingOrder = i % 7;
            if (i % 3 == 0) sr->color = Color{1.f, 0.9f, 0.8f, 0.85f};
        }
        labels = s.CreateObject("labels")->AddComponent<Labels>();
        for (int i = 0; i < 60; ++i)
        {
            std::string text =
                i % 4 == 0 ? "<b>Round " + std::to_string(i) + "</b>" : "Score " + std::to_string(i * 130);
            if (i % 7 == 0) text += " <color=#FFC93C>bonus</color>";
            // 11 and 60 share no factor, so the 60 labels get 60 different sizes, from 28 to 87.
            labels->labels.emplace_back(text, 28.f + float((i * 11) % 60), Color::White());
            labels->at.push_back({-400.f + float((i % 4) * 260), -900.f + float(i * 30)});
        }
        GameObject* fx = s.CreateObject("fx");
        auto* ps = fx->AddComponent<ParticleSystem>();
        ps->playOnAwake = false;
        ps->looping = false;
        ps->rateOverTime = 0;
        ps->maxParticles = 200;
        // Far longer than the three steps of 1/60 run in the constructor, so no particle expires
        // before it is drawn.
        ps->lifetimeMin = ps->lifetimeMax = 1e6f;
        ps->speedMin = 0;
        ps->speedMax = 0;
        ps->emitRadius = 500;
        ps->startSize = ps->endSize = 24;
        ps->startColor = ps->endColor = Color::FromHex("#FFC93C");
        // Seeded before Emit so that the particles scatter alike in every run.
        ps->Seed(3);
        ps->Emit(200);
    }

    static Bench& Get()
    {
        static Bench b;
        return b;
    }
};

void BM_RenderFrame(benchmark::State& state)
{
    Bench& b = Bench::Get();
    DrawList& list = DrawList::Of(*b.engine);
    for (auto _ : state)
        b.renderer->RenderFrame(list);
    state.counters["draw_calls"] = b.renderer->stats().drawCalls;
    state.counters["peak_rss_MB"] = PeakRssMb();
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond);

void BM_TextRelayout(benchmark::State& state)
{
    Bench& b = Bench::Get();
    Renderer& r = *b.renderer;
    TextLayout label("", 48.f, Color::White());
    const std::string texts[2] = {"Player scored 12 pts", "Player scored 13 pts"}; // 20 characters each
    int k = 0;
    r.BeginFrame();
    for (auto _ : state)
    {
        // k flips before it is used, giving texts 1, 0, 1 and so on, so the label never receives
        // the text it already holds.
        label.SetText(texts[k ^= 1]);
        r.DrawText(label, {0, 0});
        benchmark::DoNotOptimize(r.ReadPixel({0, 0})); // waits until the draw is done
    }
    r.EndFrame();
    state.counters["peak_rss_MB"] = PeakRssMb();
}
BENCHMARK(BM_TextRelayout)->Unit(benchmark::kMicrosecond);

} // namespace
