// One frame of a busy match drawn offscreen: the match scene with its match screen
// (every panel of the game screen, the word list and action log filled, a 9-tile
// wheel), 30 troop groups fighting over the lanes, the refresh indicator and a
// message up. The frame is the engine step plus the render. Goal: <= 12 ms on one core.
#include "BenchSupport.h"
#include "engine/audio/SoundManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/gfx/Renderer.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BattleDemo.h"
#include "game/match/AIPlayer.h"
#include "game/match/ActionLogManager.h"
#include "game/match/GameManager.h"
#include "game/match/GameUIManager.h"
#include "game/match/MatchScene.h"
#include "game/match/UsedWordManager.h"
#include "game/match/ui/MatchScreenLayout.h"
#include "game/word/GameController.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{

using namespace engine;
using namespace lexiclaw;

struct Bench
{
    bench_support::TempDataDir dir{"lexiclaw-bench-match"};
    std::unique_ptr<Engine> engine;
    std::shared_ptr<Renderer> renderer;
    int groups = 0;

    Bench()
    {
        engine = bench_support::MakeBenchEngine(dir);
        renderer = Renderer::CreateOffscreen(1080, 1920);
        engine->SetService(renderer);
        renderer->Attach(*engine);
        SoundManager::Install(*engine, false);
        MatchLaunch& launch = MatchLaunch::Of(*engine);
        launch.dictionary = SharedShippedDictionary(*engine);
        launch.decorate = [](Scene& s) { BuildMatchScreen(s); };
        StartOfflineMatch(*engine, OfflineMode::Fallback, 1);
        for (int i = 0; i < 2000; ++i)
        {
            engine->Step(1.f / 60.f);
            if (GameManager* gm = GameManager::Instance(); gm && gm->isGameActive) break;
        }
        for (AIPlayer* ai : engine->scenes().ActiveScene().FindObjectsOfType<AIPlayer>())
            ai->SetEnabled(false);
        Busy();
        for (int i = 0; i < 3; ++i)
            engine->Step(1.f / 60.f);
    }
    // The renderer outlives the engine here: let go of the engine first.
    ~Bench()
    {
        renderer->Detach();
        engine.reset();
    }

    void Busy()
    {
        BattleBoard* board = BattleBoard::Instance();
        if (!board) return;
        board->settings.troopSpeed = 0.01f; // the groups stay where they are laid out while measured
        BattleDemo demo;
        demo.stage.board = board;
        demo.players[0] = board->GetPlayer(0);
        demo.players[1] = board->GetPlayer(1);
        demo.SpawnMeetingGroups(30, 8);
        groups = int(board->AllTroops().size());
        if (UsedWordManager* used = UsedWordManager::Instance())
            for (int i = 0; i < 12; ++i)
                used->LogUsedWord("WORD" + std::to_string(i), 5, 5, i % 2, UsedWordType::Default);
        if (ActionLogManager* log = ActionLogManager::Instance())
            for (int i = 0; i < 20; ++i)
                log->SendMessageToActionLog("Event " + std::to_string(i), ActionLogType::Default);
        if (GameController* gc = GameController::Instance())
        {
            gc->refreshIndicator.shown = true;
            gc->refreshIndicator.scale = 1.f;
            gc->refreshIndicator.fill = 0.5f;
        }
        if (GameUIManager* ui = GameUIManager::Instance()) ui->ShowMessage("Too short");
    }

    static Bench& Get()
    {
        static Bench b;
        return b;
    }
};

void BM_MatchFrame(benchmark::State& state)
{
    Bench& b = Bench::Get();
    DrawList& list = DrawList::Of(*b.engine);
    for (auto _ : state)
    {
        b.engine->Step(1.f / 60.f);
        b.renderer->RenderFrame(list);
    }
    state.counters["groups"] = b.groups;
    state.counters["draw_calls"] = b.renderer->stats().drawCalls;
}
BENCHMARK(BM_MatchFrame)->Unit(benchmark::kMillisecond);

} // namespace
