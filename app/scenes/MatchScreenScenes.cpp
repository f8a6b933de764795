// The match screen at its telling moments, for screenshots and for looking at the
// layout in a window. Each starts a real offline match (the computer opponent
// plays) with the match screen, then steers it to the moment:
//   "match-countdown"   the start countdown over the board
//   "match-busy"        several lanes fighting, a deal about to refresh, a message
//   "match-pause"       the pause panel with its sliders
//   "match-quit"        the quit dialog over the pause panel
//   "match-win"         the win screen with both players' best words
//   "match-lose"        a lost story level: the lose screen with "Retry"
//   "match-arcade"      the arcade summary with a new high score
//   "match-console"     the developer console over a running match
//   "match-rival-house" a busy fallback match against an opponent the menu made,
//                       its lighthouse's pale ground behind its fence
//   "match-reconnecting" a match online whose opponent's device has dropped: the
//                       notice counting down the seconds its seat is kept
#include "app/AppScenes.h"
#include "app/scenes/ScriptedMatch.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/net/Hub.h"
#include "engine/net/Network.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BattleDemo.h"
#include "game/battle/MatchKeys.h"
#include "game/battle/PlayerData.h"
#include "game/battle/TroopDataLibrary.h"
#include "game/match/AIPlayer.h"
#include "game/match/GameManager.h"
#include "game/match/GameUIManager.h"
#include "game/match/ItemsMatchSetup.h"
#include "game/match/MatchScene.h"
#include "game/match/NetworkMatchRoom.h"
#include "game/match/PlayerNetwork.h"
#include "game/match/UsedWordManager.h"
#include "game/match/WordSubmission.h"
#include "game/match/ui/MatchScreenLayout.h"
#include "game/profile/PlayerLocalData.h"
#include "game/word/GameController.h"
#include "game/word/JumbleSolver.h"
#include "game/word/LevelData.h"
#include "game/word/MatchSettings.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace engine;
using namespace lexiclaw;

/// Starts the offline match of `mode` the way the menu's buttons do.
void StartOfflineMatch(OfflineMode mode)
{
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    if (mode == OfflineMode::Story)
        gm->LoadSinglePlayerStory();
    else if (mode == OfflineMode::Fallback)
        gm->LoadFakeMMBotGame();
    else
        gm->LoadOfflineBotGame();
    gm->LoadCustomBoardImages();
}

enum class Moment
{
    Countdown,
    Busy,
    Pause,
    Quit,
    Win,
    Lose,
    Arcade,
    Console,
    Reconnecting,
};

/// Starts the match once the scene runs, then plays the moment's steps at their
/// frames.
class MatchMomentDriver : public Component
{
  public:
    Moment moment = Moment::Countdown;
    OfflineMode mode = OfflineMode::Fallback;

    void Start() override { StartOfflineMatch(mode); }

    void Update() override
    {
        ++m_frame;
        if (moment == Moment::Countdown) return;
        GameManager* gm = GameManager::Instance();
        GameUIManager* ui = GameUIManager::Instance();
        BattleBoard* board = BattleBoard::Instance();
        if (!gm || !ui || !board) return;
        // The match runs its own countdown; the moment is staged once play has begun.
        if (!m_started && gm->isGameActive && board->GetPlayer(0) && board->GetPlayer(1))
        {
            m_started = true;
            m_startFrame = m_frame;
            m_startTime = Time::time();
        }
        if (!m_started) return;
        const uint64_t f = m_frame - m_startFrame;
        if (f == 20) Stage(*gm, *ui, *board);
    }

  private:
    void Stage(GameManager& gm, GameUIManager& ui, BattleBoard& board)
    {
        BattleDemo demo;
        demo.stage.board = &board;
        demo.players[0] = board.GetPlayer(0);
        demo.players[1] = board.GetPlayer(1);
        UsedWordManager* used = UsedWordManager::Instance();
        auto play = [&](int player, const char* word, int score)
        {
            if (!used) return;
            used->LogUsedWord(word, score, score, player, UsedWordType::Default);
            used->RegisterUsedWord(player, word, score, score);
        };
        switch (moment)
        {
        case Moment::Busy:
        case Moment::Console:
        {
            const int lanes = std::max(1, board.boardLaneCount());
            demo.Spawn(0, 9, 0, 0.42f);
            demo.Spawn(1, 12, 0, 0.47f);
            demo.Spawn(1, 7, 2 % lanes, 0.35f);
            demo.Spawn(1, 4, 3 % lanes, 0.60f);
            PlayDealWords();
            if (auto* p1 = board.GetPlayer(1)) p1->RPC_Hit(3.f);
            // The next deal comes 5.5 s from now, counted on the clock the refresh
            // rule reads, so the still catches its indicator counting down.
            if (GameController* gc = GameController::Instance())
                gc->m_timeBeforeTileReshuffle =
                    float(gc->SmoothGameTime() + gc->smoothTimeStartOffset - gc->RefreshBaseTime()) + 5.5f;
            if (moment == Moment::Console) ui.ToggleConsole();
            break;
        }
        case Moment::Reconnecting:
        {
            // Troops already on their way from before the drop; the notice is the news.
            const int lanes = std::max(1, board.boardLaneCount());
            demo.Spawn(0, 9, 1 % lanes, 0.42f);
            demo.Spawn(1, 7, 4 % lanes, 0.55f);
            break;
        }
        case Moment::Pause:
            gm.Pause();
            break;
        case Moment::Quit:
            gm.Pause();
            ui.OnClickDisconnectGame();
            break;
        case Moment::Win:
        case Moment::Lose:
            play(0, "PLANET", 9);
            play(0, "plant", 7);
            play(0, "Planet", 9);
            play(0, "NET", 3);
            play(1, "PANE", 5);
            play(1, "TAN", 3);
            ui.endDelay = 0.1f;
            ui.bestWordsDelay = 0.2f;
            gm.EndGame(moment == Moment::Win ? Winner::FirstPlayer : Winner::SecondPlayer);
            break;
        case Moment::Arcade:
            board.arcadeScore = 2150;
            if (PlayerLocalData* p = PlayerLocalData::Instance())
                p->Stats().Set(PlayerStats::Category::ArcadeScore, 2150);
            ui.endDelay = 0.1f;
            ui.bestWordsDelay = 0.2f;
            play(0, "CLAW", 8);
            play(0, "LAW", 4);
            gm.EndGame(Winner::SecondPlayer);
            break;
        case Moment::Countdown:
            break;
        }
    }

    /// Words of the current deal played the way players play them: two by the
    /// player through the word judge (list, log, troops), one by the opponent
    /// through the computer player, then a word too short for the rules so the
    /// judge's own hint pops up.
    static void PlayDealWords()
    {
        GameController* gc = GameController::Instance();
        WordSubmission* judge = WordSubmission::Instance();
        JumbleSolver* solver = JumbleSolver::Instance();
        if (!gc || !judge || !solver) return;
        std::string letters;
        for (const AlphabetScore& tile : gc->currentLetterList)
            letters += tile.letter;
        std::vector<std::string> words;
        for (std::string& w : solver->CreateAIWordList(letters, gc->m_maxLettersUsed))
            if (int(w.size()) >= std::max(2, gc->m_minLettersUsed) &&
                std::find(words.begin(), words.end(), w) == words.end())
                words.push_back(std::move(w));
        std::stable_sort(words.begin(), words.end(),
                         [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        AIPlayer* opponent = nullptr;
        for (AIPlayer* ai : Engine::Current()->scenes().FindObjectsOfType<AIPlayer>())
            if (ai->PlayerNumber() == 1) opponent = ai;
        for (size_t i = 0; i < words.size() && i < 3; ++i)
        {
            const int score = AIPlayer::ScoreOf(words[i]);
            if (i == 1 && opponent)
                opponent->OnWordSelected(words[i], score);
            else
                judge->OnWordSelected(words[i], score, score);
        }
        if (gc->m_minLettersUsed > 1 && !letters.empty())
        {
            const std::string tooShort = letters.substr(0, 1);
            judge->OnWordSelected(tooShort, AIPlayer::ScoreOf(tooShort), AIPlayer::ScoreOf(tooShort));
        }
    }

    uint64_t m_frame = 0;
    uint64_t m_startFrame = 0;
    float m_startTime = 0.f;
    bool m_started = false;
};

/// `online`: the game is already in an online room, which the match plays in.
void Prepare(Engine& e, OfflineMode mode, bool online = false)
{
    net::Network* net = net::Network::Current();
    if (!net) net = &net::Network::Install(e);
    NetworkMatchRoom::Install(e, *net);
    if (!online) net->SetOfflineMode(true);
    // The fallback's room carries the online match settings, as the menu writes them.
    net::Properties props;
    if (mode == OfflineMode::Fallback)
        if (const auto text = e.resources().LoadText("levels/multiplayer/mp_standard.json"))
        {
            LevelData level(*text, "levels/multiplayer/mp_standard.json");
            level.Load();
            for (const auto& [k, v] : MatchSettings::FallbackRoomProperties(level, ItemNamesForRoom(),
                                                                            PlayerLocalData::kDefaultMMR))
                props[k] = NetworkMatchRoom::ToValue(v);
        }
    if (!net->inRoom())
    {
        net::RoomOptions options;
        options.maxPlayers = 2;
        options.customProperties = std::move(props);
        net->CreateRoom("local", options);
    }
    PlayerNetwork* pn = PlayerNetwork::Instance();
    if (!pn) pn = PlayerNetwork::Create(e.scenes().ActiveScene());
    pn->bPlayingAgainstBot = mode != OfflineMode::Story;
    pn->bPlayingMMBot = mode == OfflineMode::Fallback;
    MatchLaunch::Of(e).selectedLevelIndex = 0;
    // A still started on its own has no profile yet; the screen shows the player's name and record.
    if (!PlayerLocalData::Instance())
        e.scenes().ActiveScene().CreateObject("PlayerLocalData")->AddComponent<PlayerLocalData>();
    if (PlayerLocalData* p = PlayerLocalData::Instance(); p && p->LocalName().empty())
        p->SetLocalName("Whiskers");
}

/// The room service and the opponent's device for the still of a dropped opponent:
/// this game is online through an in-process hub, in a room with a second device
/// that the service marks away as the relay does while it keeps a dropped seat.
struct DroppedOpponent
{
    net::Hub hub;
    std::unique_ptr<net::Transport> rival;
};

/// Moves the hub's clock with the frames, so the notice counts down as it would,
/// and puts the opponent's player on the board as its device did before it dropped.
class HubClock : public Component
{
  public:
    DroppedOpponent* dropped = nullptr;
    void Update() override
    {
        if (!dropped) return;
        if (!m_placed && dropped->rival)
        {
            m_placed = true;
            const net::Network* net = net::Network::Current();
            int actor = 0;
            if (net)
                for (const net::PlayerInfo* p : net->players())
                    if (p->actorNumber != net->localActorNumber()) actor = p->actorNumber;
            dropped->rival->Send(net::msg::Instantiate{actor * net::kViewIdsPerActor + 1,
                                                       false,
                                                       MatchKeys::PlayerP1Prefab,
                                                       {},
                                                       0.f,
                                                       net::ValueArray{net::Value(int32_t(1))},
                                                       0});
        }
        dropped->hub.Advance(Time::unscaledDeltaTime());
        std::vector<net::ServerMessagePtr> ignored;
        if (dropped->rival) dropped->rival->Poll(ignored);
    }

  private:
    bool m_placed = false;
};

/// Takes the game online into a two-player room whose other player has dropped,
/// with `secondsLeft` on its seat. False when the hub did not get there.
bool PrepareDroppedOpponent(Engine& e, DroppedOpponent& d, double secondsLeft)
{
    net::Network* net = net::Network::Current();
    if (!net) net = &net::Network::Install(e);
    NetworkMatchRoom::Install(e, *net);
    net->UseHub(d.hub, "player");
    auto settle = [&](const std::function<bool()>& done)
    {
        for (int i = 0; i < 200 && !done(); ++i)
        {
            d.hub.Advance(0.02);
            net->Update(0.02f);
            if (d.rival)
            {
                std::vector<net::ServerMessagePtr> ignored;
                d.rival->Poll(ignored);
            }
        }
        return done();
    };
    if (!net->Connect() || !settle([&] { return net->IsConnectedAndReady(); })) return false;
    net::RoomOptions options;
    options.maxPlayers = 2;
    if (const auto text = e.resources().LoadText("levels/multiplayer/mp_standard.json"))
    {
        LevelData level(*text, "levels/multiplayer/mp_standard.json");
        level.Load();
        for (const auto& [k, v] :
             MatchSettings::FallbackRoomProperties(level, ItemNamesForRoom(), PlayerLocalData::kDefaultMMR))
            options.customProperties[k] = NetworkMatchRoom::ToValue(v);
    }
    if (!net->CreateRoom("ROOM", options) || !settle([&] { return net->inRoom(); })) return false;
    d.rival = d.hub.Open("rival");
    d.rival->Send(net::msg::Connect{"Captain Mitts"});
    d.rival->Send(net::msg::JoinRoom{"ROOM"});
    if (!settle([&] { return net->playerCount() == 2; })) return false;
    d.hub.SetAway("rival", true, secondsLeft);
    return settle(
        [&]
        {
            for (const net::PlayerInfo* p : net->players())
                if (p->actorNumber != net->localActorNumber() && net->awaySecondsLeft(p->actorNumber))
                    return true;
            return false;
        });
}

void BuildMoment(Scene& scene, Moment moment, OfflineMode mode, bool online = false)
{
    Engine* e = Engine::Current();
    if (!e) return;
    Prepare(*e, mode, online);
    MatchLaunch& launch = MatchLaunch::Of(*e);
    launch.dictionary = SharedShippedDictionary(*e);
    launch.decorate = [moment, mode](Scene& s)
    {
        BuildMatchScreen(s);
        auto* d = s.CreateObject("MatchMomentDriver")->AddComponent<MatchMomentDriver>();
        d->moment = moment;
        d->mode = mode;
    };
    BuildMatchScene(scene);
    launch.decorate = nullptr;
}

/// Hands each frame of play to a still's own script.
class ScriptedMatchDriver : public Component
{
  public:
    OfflineMode mode = OfflineMode::Fallback;
    std::function<void(uint64_t)> onPlayFrame;

    void Start() override { StartOfflineMatch(mode); }

    void Update() override
    {
        GameManager* gm = GameManager::Instance();
        BattleBoard* board = BattleBoard::Instance();
        if (!gm || !board) return;
        if (!m_playFrame && !(gm->isGameActive && board->GetPlayer(0) && board->GetPlayer(1))) return;
        ++m_playFrame;
        if (onPlayFrame) onPlayFrame(m_playFrame);
    }

  private:
    uint64_t m_playFrame = 0;
};

} // namespace

void app::BuildScriptedMatch(Scene& scene, OfflineMode mode, std::function<void(uint64_t)> onPlayFrame)
{
    Engine* e = Engine::Current();
    if (!e) return;
    Prepare(*e, mode);
    MatchLaunch& launch = MatchLaunch::Of(*e);
    launch.dictionary = SharedShippedDictionary(*e);
    launch.decorate = [mode, onPlayFrame](Scene& s)
    {
        BuildMatchScreen(s);
        auto* d = s.CreateObject("ScriptedMatchDriver")->AddComponent<ScriptedMatchDriver>();
        d->mode = mode;
        d->onPlayFrame = onPlayFrame;
    };
    BuildMatchScene(scene);
    launch.decorate = nullptr;
}

LEXICLAW_APP_SCENE("match-countdown", "the match screen during the start countdown",
                   [](Scene& s) { BuildMoment(s, Moment::Countdown, OfflineMode::Fallback); });
LEXICLAW_APP_SCENE("match-busy", "a busy match: lanes fighting, a deal about to refresh, a message",
                   [](Scene& s) { BuildMoment(s, Moment::Busy, OfflineMode::Fallback); });
LEXICLAW_APP_SCENE("match-pause", "the match's pause panel",
                   [](Scene& s) { BuildMoment(s, Moment::Pause, OfflineMode::Fallback); });
LEXICLAW_APP_SCENE("match-quit", "the match's quit dialog",
                   [](Scene& s) { BuildMoment(s, Moment::Quit, OfflineMode::Fallback); });
LEXICLAW_APP_SCENE("match-win", "the win screen with best words",
                   [](Scene& s) { BuildMoment(s, Moment::Win, OfflineMode::Fallback); });
LEXICLAW_APP_SCENE("match-lose", "a lost story level: lose screen with Retry",
                   [](Scene& s) { BuildMoment(s, Moment::Lose, OfflineMode::Story); });
LEXICLAW_APP_SCENE("match-arcade", "the arcade summary with a new high score",
                   [](Scene& s) { BuildMoment(s, Moment::Arcade, OfflineMode::Arcade); });
LEXICLAW_APP_SCENE("match-console", "the developer console over a running match",
                   [](Scene& s) { BuildMoment(s, Moment::Console, OfflineMode::Fallback); });
LEXICLAW_APP_SCENE("match-rival-house",
                   "a fallback opponent with a lighthouse: its ground tinted behind its fence",
                   [](Scene& s)
                   {
                       // As the menu makes it before a fallback match.
                       TroopDataLibrary::Get().botDB.currBotProfile = {"Captain Mitts", "Ginger", "Pirate",
                                                                       "Lighthouse",    1250,     12};
                       BuildMoment(s, Moment::Busy, OfflineMode::Fallback);
                   });
LEXICLAW_APP_SCENE("match-reconnecting",
                   "a match online whose opponent dropped: \"Opponent reconnecting… N s\"",
                   [](Scene& s)
                   {
                       Engine* e = Engine::Current();
                       if (!e) return;
                       // Kept for the whole run: the game's connection goes through it.
                       static DroppedOpponent* dropped = new DroppedOpponent();
                       const bool online = PrepareDroppedOpponent(*e, *dropped, 30);
                       if (!online)
                           engine::Log::Warn("[MatchScreenScenes] the dropped opponent's room was not made");
                       // The opponent plays on the computer meanwhile, as in a fallback match;
                       // the room and the notice are the online ones.
                       BuildMoment(s, Moment::Reconnecting, OfflineMode::Fallback, online);
                       s.CreateObject("HubClock")->AddComponent<HubClock>()->dropped = dropped;
                   });
