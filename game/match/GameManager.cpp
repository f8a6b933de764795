/*
 * Runs a match from countdown through play to its booked result. An entry point sets up the level
 * and starts a countdown, whose end starts play and the round clock. OnRound_End, reached here
 * from an expired clock, starts a routine that plays the ending, counts the point and tells the
 * network manager once the winning score is reached. EndGame shows the result, clears the board
 * and books rating, statistics and story progress. The flags isGameActive, matchEnded and
 * resultApplied are shared by these steps and keep a late or repeated call from counting twice.
 */
#include "game/match/GameManager.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Assert.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Tween.h"
#include "engine/gfx/Input.h"
#include "engine/net/Network.h"
#include "engine/net/NetworkView.h"
#include "game/analytics/QVAnalytics.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BattleNet.h"
#include "game/battle/MatchKeys.h"
#include "game/battle/PlayerData.h"
#include "game/battle/Troop.h"
#include "game/battle/TroopMaster.h"
#include "game/match/CountdownTimer.h"
#include "game/match/GameNetworkManager.h"
#include "game/match/GameUIManagerBase.h"
#include "game/match/MMRCalc.h"
#include "game/match/PlayerNetwork.h"
#include "game/match/UsedWordManager.h"
#include "game/match/ui/WordsPage.h"
#include "game/profile/DataManager.h"
#include "game/profile/PlayerLocalData.h"
#include "game/profile/SaveStore.h"
#include "game/ui/DialogPanel.h"
#include "game/word/GameController.h"
#include "game/word/LevelDataController.h"
#include "game/word/MatchSettingKeys.h"
#include "game/word/MatchSettings.h"

#include <cmath>
#include <optional>

namespace lexiclaw
{

namespace
{

// Without a current engine the cue is dropped silently, so the match logic does not depend on
// sound.
void PlayCue(const char* cue, float volume = 1.f, float pitch = 1.f)
{
    if (engine::Engine* e = engine::Engine::Current()) engine::SoundManager::Of(*e).Play(cue, volume, pitch);
}

bool PlayingMMBot()
{
    const PlayerNetwork* pn = PlayerNetwork::Instance();
    return pn && pn->bPlayingMMBot;
}

bool PlayingAgainstBot()
{
    const PlayerNetwork* pn = PlayerNetwork::Instance();
    return pn && pn->bPlayingAgainstBot;
}

// Without a local profile the default rating stands in, so the rating sums still have a number to
// work with.
int LocalRating()
{
    const PlayerLocalData* p = PlayerLocalData::Instance();
    return p ? p->MMR() : PlayerLocalData::kDefaultMMR;
}

/// The analytics event of a hook's type name; empty for a name we do not know.
std::optional<QV::Analytics::EVENT> AnalyticsEventNamed(const std::string& type)
{
    using QV::Analytics::EVENT;
    static const std::pair<const char*, EVENT> kNames[] = {
        {"MATCH_START", EVENT::MATCH_START},
        {"MATCH_COMPLETE", EVENT::MATCH_COMPLETE},
        {"MATCH_DISCONNECT", EVENT::MATCH_DISCONNECT},
        {"PLAYER_LEVELUP", EVENT::PLAYER_LEVELUP},
        {"ERROR", EVENT::ERROR},
    };
    // The name must match exactly, capitals included. For any other name SendAnalyticsEvent logs a
    // warning and sends nothing.
    for (const auto& [name, event] : kNames)
        if (type == name) return event;
    return std::nullopt;
}

} // namespace

void GameManager::SendAnalyticsEvent(const std::string& type, const std::string& info)
{
    if (const auto event = AnalyticsEventNamed(type))
        QV::Analytics::AddEvent(*event, info);
    else
        engine::Log::Warn("[GameManager.SendAnalyticsEvent] unknown analytics event '{}'", type);
}

GameUIManagerBase* GameManager::UI() const
{
    return components.uIManager.Get();
}

void GameManager::Awake()
{
    m_engine = engine::Engine::Current();
    // The analytics client drops everything until the player consented.
    if (!hooks.analyticsEvent) hooks.analyticsEvent = &GameManager::SendAnalyticsEvent;
    // References set beforehand are kept; components on the same object only fill the gaps.
    if (!components.networkManager)
        components.networkManager = gameObject().GetComponent<GameNetworkManager>();
    if (!components.uIManager) components.uIManager = gameObject().GetComponent<GameUIManagerBase>();
    if (!countdownTimer) countdownTimer = gameObject().GetComponent<CountdownTimer>();
    if (!gameRoundTimer) gameRoundTimer = gameObject().GetComponent<GameRoundTimer>();
}

void GameManager::OnEnable()
{
    // The expiry events are static and shared by all timers, so the handlers hold a Ref that may
    // stop resolving, and each handler checks which timer fired before acting.
    engine::Ref<GameManager> self(this);
    m_countdownListener = CountdownTimer::OnCountdownTimerHasExpired().Add(
        [self](CountdownTimer& t)
        {
            if (GameManager* gm = self.Get()) gm->OnCountdownExpired(t);
        });
    m_roundListener = GameRoundTimer::OnGameRoundTimerExpired().Add(
        [self](GameRoundTimer& t)
        {
            if (GameManager* gm = self.Get()) gm->OnRoundTimerExpired(t);
        });
}

void GameManager::OnDisable()
{
    CountdownTimer::OnCountdownTimerHasExpired().Remove(m_countdownListener);
    GameRoundTimer::OnGameRoundTimerExpired().Remove(m_roundListener);
    if (engine::Engine* e = engine::Engine::Current()) engine::SoundManager::Of(*e).StopAll();
}

void GameManager::OnCountdownExpired(CountdownTimer& timer)
{
    // The round clock derives from the countdown; only the plain countdown starts play.
    if (&timer != countdownTimer.Get() || dynamic_cast<GameRoundTimer*>(&timer)) return;
    TimerHasEndedStartGame();
}

void GameManager::OnRoundTimerExpired(GameRoundTimer& timer)
{
    // An expiry that arrives after the round was decided is ignored, because RoundEnd has cleared
    // isGameActive by then.
    if (&timer != gameRoundTimer.Get() || !isGameActive) return;
    // Each device's copy of the houses may still miss a hit in flight, so only the
    // master reads them; the other device ends the round when the master says so.
    GameNetworkManager* nm = components.networkManager.Get();
    if (nm && !nm->IsMaster() && !nm->IsOffline()) return;
    BattleBoard& board = Board();
    PlayerData* p0 = board.GetPlayer(0);
    PlayerData* p1 = board.GetPlayer(1);
    // A missing house counts as zero health, so it loses to one that has any left.
    const int loser = RoundTimerLoser(p0 ? p0->GetPlayerHealth() : 0, p1 ? p1->GetPlayerHealth() : 0);
    // Online the master sends the loser out instead of ending the round directly; offline there is
    // nobody to tell, so the result is applied at once.
    if (nm && !nm->IsOffline())
        nm->SendRoundTimeUp(loser);
    else
        RoundTimeUp(loser);
}

void GameManager::RoundTimeUp(int loser)
{
    // Only seats 0 and 1 have a house and a score, so any other number leaves the round running.
    if (loser != 0 && loser != 1) return;
    OnRound_End(loser);
}

int GameManager::RoundTimerLoser(int player0Health, int player1Health)
{
    // Player 1 loses only when strictly weaker: 30 against 20 gives 1, 20 against 30 gives 0, and
    // a draw at 20 also gives 0. Player 0 must therefore be ahead to win on time.
    return player0Health > player1Health ? 1 : 0;
}

void GameManager::Update()
{
    if (GameUIManagerBase* ui = UI())
    {
        // The wanted state is compared with what the UI already shows, so ShowRoundTimer is called
        // on a change and not on every frame.
        const bool running = gameRoundTimer && gameRoundTimer->isTimerRunning;
        if (ui->roundTimerShown != running) ui->ShowRoundTimer(running);
    }
    // Escape is the match's pause key from the countdown on: left unused it would
    // reach the window and quit the game. After the match it closes the Words page
    // or is the end screen's "Menu", and while the end screen is on its way it does nothing.
    const bool pausable = isGameActive || CountdownRunning();
    bool pausePressed = false;
    // A hook replaces the keyboard entirely: while one is set, Escape is neither read nor consumed
    // here, and the steps for a finished match in the other branch are not reached.
    if (hooks.pausePressed)
        pausePressed = hooks.pausePressed();
    else if (engine::Engine* e = engine::Engine::Current())
    {
        engine::Input& input = engine::Input::Of(*e);
        // An open dialog is left out of this branch so that it gets the key first, through the
        // next check and the ClosePanel call further down.
        if (input.escapePressedUnconsumed() && matchEnded && !DialogOpen())
        {
            input.ConsumeEscape();
            // Over the end screen, the Words page is left first, as its "Back" does.
            if (WordsPage* words = WordsPage::Instance(); words && words->IsOpen())
            {
                words->Close();
                return;
            }
            const GameUIManagerBase* ui = UI();
            if (ui && ui->currentScreen == "end_screen")
                if (GameNetworkManager* nm = components.networkManager.Get()) nm->ExitGame();
            return;
        }
        if (input.escapePressedUnconsumed() && (pausable || DialogOpen()))
        {
            input.ConsumeEscape();
            pausePressed = true;
        }
    }
    if (!pausePressed) return;
    // A question over the pause panel ("Quit?") is answered "no" first; the match
    // stays paused behind it.
    if (DialogOpen())
    {
        DialogPanel::Instance()->ClosePanel();
        return;
    }
    // The hook can report a press at any moment, so whether the match can be paused is tested once
    // more here.
    if (pausable) Pause();
}

bool GameManager::CountdownRunning() const
{
    // There are two countdowns to ask about: m_countingDown covers the routine of offline matches,
    // the timer component the online one. A finished match counts as neither, even if a timer is
    // still running.
    if (matchEnded) return false;
    if (m_countingDown) return true;
    const CountdownTimer* t = countdownTimer.Get();
    return t && t->isTimerRunning;
}

bool GameManager::DialogOpen()
{
    const DialogPanel* d = DialogPanel::Instance();
    return d && d->isShown();
}

// ---------------------------------------------------------------- entry points

void GameManager::LoadSinglePlayerStory()
{
    GameController* gc = GameController::Instance();
    LevelDataController* ldc = LevelDataController::Instance();
    if (!gc || !ldc)
    {
        engine::Log::Error("[GameManager.LoadSinglePlayerStory] no game controller or level catalogue");
        return;
    }
    // Cleared before the level is set up, since a flag left from an earlier arcade run would make
    // the end of this match count as arcade.
    gc->isPlayingArcadeMode = false;
    // Level numbers count from one and selectedLevelIndex from zero, so index 0 sets up level 1.
    if (!gc->SetupLevel(ldc->selectedLevelIndex + 1))
    {
        engine::Log::Error("[GameManager.LoadSinglePlayerStory] no story level {}",
                           ldc->selectedLevelIndex + 1);
        return;
    }
    auto level = gc->CurrentLevel();
    const std::string prefab = level && level->levelData ? level->levelData->storyPrefab() : std::string();
    // The comic holds back the countdown only if the level names one and the hook reports that it
    // was shown. In all other cases the countdown starts right away, so the level cannot wait for
    // a comic that never opens.
    if (!prefab.empty() && hooks.showStory && hooks.showStory("Story/" + prefab))
    {
        inStoryMode = true;
        return; // the comic's last page starts the countdown
    }
    StartSinglePlayerTimer();
}

void GameManager::LoadOfflineBotGame()
{
    StartSinglePlayerTimer();
    if (GameController* gc = GameController::Instance())
        if (!gc->SetupArcadeModeLevel())
            engine::Log::Error("[GameManager.LoadOfflineBotGame] no arcade level");
}

void GameManager::LoadFakeMMBotGame()
{
    StartSinglePlayerTimer();
    if (GameController* gc = GameController::Instance())
        if (!gc->SetupMultiplayerLevel())
            engine::Log::Error("[GameManager.LoadFakeMMBotGame] no multiplayer level");
}

void GameManager::SetupMPGameAndStartTimer()
{
    if (GameUIManagerBase* ui = UI()) ui->DrawTimer(10.f);
    const engine::net::Network* net = engine::net::Network::Current();
    // Without a live online connection only the timer display is reset, as this countdown runs
    // from a start time shared through the room.
    if (!net || !net->IsConnected() || net->offlineMode()) return;
    PlayCue(kCountdownCue);
    // The length goes in before the start time is written, because the arrival of that property
    // sets the timer running; the other way round it could begin with the old length.
    if (countdownTimer) countdownTimer->Countdown = gameStartCountdownSeconds;
    GameController* gc = GameController::Instance();
    if (!gc) return;
    gc->room().Set({{MatchKeys::StartTime, float(gc->GameTime())}});
    if (!gc->SetupMultiplayerLevel())
        engine::Log::Error("[GameManager.SetupMPGameAndStartTimer] no multiplayer level");
}

void GameManager::LoadCustomBoardImages()
{
    // The board pictures belong to the match screen; it reads them from the level
    // in its level-specific step.
    SetLevelSpecificThings();
}

void GameManager::StartSinglePlayerTimer()
{
    if (GameUIManagerBase* ui = UI()) ui->DrawTimer(10.f);
    // A countdown already under way is stopped first, or two routines would each start play.
    StopRoutine(m_countdownRoutine);
    m_countdownRoutine = StartRoutine(SinglePlayerCountdown(this));
    m_countingDown = true;
    inStoryMode = false;
}

engine::Routine GameManager::SinglePlayerCountdown(GameManager* self)
{
    PlayCue(kCountdownCue);
    float t = self->gameStartCountdownSeconds;
    for (;;)
    {
        // Tested before the time is lowered, so the display can receive a value at or below zero
        // one frame before play starts.
        if (t <= 0.f)
        {
            self->TimerHasEndedStartGame();
            co_return;
        }
        // This delta follows the time scale, so pausing a single-player match during the countdown
        // freezes it too.
        t -= engine::Time::deltaTime();
        if (GameUIManagerBase* ui = self->UI()) ui->DrawTimer(t);
        co_await engine::NextFrame();
    }
}

void GameManager::SetGameProperties()
{
    if (GameController* gc = GameController::Instance()) MatchSettings::ReadIntoController(gc->room(), *gc);
}

void GameManager::SetLevelSpecificThings()
{
    if (GameUIManagerBase* ui = UI()) ui->SetLevelSpecificThings();
    GameController* gc = GameController::Instance();
    auto level = gc ? gc->CurrentLevel() : nullptr;
    // On this level player 1's house is cut to a single health point. If the level, its data or
    // the player is absent, health stays as it was.
    if (level && level->levelData && level->levelData->id() == LevelIds::Zombies)
        if (PlayerData* p1 = Board().GetPlayer(1)) p1->playerHealth = 1;
}

void GameManager::SetPlayerCustomizations()
{
    if (GameUIManagerBase* ui = UI()) ui->SetPlayerCustomizations();
}

// ---------------------------------------------------------------- play

void GameManager::TimerHasEndedStartGame()
{
    // Lowered before anything can return early, so CountdownRunning does not go on reporting this
    // countdown once it is over.
    m_countingDown = false;
    GameNetworkManager* nm = components.networkManager.Get();
    if (nm) nm->TimerEnd_StartGame();
    GameController* gc = GameController::Instance();
    if (!gc) return;
    // A setting of zero is passed on as it is; StartRoundTimer refuses it, and the match then runs
    // without a round clock.
    StartRoundTimer(float(gc->room().GetInt(RoomKeys::GameTimer)));
    // The first deal was made while the countdown ran; its time to the next deal
    // counts from the start of play, so the player gets all of it.
    if (gc->room().IsMasterClient() || gc->room().IsOffline())
        gc->room().Set({{RoomKeys::StartOfLetterSet, float(gc->GameTime())}});

    GameUIManagerBase* ui = UI();
    // Both counters are hidden first, so one left on from an earlier match disappears; only the
    // branch that fits this match shows its own again.
    if (ui)
    {
        ui->ShowTroopsLeft(false, "", 0);
        ui->ShowArcadeScore(false, 0);
    }
    BattleBoard& board = Board();
    if (gc->isPlayingSinglePlayer && gc->m_modeKillXTroops > 0)
    {
        if (ui) ui->ShowTroopsLeft(true, "Viruses left: ", gc->nTroopsLeftToKill);
    }
    else if (gc->isPlayingArcadeMode)
    {
        if (ui) ui->ShowArcadeScore(true, board.arcadeScore);
        board.arcadeScore = 0;
    }
    else if (gc->room().Has(RoomKeys::MatchMakingMode))
    {
        MMR_A = MMR_B = LocalRating();
        if (const engine::net::Network* net = engine::net::Network::Current(); net && net->inRoom())
        {
            const auto players = net->players();
            const bool master = net->isMasterClient();
            const size_t slot = master ? 0 : 1;
            if (slot < players.size())
            {
                const auto it = players[slot]->properties.find(MatchKeys::Mmr);
                if (it != players[slot]->properties.end() && !it->second.isNull())
                    (master ? MMR_A : MMR_B) = it->second.AsInt();
            }
        }
    }
}

void GameManager::StartRoundTimer(float time)
{
    const engine::net::Network* net = engine::net::Network::Current();
    // Written as "not greater than zero" so that a NaN is refused along with zero and negative
    // lengths.
    if (!(time > 0.f) || !net || !net->IsConnected()) return;
    // As with the start countdown, the length must be in place before the property that sets the
    // clock running.
    if (gameRoundTimer) gameRoundTimer->Countdown = time;
    if (GameController* gc = GameController::Instance())
        gc->room().Set({{MatchKeys::GameRoundStartTime, float(gc->GameTime())}});
}

void GameManager::OnRound_End(int playerID)
{
    // RoundEnd lowers isGameActive before its first wait, so a second report during the two-second
    // ending starts no second routine and adds no second point.
    if (!isGameActive) return;
    m_roundEnding = true;
    StartRoutine(RoundEnd(this, playerID));
}

engine::Routine GameManager::RoundEnd(GameManager* self, int playerID)
{
    engine::Log::Info("[GameManager.OnRound_EndStart] End Game");
    self->isGameActive = false;
    // playerID is the losing side. If its house is already gone, only the shake is skipped and the
    // round still ends.
    PlayerData* house = Board().GetPlayer(playerID);
    PlayCue(kHouseRumbleCue);
    if (house) engine::Tweens::ShakeRotation(&house->gameObject(), 10.f, 3.f);
    co_await engine::Wait(2.f);

    if (engine::Engine* e = engine::Engine::Current()) engine::SoundManager::Of(*e).StopMusic();
    PlayCue(kExplosionCue);
    if (GameUIManagerBase* ui = self->UI()) ui->HideHouse(playerID);
    // The point goes to the side that did not lose: when player 1 is beaten, firstPlayerScore
    // rises from 0 to 1.
    if (playerID == 1) ++self->components.firstPlayerScore;
    if (playerID == 0) ++self->components.secondPlayerScore;
    GameController* gc = GameController::Instance();
    // The arcade score is stored before UpdateScore, because that call can end the match and the
    // arcade summary expects a high score that already includes it.
    if (gc && gc->isPlayingArcadeMode)
        if (PlayerLocalData* p = PlayerLocalData::Instance()) p->SetScore(Board().arcadeScore);
    self->m_roundEnding = false;
    self->UpdateScore();
}

void GameManager::UpdateScore()
{
    if (IsRoundLast()) OnGame_Ended();
}

bool GameManager::IsRoundLast() const
{
    // With scoreToWin at 2, a score of 1 to 1 is not the end and 2 to 1 is.
    return components.firstPlayerScore >= components.scoreToWin ||
           components.secondPlayerScore >= components.scoreToWin;
}

std::string GameManager::GetScore() const
{
    return std::to_string(components.firstPlayerScore) + " | " + std::to_string(components.secondPlayerScore);
}

int GameManager::GetScore(int playerID) const
{
    // Any number other than 0 returns the second player's score.
    return playerID == 0 ? components.firstPlayerScore : components.secondPlayerScore;
}

void GameManager::OnGame_Ended()
{
    if (GameNetworkManager* nm = components.networkManager.Get()) nm->OnGame_Ended();
}

// ---------------------------------------------------------------- end of match

void GameManager::RemoveAllGameObjects()
{
    engine::Log::Info("[GameManager.RemoveAllGameObjects] Destroying game objects");
    BattleBoard& board = Board();
    for (TroopMaster* t : board.AllTroops())
    {
        if (!t) continue;
        if (t->myTroop) engine::Destroy(&t->myTroop->gameObject());
        // A group's owner removes it for everybody, so its record leaves the room too;
        // the other device's copy goes here at once rather than a trip later.
        auto* view = t->gameObject().GetComponent<engine::net::NetworkView>();
        if (battle::Owns(view))
            battle::DestroyNetworked(t->gameObject());
        else
            engine::Destroy(&t->gameObject());
    }
    GameController* gc = GameController::Instance();
    const int local = gc ? gc->GetMyPlayerNumber() : 0;
    // An online guest holds seat 1 whatever number the controller reports; the master and an
    // offline player use the controller's number. Each device then removes just its own player
    // object.
    const int localNumber = (gc && !gc->room().IsMasterClient() && !gc->room().IsOffline()) ? 1 : local;
    if (PlayerData* me = board.GetPlayer(localNumber)) battle::DestroyNetworked(me->gameObject());
    // A bot has no device of its own to remove its player object, so the local side does it,
    // unless seat 1 was the local seat and has been dealt with above.
    if (PlayingAgainstBot())
        if (PlayerData* bot = board.GetPlayer(1); bot && localNumber != 1)
            battle::DestroyNetworked(bot->gameObject());
}

void GameManager::EndGame(Winner winner)
{
    // These flags, the end sequence and the clearing of the board run on every call; the booking
    // further down runs once per match.
    matchEnded = true;
    isGameActive = false;
    if (GameUIManagerBase* ui = UI()) ui->StartEndSequence(winner);
    RemoveAllGameObjects();

    // One result per match: a second copy of it, or a departure after it, changes nothing.
    if (resultApplied) return;
    resultApplied = true;

    GameController* gc = GameController::Instance();
    const bool offline = !gc || gc->room().IsOffline();
    const bool master = !gc || gc->room().IsMasterClient();
    // FirstPlayer stands for the master or the offline player. SecondPlayer is thus a win on the
    // guest's device and a loss on the master's, EnemyLeave is a win on either, and SelfLeave
    // matches no case and stays a loss.
    const bool localWon = (winner == Winner::FirstPlayer && (master || offline)) ||
                          winner == Winner::EnemyLeave ||
                          (winner == Winner::SecondPlayer && !master && !offline);

    // The rating comes first because the analytics event below reports the rating and progress as
    // they stand after this match.
    ApplyRating(winner, localWon);

    PlayerLocalData* profile = PlayerLocalData::Instance();
    std::string mode = "Multiplayer";
    auto level = gc ? gc->CurrentLevel() : nullptr;
    // Arcade is asked about first because an arcade match can have the single-player flag set as
    // well and would then be reported as a story level.
    if (gc && gc->isPlayingArcadeMode)
        mode = "Arcade";
    else if (gc && gc->isPlayingSinglePlayer)
        mode = "Story_" + std::to_string(level && level->levelData ? level->levelData->GameLevelNumber : 0);
    LEXICLAW_ASSERT(hooks.analyticsEvent, "the match's analytics hook is empty after Awake filled it");
    if (hooks.analyticsEvent)
    {
        hooks.analyticsEvent("MATCH_COMPLETE", mode);
        if (profile)
        {
            // The event carries level, points and rating separated by commas: level 3 with 40
            // points and a rating of 1200 is sent as "3,40,1200".
            const QV::Progress p = QV::Progress::Unpack(profile->MMPlayerProgress());
            hooks.analyticsEvent("PLAYER_LEVELUP", std::to_string(p.level) + "," + std::to_string(p.points) +
                                                       "," + std::to_string(profile->MMR()));
        }
    }

    if (gc && gc->isPlayingSinglePlayer)
    {
        if (winner == Winner::FirstPlayer)
            if (LevelDataController* ldc = LevelDataController::Instance()) ldc->CompleteCurrentLevel();
        if (gc->isPlayingArcadeMode && profile)
        {
            profile->Stats().Increment(PlayerStats::Category::ArcadeMatches);
            profile->SetScore(Board().arcadeScore);
        }
    }
    else if (profile && gc)
    {
        auto& stats = profile->Stats();
        // A matchmaking match, whether against a player or the fallback bot, is also counted as
        // won or lost. A friend match is only counted as played.
        if (gc->room().Has(RoomKeys::MatchMakingMode) || PlayingMMBot())
        {
            stats.Increment(PlayerStats::Category::MP_MatchmakingMatches);
            stats.Increment(localWon ? PlayerStats::Category::MP_MM_Wins
                                     : PlayerStats::Category::MP_MM_Losts);
        }
        else
        {
            stats.Increment(PlayerStats::Category::MP_FriendMatches);
        }
    }
    // Saving comes last so that one write holds the new rating, progress and statistics together.
    if (SaveStore* store = SaveStore::Instance()) store->SaveAll(true);
}

// Works out the rating change of this device's player and turns it into progression points.
// Online, MMR_A is the master's rating and MMR_B the guest's on both devices; the calculator
// returns the new pair in that order, so the master takes the first value and the guest the
// second.
void GameManager::ApplyRating(Winner winner, bool /*localWon*/)
{
    GameController* gc = GameController::Instance();
    if (!gc) return;
    PlayerLocalData* profile = PlayerLocalData::Instance();
    const MMRCalc calc;
    int delta = 0;
    bool rated = false;
    if (gc->room().Has(RoomKeys::MatchMakingMode) && !gc->room().IsOffline())
    {
        rated = true;
        const bool master = gc->room().IsMasterClient();
        std::optional<int> newRating;
        switch (winner)
        {
        case Winner::FirstPlayer:
            if (master) newRating = calc.ComputeNewRating(MMR_A, MMR_B, true).first;
            break;
        case Winner::SecondPlayer:
            if (!master) newRating = calc.ComputeNewRating(MMR_A, MMR_B, false).second;
            break;
        case Winner::EnemyLeave:
            newRating = master ? calc.ComputeNewRating(MMR_A, MMR_B, true).first
                               : calc.ComputeNewRating(MMR_A, MMR_B, false).second;
            break;
        case Winner::SelfLeave:
            newRating = master ? calc.ComputeNewRating(MMR_A, MMR_B, false).first
                               : calc.ComputeNewRating(MMR_A, MMR_B, true).second;
            break;
        }
        // When no new rating was worked out, the stored one stays and delta remains 0, but the
        // match still counts as rated for the progress display.
        if (newRating)
        {
            if (profile) profile->SetMMR(*newRating);
            delta = *newRating - (master ? MMR_A : MMR_B);
        }
    }
    else if (PlayingMMBot())
    {
        rated = true;
        // The bot is taken to have the player's own rating, so both inputs are equal: at 1200 the
        // sum is 1200 against 1200. The result serves only to get delta; this branch does not
        // store it as the rating.
        const int r = LocalRating();
        int fresh = r;
        // EnemyLeave matches neither case, so fresh stays equal to r and the progress does not
        // move.
        if (winner == Winner::FirstPlayer)
            fresh = calc.ComputeNewRating(r, r, true).first;
        else if (winner == Winner::SecondPlayer || winner == Winner::SelfLeave)
            fresh = calc.ComputeNewRating(r, r, false).first;
        delta = fresh - r;
    }
    // Story, arcade and friend matches are not rated and leave here with their progress unchanged.
    if (!rated || !profile) return;
    const int64_t current = profile->MMPlayerProgress();
    // The UI gets the progress from before the change, so it must be handed over before
    // SetMMPlayerProgress replaces it.
    if (GameUIManagerBase* ui = UI()) ui->SetBaseProgress(current);
    // Without a loaded progression table the points cannot be converted, so the stored progress
    // stays as it is.
    if (const DataManager* dm = DataManager::Instance(); dm && !dm->ProgressionConfigData().config.empty())
        profile->SetMMPlayerProgress(dm->ProgressionConfigData().ChangePoints(current, delta));
}

void GameManager::LoadEndingStory()
{
    // inStoryMode is set only if the hook reports that the comic was shown; the "loaded" screen is
    // selected either way.
    if (hooks.showStory && hooks.showStory("Story/Chapter_Ending")) inStoryMode = true;
    if (GameUIManagerBase* ui = UI()) ui->ShowScreen("loaded");
}

void GameManager::Pause()
{
    GameUIManagerBase* ui = UI();
    if (!ui) return;
    const bool open = ui->TogglePause();
    GameController* gc = GameController::Instance();
    // Time stops only in single player. In a match against another device the panel opens over a
    // game that goes on, since the other side cannot be frozen from here. Closing the panel sets
    // the scale to 1, whatever it was before.
    if (gc && gc->isPlayingSinglePlayer) engine::Time::SetTimeScale(open ? 0.f : 1.f);
}

} // namespace lexiclaw
