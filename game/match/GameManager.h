#pragma once
// GameManager: takes a match from the loaded match scene to the stored result. It
// picks up the match in each mode's entry point, runs the start countdown and the
// round clock, decides who lost a round, turns the result into a Winner and, at the
// end, applies it to the rating, match progression, statistics and the saved
// profile.
//
// It sits on the match scene's manager object next to GameNetworkManager and the
// match screen (a GameUIManagerBase), and finds both in Awake. Main thread only.
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Singleton.h"
#include "game/match/Winner.h"

#include <functional>
#include <string>

namespace engine
{
class GameObject;
}

namespace lexiclaw
{

class GameNetworkManager;
class GameUIManagerBase;
class CountdownTimer;
class GameRoundTimer;

struct GameManagerComponents
{
    engine::Ref<GameNetworkManager> networkManager;
    engine::Ref<GameUIManagerBase> uIManager;
    /// Round wins needed; the flow starts no second round, so it stays 1.
    int scoreToWin = 1;
    int firstPlayerScore = 0;
    int secondPlayerScore = 0;
};

/// What the match flow reports or asks of parts that may not be loaded.
struct GameManagerHooks
{
    /// An analytics event (type, info), e.g. ("MATCH_COMPLETE", "Arcade"); set to
    /// GameManager::SendAnalyticsEvent when the manager wakes up without one.
    std::function<void(const std::string&, const std::string&)> analyticsEvent;
    /// Instantiates the story comic `resource` ("Story/..."); false when there is none,
    /// and the countdown then starts at once.
    std::function<bool(const std::string& resource)> showStory;
    /// Whether the pause key was pressed this frame (empty: the engine's Escape key).
    std::function<bool()> pausePressed;
};

class GameManager : public engine::Singleton<GameManager>
{
  public:
    static constexpr const char* kCountdownCue = "countdown";
    static constexpr const char* kMusicCue = "bkg-music";
    static constexpr const char* kHouseRumbleCue = "house-rumble";
    static constexpr const char* kExplosionCue = "house-explode";

    GameManagerComponents components;
    GameManagerHooks hooks;
    bool isGameActive = false;
    float gameStartCountdownSeconds = 4.f;
    int MMR_A = 0;
    int MMR_B = 0;
    /// The result of this match has been applied to the profile (once per match,
    /// whatever later copies of it or departures arrive).
    bool resultApplied = false;
    engine::Ref<GameRoundTimer> gameRoundTimer;
    engine::Ref<CountdownTimer> countdownTimer;
    /// Set by EndGame: the match has a result (a later departure changes nothing).
    bool matchEnded = false;
    /// Whether a story comic is being shown (story mode).
    bool inStoryMode = false;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // --- Entry points ---
    void LoadSinglePlayerStory();
    void LoadOfflineBotGame();
    void LoadFakeMMBotGame();
    void SetupMPGameAndStartTimer();
    void LoadCustomBoardImages();
    void StartSinglePlayerTimer();
    void SetGameProperties();
    void SetLevelSpecificThings();
    void SetPlayerCustomizations();

    // --- Play ---
    /// Start of play on this client (the countdown ran out).
    void TimerHasEndedStartGame();
    void StartRoundTimer(float time);
    /// The round-clock rule: the player with less house health loses; a tie loses player 0.
    static int RoundTimerLoser(int player0Health, int player1Health);
    /// Player `playerID`'s house fell (or lost on time).
    void OnRound_End(int playerID);
    /// The master's round clock ran out and it found `loser` behind (online: sent
    /// to the other device as well, so both end the round the same way).
    void RoundTimeUp(int loser);
    void UpdateScore();
    bool IsRoundLast() const;
    std::string GetScore() const;
    int GetScore(int playerID) const;
    void OnGame_Ended();

    // --- End ---
    void EndGame(Winner winner);
    /// Hands ("MATCH_COMPLETE", info) and the other match events to QV::Analytics::AddEvent.
    static void SendAnalyticsEvent(const std::string& type, const std::string& info);
    void RemoveAllGameObjects();
    void LoadEndingStory();
    void Pause();

    /// Whether the round-end sequence is running (between the fall and the result).
    bool roundEnding() const { return m_roundEnding; }
    /// Whether the start countdown (3-2-1) is running on this client.
    bool CountdownRunning() const;

  private:
    GameUIManagerBase* UI() const;
    void OnCountdownExpired(CountdownTimer& timer);
    void OnRoundTimerExpired(GameRoundTimer& timer);
    void ApplyRating(Winner winner, bool localWon);
    static engine::Routine SinglePlayerCountdown(GameManager* self);
    static engine::Routine RoundEnd(GameManager* self, int playerID);

    static bool DialogOpen();

    engine::RoutineId m_countdownRoutine = 0;
    bool m_countingDown = false;
    uint32_t m_countdownListener = 0;
    uint32_t m_roundListener = 0;
    bool m_roundEnding = false;
    engine::Engine* m_engine = nullptr;
};

} // namespace lexiclaw
