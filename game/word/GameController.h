#pragma once
// GameController, the match controller: the match settings it holds, setting up a
// level, the alphabet, dealing tiles through the room property "Letters", and the
// refresh of the tiles after a player has gone a set time without a word.
//
// Main thread only. The pieces of the match that live elsewhere (players, letter
// wheel, battlefield, analytics, statistics) are reached through `hooks`, which
// those components fill in; an empty hook does nothing.
#include "engine/core/Singleton.h"
#include "game/word/AlphabetScore.h"
#include "game/word/LevelCatalogue.h"
#include "game/word/MatchRoom.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lexiclaw
{

/// What the word game asks of the rest of the match.
struct WordPlayHooks
{
    /// Creates the two player objects at setup.
    std::function<void()> createPlayers;
    /// The letter wheel's Setup: it must call GetLettersFromServer(). Empty: the deal
    /// is received without a wheel.
    std::function<void()> setupWheel;
    /// The wheel's reset-and-shuffle animation after a new deal.
    std::function<void()> resetAndShuffleWheel;
    /// Shows a text in the match's message panel.
    std::function<void(const std::string&)> showMessage;
    /// The lane letters (upper case) after a deal, for the lane markers.
    std::function<void(const std::vector<std::string>&)> laneMarkersChanged;
    /// Whether play has started (the frame step waits for it). Empty: bGameInProgress.
    std::function<bool()> isGameInProgress;
    /// Whether this match is the matchmaking fallback.
    std::function<bool()> isMatchmakingFallback;
    /// The local player's rating, for the fallback's computer difficulty.
    std::function<int()> playerRating;
    /// Reports the match start to analytics with its mode label.
    std::function<void(const std::string&)> reportMatchStart;
    /// Adds one to a player statistic by name ("MP_MatchStarted").
    std::function<void(const std::string&)> incrementStatistic;
    /// The master's powerup spawning step, run each frame before the refresh check.
    std::function<void()> powerupSpawnStep;
};

/// The refresh indicator as the match screen shows it.
struct RefreshIndicator
{
    bool shown = false;
    float scale = 0.f;          ///< grows from 0 to 1 over the first second shown
    float fill = 0.f;           ///< TimerResetImage fill, 0..1
    float vortexRotation = 0.f; ///< degrees per second about z
};

class GameController : public engine::Singleton<GameController>
{
  public:
    static constexpr const char* kAlphabetResource = "alphabet";

    GameController() = default;
    /// `csvFile` is the alphabet's resource name.
    explicit GameController(std::string csvFile) : csvFile(std::move(csvFile)) {}

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    /// The match's frame step.
    void Update() override;

    // --- Setup ---
    void SetupLevel(std::shared_ptr<PackInfo> packInfo, std::shared_ptr<CategoryInfo> categoryInfo,
                    std::shared_ptr<LevelData> levelData, bool isSinglePlayer);
    /// Story level by game level number; no setup when there is no such level.
    bool SetupLevel(int gameLevelNumber);
    /// Level by index within a category; nothing when the index is past its end.
    bool SetupLevel(std::shared_ptr<PackInfo> packInfo, std::shared_ptr<CategoryInfo> categoryInfo,
                    int levelIndex, bool isSinglePlayer);
    /// Makes `level` the current one.
    void SetupLevel(std::shared_ptr<ActiveLevel> level);
    bool SetupArcadeModeLevel();
    bool SetupMultiplayerLevel();
    /// Starts play: builds the wheel from the first deal, starts the display clock online.
    void StartLevel();

    // --- Alphabet and dealing ---
    void LoadAlphabet();
    std::vector<AlphabetScore> GetRandomLetters();
    std::vector<AlphabetScore> GetRandomNLetterWord(int numLetters, bool easyList);
    /// Publishes a new deal; `activeLevel` null means the current level.
    void SetNewLettersOnServer(const ActiveLevel* activeLevel = nullptr);
    /// Reads the deal from the room; for the letter wheel's Setup.
    std::vector<AlphabetScore> GetLettersFromServer();
    void UpdateLetters();
    int boardLaneCount() const { return int(uniques.size()); }
    /// The alphabet entries for one tile text, compared in lower case.
    std::vector<AlphabetScore> TilesFor(std::string_view letter) const;

    /// Starts the arcade match clock when the first word is accepted.
    void OnFirstWordAccepted();

    // --- Clocks ---
    /// The match clock: engine time in single-player, server time otherwise.
    double GameTime() const;
    /// The display clock: GameTime in single-player, the smoothed tick online.
    double SmoothGameTime() const;
    /// The time the refresh counts from (see the refresh rule).
    double RefreshBaseTime() const;

    // --- Room ---
    MatchRoom& room();
    void SetRoom(std::shared_ptr<MatchRoom> room);
    /// The current level: the catalogue's when there is one.
    std::shared_ptr<ActiveLevel> CurrentLevel() const;

    int GetMyPlayerNumber() const { return myPlayerNumber; }

    WordPlayHooks hooks;
    RefreshIndicator refreshIndicator;

    // Match settings (starting values until the room is read).
    int m_totalNumTiles = 9;
    int m_minLettersUsed = 9;
    int m_maxLettersUsed = 9;
    float m_timeBeforeTileReshuffle = 20.f;
    int m_randomTileLengthsMin = 3;
    int m_randomTileLengthsMax = 9;
    int m_aiDifficulty = 5;
    int playerMaxHealth = 10;
    float m_gameTimer = 0.f;
    bool m_suddenDeath = false;
    bool m_uniqueWordsOnly = false;
    int m_modeKillXTroops = 0;
    bool m_useSingleLane = false;
    bool m_randomTileLengths = false;
    bool m_easyWordListRules = false;
    bool m_requireUseAllTiles = false;
    bool m_requirePalindromes = false;
    std::vector<bool> m_itemsEnabledList;
    static constexpr int m_scoreAllLettersBonus = 5;
    static constexpr int SIPAPISLEVEL = 7;

    // Mode flags.
    bool isPlayingSinglePlayer = false;
    bool isPlayingArcadeMode = false;
    bool isPlayerMatchMakingMode = false;
    int nTroopsLeftToKill = 0;
    int myPlayerNumber = 0;
    bool bGameInProgress = false;

    // Dealing state.
    std::string csvFile = kAlphabetResource;
    std::vector<AlphabetScore> alphabetFull;
    std::vector<AlphabetScore> currentLetterList;
    std::vector<AlphabetScore> uniques;
    int numRoundsOfTiles = -1;
    bool bUsedAllTilesForWord = false;
    float waitForNewLetters = 0.f;
    float currentMatchTime = -1.f;
    float smoothTick = 0.f;
    double smoothTimeStartOffset = 0;

  private:
    void OnRoomPropertiesChanged(const std::vector<std::string>& keys);
    bool GameInProgress() const;
    void UpdateRefreshIndicator(float dt);
    void AdvanceSmoothTick(float dt);

    std::shared_ptr<MatchRoom> m_room;
    bool m_ownRoom = false; // m_room is the stand-in made when no service was installed
    MatchRoom* m_subscribedRoom = nullptr;
    engine::Event<const std::vector<std::string>&>::Id m_roomListener = 0;
    std::shared_ptr<ActiveLevel> m_ownActiveLevel; // when there is no catalogue
};

} // namespace lexiclaw
