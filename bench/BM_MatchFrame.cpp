// One frame of a busy match as the window shows it: the match scene with its match
// screen (every panel, the word list and action log filled, the wheel, the refresh
// indicator and a message up) and N live troop groups held on the board, stepped by
// the engine with the renderer attached, so each frame is one step and one render.
// The groups are laid out per lane in rows that never reach each other and barely
// move, so the board stays as full at the end of the run as at its start; the
// counters say how many groups were alive at the end. Args: 30 and 120 groups.
// Goals on one core: 30 groups <= 3 ms, 120 groups <= 6 ms.
#include "BenchSupport.h"
#include "engine/audio/SoundManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/gfx/Renderer.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BattleDemo.h"
#include "game/battle/TroopMaster.h"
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

constexpr float kFrame = 1.f / 60.f;

struct Bench
{
    bench_support::TempDataDir dir{"lexiclaw-bench-match"};
    std::unique_ptr<Engine> engine;
    std::shared_ptr<Renderer> renderer;
    int wanted = 0;

    explicit Bench(int groups) : wanted(groups)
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
            engine->Step(kFrame);
            if (GameManager* gm = GameManager::Instance(); gm && gm->isGameActive) break;
        }
        // Nobody plays words or deals while measured: the board keeps its lanes.
        for (AIPlayer* ai : engine->scenes().ActiveScene().FindObjectsOfType<AIPlayer>())
            ai->SetEnabled(false);
        if (GameController* gc = GameController::Instance()) gc->m_timeBeforeTileReshuffle = 1e9f;
        Busy();
        for (int i = 0; i < 90; ++i) // crowds grown to their full size
            engine->Step(kFrame);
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
        BattleDemo demo;
        demo.stage.board = board;
        demo.players[0] = board->GetPlayer(0);
        demo.players[1] = board->GetPlayer(1);
        const int lanes = std::max(1, board->boardLaneCount());
        const int perSide = (wanted + 1) / 2;
        const int rows = (perSide + lanes - 1) / lanes;
        for (int i = 0; i < wanted; ++i)
        {
            const int side = i % 2, k = i / 2;
            // Each side keeps to its own half of every lane.
            const float travel = 0.02f + 0.18f * float(k / lanes) / float(std::max(1, rows - 1));
            // The room's troop speed would march them into each other within a second.
            if (TroopMaster* t = demo.Spawn(side, 8, k % lanes, travel)) t->ChangeSpeed(0.0005f);
        }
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

    int LiveGroups() const
    {
        int n = 0;
        if (BattleBoard* board = BattleBoard::Instance())
            for (TroopMaster* t : board->AllTroops())
                if (t->isInitialised() && t->Health() > 0) ++n;
        return n;
    }

    static Bench& Get(int groups)
    {
        static std::unique_ptr<Bench> b;
        if (!b || b->wanted != groups)
        {
            b.reset();
            b = std::make_unique<Bench>(groups);
        }
        return *b;
    }
};

void BM_MatchFrame(benchmark::State& state)
{
    Bench& b = Bench::Get(int(state.range(0)));
    for (auto _ : state)
        b.engine->Step(kFrame); // the attached renderer draws the frame once, as in the window
    state.counters["live_groups"] = b.LiveGroups();
    state.counters["draw_calls"] = b.renderer->stats().drawCalls;
    state.counters["pixels_blended"] = double(b.renderer->stats().pixelsBlended);
}
BENCHMARK(BM_MatchFrame)->Arg(30)->Arg(120)->Unit(benchmark::kMillisecond);

} // namespace
