#include "game/match/MatchScene.h"

#include "engine/core/Assert.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/net/Network.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BattlePrefabs.h"
#include "game/battle/MatchKeys.h"
#include "game/battle/PlayerData.h"
#include "game/match/AIDifficultyTable.h"
#include "game/match/AIPlayer.h"
#include "game/match/ActionLogManager.h"
#include "game/match/CountdownTimer.h"
#include "game/match/GameManager.h"
#include "game/match/GameNetworkManager.h"
#include "game/match/GameUIManagerBase.h"
#include "game/match/ItemsMatchSetup.h"
#include "game/match/NetworkMatchRoom.h"
#include "game/match/PlayerNetwork.h"
#include "game/match/UsedWordManager.h"
#include "game/match/WordSubmission.h"
#include "game/profile/PlayerLocalData.h"
#include "game/word/GameController.h"
#include "game/word/JumbleSolver.h"
#include "game/word/LevelData.h"
#include "game/word/LevelDataController.h"
#include "game/word/MatchSettings.h"
#include "game/word/StringTools.h"
#include "game/word/TileBuffs.h"
#include "game/word/WordDictionary.h"
#include "game/word/WordListLoader.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace lexiclaw
{

namespace
{
constexpr const char* kFallbackLevelFile = "levels/multiplayer/mp_standard.json";
/// Seconds after a deal before groups and powerups leave lanes that are gone.
constexpr float kMoveOntoRemainingLanesDelay = 0.25f;
/// The pieces of the match reach each other through these hooks. One left unset
/// fails silently in play (a notice never sent, a message never shown), so a scene
/// built without it says so at once.
void CheckWiring(const GameController& gc, const BattleHooks& bh, const TileBuffNotices& notices)
{
    const std::pair<const char*, bool> required[] = {
        {"the match screen's messages", bool(gc.hooks.showMessage)},
        {"the match start report", bool(gc.hooks.reportMatchStart)},
        {"the deal's wheel and lane step", bool(gc.hooks.setupWheel)},
        {"the players' creation", bool(gc.hooks.createPlayers)},
        {"the round end", bool(bh.onRoundEnd)},
        {"the thaw notice", bool(notices.sendThaw)},
        {"the frozen-opponent marker", bool(notices.hideFrozenOpponentMarker)},
    };
    for (const auto& [what, connected] : required)
        if (!connected) engine::Log::Error("[MatchScene.Build] {} is not connected", what);
    LEXICLAW_ASSERT(
        std::all_of(std::begin(required), std::end(required), [](const auto& r) { return r.second; }),
        "a match hook is not connected");
}

} // namespace

MatchLaunch& MatchLaunch::Of(engine::Engine& engine)
{
    if (MatchLaunch* l = engine.GetService<MatchLaunch>()) return *l;
    return engine.SetService(std::make_shared<MatchLaunch>());
}

std::shared_ptr<const WordDictionary> SharedShippedDictionary(engine::Engine& engine)
{
    return WordListLoader::StartShipped(engine)->Wait();
}

void PreloadWordLists(engine::Engine& engine, bool holdMatchScene)
{
    auto load = WordListLoader::StartShipped(engine);
    // The match deals its first tiles as it is built; in a window it is built once the
    // lists are there, behind the loading screen, while the frames go on.
    if (holdMatchScene)
        engine.scenes().HoldLoadsUntil(MatchKeys::GameScene, [load] { return load->Ready(); });
}

void BuildMatchScene(engine::Scene& scene)
{
    engine::Engine* e = engine::Engine::Current();
    if (!e)
    {
        engine::Log::Error("[MatchScene.Build] no engine");
        return;
    }
    MatchLaunch& launch = MatchLaunch::Of(*e);
    engine::net::Network* net = engine::net::Network::Current();
    if (!net) net = &engine::net::Network::Install(*e);
    NetworkMatchRoom::Install(*e, *net);
    RegisterMatchPrefabs(*e);

    // The match screen reads the player's look from their player properties; a match
    // started from the command line never passed the menu that sets them. The offline
    // room is only joined once its creation has been answered, so this waits for the scene.
    if (const PlayerLocalData* me = PlayerLocalData::Instance(); me && net->offlineMode() && net->inRoom())
        net->SetPlayerProperties(
            {{"Avatar", engine::net::Value(me->GetCurrentCustomization(CustomizationType::Avatar))},
             {"Troops", engine::net::Value(me->GetCurrentCustomization(CustomizationType::Troops))},
             {"House", engine::net::Value(me->GetCurrentCustomization(CustomizationType::House))}});

    engine::GameObject* words = scene.CreateObject("JumbleSolver");
    if (launch.dictionary)
        words->AddComponent<JumbleSolver>(launch.dictionary);
    else
        words->AddComponent<JumbleSolver>();

    auto* catalogue = scene.CreateObject("LevelDataController")->AddComponent<LevelDataController>();
    catalogue->selectedLevelIndex = launch.selectedLevelIndex;

    engine::GameObject* controllerObj = scene.CreateObject("GameController");
    GameController* gc = controllerObj->AddComponent<GameController>();
    controllerObj->AddComponent<WordSubmission>();

    const BattleStage stage = BuildBattleStage(scene, {"A"});

    engine::GameObject* managerObj = scene.CreateObject("GameManager");
    managerObj->AddComponent<GameUIManagerBase>();
    managerObj->AddComponent<CountdownTimer>();
    managerObj->AddComponent<GameRoundTimer>();
    auto* nm = managerObj->AddComponent<GameNetworkManager>();
    auto* gm = managerObj->AddComponent<GameManager>();
    nm->components.gameManager = gm;
    gm->components.networkManager = nm;
    // "Next level" on the end screen moves the catalogue on; the match scene then
    // reloads into that level, as a retry reloads into the same one.
    {
        engine::Ref<GameNetworkManager> nmRef(nm);
        engine::Ref<LevelDataController> catRef(catalogue);
        catalogue->restartMatch = [e, nmRef, catRef]
        {
            if (catRef) MatchLaunch::Of(*e).selectedLevelIndex = catRef->selectedLevelIndex;
            if (nmRef) nmRef->RestartGame();
        };
        catalogue->leaveMatch = [nmRef]
        {
            if (nmRef) nmRef->ExitGame();
        };
    }
    nm->components.firstPlayerStartPosition = stage.board->localPlayer_SpawnTransform;
    nm->components.secondPlayerStartPosition = stage.board->enemyPlayer_SpawnTransform;
    scene.CreateObject("UsedWordManager")->AddComponent<UsedWordManager>();
    scene.CreateObject("ActionLogManager")->AddComponent<ActionLogManager>();
    scene.CreateObject("AIDifficultyTable")->AddComponent<AIDifficultyTable>();

    InstallItemsInMatch(scene);
    if (launch.decorate) launch.decorate(scene);

    // The match screen may have replaced the plain screen; the manager talks to the
    // most derived one it finds.
    for (auto* ui : managerObj->GetComponents<GameUIManagerBase>())
        gm->components.uIManager = ui;
    // Story levels show their comic on the story canvas before the match.
    if (launch.storyComics)
    {
        // Whoever turns the comics on hands in the canvas too (story::UseStoryComics).
        LEXICLAW_ASSERT(launch.storyCanvas, "story comics are on but no story canvas was handed in");
        if (launch.storyCanvas) launch.storyCanvas(scene, *gm);
    }

    const engine::Ref<GameNetworkManager> nmRef(nm);
    const engine::Ref<GameManager> gmRef(gm);
    const engine::Ref<GameController> gcRef(gc);

    gc->hooks.createPlayers = [nmRef, e]
    {
        GameNetworkManager* n = nmRef.Get();
        if (!n) return;
        n->CreatePlayers();
        const MatchLaunch& l = MatchLaunch::Of(*e);
        for (int seat = 0; seat < 2; ++seat)
        {
            PlayerData* p = n->GetPlayer(seat);
            if (!p) continue;
            AIPlayer* ai = p->gameObject().GetComponent<AIPlayer>();
            // Online the computer can only play this device's own seat.
            const bool humanSeat = n->IsOffline() ? seat == 0 : p->IsMine();
            if (!ai && humanSeat && l.botOnHumanSeat)
            {
                ai = p->gameObject().AddComponent<AIPlayer>();
                ai->drivesHumanSeat = true;
            }
            if (ai) ai->difficultyOverride = l.seatDifficulty[seat];
        }
    };
    const auto previousWheel = gc->hooks.setupWheel;
    const engine::Ref<BattleBoard> boardRef(stage.board);
    gc->hooks.setupWheel = [previousWheel, gcRef, boardRef, e]
    {
        GameController* g = gcRef.Get();
        if (!g) return;
        if (UsedWordManager* used = UsedWordManager::Instance()) used->ClearUsedWordList();
        if (previousWheel)
            previousWheel();
        else
            g->GetLettersFromServer();
        if (UsedWordManager* used = UsedWordManager::Instance())
        {
            std::string letters;
            for (const AlphabetScore& tile : g->currentLetterList)
                letters += StringTools::ToLower(tile.letter);
            used->BeginDeal(std::move(letters));
        }
        // A deal with fewer lanes leaves groups on lanes that no longer exist; they
        // move over once the wheel has laid out the new tiles, as the powerups do.
        if (BattleBoard* b = boardRef.Get())
            b->Invoke(
                [boardRef]
                {
                    if (BattleBoard* board = boardRef.Get()) board->MoveTroopsToValidLanes();
                },
                kMoveOntoRemainingLanesDelay);
        const bool offline = g->room().IsOffline();
        for (AIPlayer* ai : e->scenes().FindObjectsOfType<AIPlayer>())
            if (offline || ai->drivesHumanSeat) ai->GetNewWordList(g->currentLetterList);
    };
    // The match screen shows the rules' messages ("You could have played ...").
    gc->hooks.showMessage = [gmRef](const std::string& text)
    {
        if (GameUIManagerBase* ui = gmRef ? gmRef->components.uIManager.Get() : nullptr)
            ui->ShowMessage(text);
    };
    gc->hooks.reportMatchStart = [gmRef](const std::string& modeLabel)
    {
        if (gmRef && gmRef->hooks.analyticsEvent) gmRef->hooks.analyticsEvent("MATCH_START", modeLabel);
    };
    // A thaw on this wheel tells the opponent; a new deal clears every freeze, the
    // opponent's included, so its marker goes too.
    TileBuffNotices& notices = TileBuffNotices::Of(*e);
    notices.sendThaw = [nmRef](int playerNumber)
    {
        if (nmRef) nmRef->UnFreezeRandomEnemyTile(playerNumber);
    };
    notices.hideFrozenOpponentMarker = [nmRef]
    {
        if (nmRef && nmRef->opponentFrozenChanged) nmRef->opponentFrozenChanged(false);
    };
    gc->hooks.isGameInProgress = [nmRef] { return nmRef && nmRef->bGameInProgress(); };
    gc->hooks.isMatchmakingFallback = []
    {
        const PlayerNetwork* pn = PlayerNetwork::Instance();
        return pn && pn->bPlayingAgainstBot && pn->bPlayingMMBot;
    };
    gc->hooks.playerRating = []
    {
        const PlayerLocalData* p = PlayerLocalData::Instance();
        return p ? p->MMR() : PlayerLocalData::kDefaultMMR;
    };
    gc->hooks.incrementStatistic = [](const std::string& name)
    {
        PlayerLocalData* p = PlayerLocalData::Instance();
        if (!p) return;
        if (auto c = PlayerStats::ParseCategory(name)) p->Stats().Increment(*c);
    };

    BattleHooks& bh = stage.board->hooks;
    bh.onRoundEnd = [gmRef](int loser)
    {
        if (gmRef) gmRef->OnRound_End(loser);
    };
    bh.matchDecided = [gmRef] { return gmRef && gmRef->IsRoundLast(); };
    bh.resetPlayersPositions = [nmRef]
    {
        if (nmRef) nmRef->ResetPlayersPositions();
    };
    bh.isGameActive = [gmRef] { return gmRef && gmRef->isGameActive; };
    bh.logAction = [](const std::string& text, bool playerDamage)
    {
        if (ActionLogManager* log = ActionLogManager::Instance())
            log->SendMessageToActionLog(text,
                                        playerDamage ? ActionLogType::PlayerDamage : ActionLogType::Default);
    };
    // The counters on the match screen follow the board as it changes, not only at the start.
    bh.troopsLeftChanged = [gmRef](int left)
    {
        if (GameUIManagerBase* ui = gmRef ? gmRef->components.uIManager.Get() : nullptr)
            ui->ShowTroopsLeft(true, "Viruses left: ", left);
    };
    bh.arcadeScoreChanged = [gmRef](int score)
    {
        if (GameUIManagerBase* ui = gmRef ? gmRef->components.uIManager.Get() : nullptr)
            ui->ShowArcadeScore(true, score);
    };
    if (UsedWordManager* used = UsedWordManager::Instance()) used->ClearUsedWords();
    CheckWiring(*gc, bh, notices);
}

void RegisterMatchScene(engine::Engine& engine)
{
    if (!engine.scenes().IsRegistered(MatchKeys::GameScene))
        engine.scenes().Register(MatchKeys::GameScene, BuildMatchScene);
    PreloadWordLists(engine);
}

void StartOfflineMatch(engine::Engine& engine, OfflineMode mode, int storyLevel)
{
    PrepareOfflineMatch(engine, mode, storyLevel);
    engine.scenes().LoadScene(MatchKeys::GameScene);
}

void PrepareOfflineMatch(engine::Engine& engine, OfflineMode mode, int storyLevel)
{
    RegisterMatchScene(engine);
    engine::net::Network* net = engine::net::Network::Current();
    if (!net) net = &engine::net::Network::Install(engine);
    NetworkMatchRoom::Install(engine, *net);
    net->SetOfflineMode(true);

    // The fallback's room carries the online match settings, as the menu writes them
    // when it creates that room.
    engine::net::Properties roomProps;
    if (mode == OfflineMode::Fallback)
    {
        const auto text = engine.resources().LoadText(kFallbackLevelFile);
        if (text)
        {
            LevelData level(*text, kFallbackLevelFile);
            level.Load();
            const PlayerLocalData* profile = PlayerLocalData::Instance();
            const int rating = profile ? profile->MMR() : PlayerLocalData::kDefaultMMR;
            // Online rules: the room's flags decide which powerups appear, one per library item.
            for (const auto& [k, v] :
                 MatchSettings::FallbackRoomProperties(level, ItemNamesForRoom(), rating))
                roomProps[k] = NetworkMatchRoom::ToValue(v);
        }
        else
            engine::Log::Error("[MatchScene.StartOfflineMatch] no multiplayer level '{}'",
                               kFallbackLevelFile);
    }
    if (!net->inRoom())
    {
        engine::net::RoomOptions options;
        options.maxPlayers = 2;
        options.customProperties = std::move(roomProps);
        net->CreateRoom("local", options);
    }
    else if (const engine::net::RoomState* room = net->room())
    {
        // The offline room outlives its matches; a new match starts from a room as
        // fresh as a new one, so no clock, deal or rule of the last match leaks in.
        engine::net::Properties update = roomProps;
        for (const auto& [key, value] : room->properties)
            if (!update.count(key)) update[key] = engine::net::Value{};
        if (!update.empty()) net->SetRoomProperties(update);
    }

    PlayerNetwork* pn = PlayerNetwork::Instance();
    if (!pn) pn = PlayerNetwork::Create(engine.scenes().ActiveScene());
    pn->bPlayingAgainstBot = mode != OfflineMode::Story;
    pn->bPlayingMMBot = mode == OfflineMode::Fallback;
    pn->OnRestartMatch(); // listens for the match scene once
    MatchLaunch::Of(engine).selectedLevelIndex = std::max(0, storyLevel - 1);
}

} // namespace lexiclaw
