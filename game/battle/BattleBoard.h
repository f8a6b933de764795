#pragma once
// BattleBoard: the battle side of the match controller. It holds the lane
// geometry (spawn points, path ends, lane x positions), answers the match
// questions the troops and houses ask (lane letters, modes, level id, clocks,
// curves), keeps the two players and the kill-X-troops and arcade counters, and
// creates the damage numbers.
//
// When a GameController is loaded, lanes, modes and settings are read from it (so
// a new deal is seen at once); without one (tests, gallery scenes) the values in
// `settings` apply. The rest of the match reaches out through `hooks`; an empty
// hook does nothing. Main thread only.
#include "engine/core/Math.h"
#include "engine/core/Singleton.h"
#include "game/battle/TroopTally.h"
#include "game/word/MatchProgressionInfo.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine
{
class Collider2D;
class GameObject;
} // namespace engine

namespace lexiclaw
{

class GameController;
class LevelDataController;
class PlayerData;
class Troop;
class TroopMaster;
class BattlefieldLane;

/// What the battlefield asks of the rest of the match.
struct BattleHooks
{
    /// The match lifecycle's GameManager.OnRound_End(loser).
    std::function<void(int loserPlayerID)> onRoundEnd;
    /// Whether either player has reached the match's score to win.
    std::function<bool()> matchDecided;
    /// Moves both player objects back to their start positions (RPC_ResetPlayersPositions).
    std::function<void()> resetPlayersPositions;
    /// A line in the match's action log; `playerDamage` marks the PlayerDamage type.
    std::function<void(const std::string& text, bool playerDamage)> logAction;
    /// The match screen's "Viruses left: " counter.
    std::function<void(int left)> troopsLeftChanged;
    /// The match screen's arcade score label.
    std::function<void(int score)> arcadeScoreChanged;
    /// A crowd touched `collider`; returns true when it was a powerup pickup (and
    /// handled it), so nothing else happens to the group.
    std::function<bool(Troop& crowd, engine::Collider2D& collider)> powerupContact;
    /// The game manager's isGameActive; empty: `settings.gameActive`.
    std::function<bool()> isGameActive;
    /// A damage number was created (tests and the match screen's own feedback).
    std::function<void(int damage, engine::Vec2 position, bool isEnemy)> damageNumberCreated;
};

/// Match values the battlefield uses when no GameController is loaded.
struct BattleSettings
{
    std::vector<std::string> laneLetters{"A"};
    bool singleLane = false;
    bool singlePlayer = true;
    bool arcade = false;
    bool suddenDeath = false;
    int modeKillXTroops = 0;
    int playerMaxHealth = 10;
    float troopSpeed = 1.f; ///< the room's "TroopSpeed"
    std::string levelId;
    /// The match clock in seconds (the controller's currentMatchTime).
    float matchTime = 0.f;
    bool gameInProgress = true;
    bool gameActive = true;
};

class BattleBoard : public engine::Singleton<BattleBoard>
{
  public:
    // --- Scene values (canvas units; 100 to a board unit) ---
    engine::Vec2 localPlayer_SpawnTransform{0.f, -700.f};
    engine::Vec2 enemyPlayer_SpawnTransform{0.f, 700.f};
    engine::Vec2 spawnOffset{0.f, 0.f};
    engine::Vec2 endPosOffset{0.f, 200.f};
    /// Width the lanes share when no lane images are given.
    float laneSpan = 840.f;
    /// The match screen's lane images; image i is lane i when present.
    std::vector<engine::Ref<BattlefieldLane>> laneImages;

    BattleSettings settings;
    BattleHooks hooks;
    /// Arcade difficulty curves when no level catalogue is loaded; with one, its
    /// match progression settings (shipped file, then remote values) apply.
    MatchProgressionCurves arcadeCurves;
    /// Player 1's speed on the fish-flu level when no level catalogue is loaded.
    ProgressionCurveDef fishfluTroopSpeed{0.4f, 1.2f, 0.1f, 10};
    /// Counters of the two special modes (copied from the controller at setup).
    int nTroopsLeftToKill = 0;
    int arcadeScore = 0;
    /// This match's groups spawned, killed and home, and items used, per side.
    TroopTally tally;
    /// Both houses' health as the master stated it with the result (set when the
    /// tally closes); what the summary shows of the houses from then on.
    std::optional<std::array<int, 2>> statedHouses;

    void Update() override;

    // --- Lane geometry ---
    engine::Vec2 GetTroopStartPos(bool bGoingAway) const;
    engine::Vec2 GetTroopEndPos(bool bGoingAway) const;
    int boardLaneCount() const;
    /// Upper-case letter of lane `lane` (clamped); empty when there are no lanes.
    std::string LaneLetter(int lane) const;
    std::vector<std::string> LaneLetters() const;
    /// World x of lane `lane`: its lane image's x, else an even spread of the lanes.
    float LaneX(int lane) const;
    /// Shows lane images 0 ... boardLaneCount - 1 with their letters, hides the rest.
    void RefreshLaneImages();
    /// Moves every troop group into the current lane range (after a new deal).
    void MoveTroopsToValidLanes();

    // --- Match state ---
    bool IsSinglePlayer() const;
    bool IsArcade() const;
    bool IsSingleLane() const;
    bool SuddenDeath() const;
    int ModeKillXTroops() const;
    int PlayerMaxHealth() const;
    float RoomTroopSpeed() const;
    std::string LevelId() const;
    bool GameInProgress() const;
    bool IsGameActive() const;
    /// The match clock, seconds: 0 until the first word of the match is accepted.
    float MatchTime() const;
    /// The arcade curves in force: the level catalogue's, else `arcadeCurves`.
    const MatchProgressionCurves& Curves() const;
    /// Player 1's troop speed in arcade ("TroopSpeed" at the match time).
    float ArcadeTroopSpeed() const;
    /// Damage taken by a house in arcade ("PlayerTakeDamageMultipler").
    float ArcadeDamageMultiplier() const;
    /// The computer's troop health in arcade ("EnemyTroopDamageMultipler").
    float ArcadeEnemyTroopMultiplier() const;
    float FishFluTroopSpeed() const;

    // --- Network side ---
    bool IsOffline() const;
    bool IsMasterClient() const;
    /// The local seat (a master switch leaves it alone).
    int GetMyPlayerNumber() const;
    int GetEnemyNumber() const { return 1 - GetMyPlayerNumber(); }
    /// Server time (s), the same on both devices.
    double ServerTime() const;

    // --- Players ---
    PlayerData* GetPlayer(int index) const;
    void RegisterPlayer(PlayerData& player);
    /// Every live troop group in the scene.
    std::vector<TroopMaster*> AllTroops() const;

    // --- Kill-X-troops and arcade ---
    /// Counts damage dealt to player 1's groups in kill-X-troops levels.
    void CountKilledTroops(int damage);
    void AddArcadeScore(int score);

    // --- Feedback ---
    /// The floating "-N" of a house hit; nothing above 900 (the 999 of kill-X-troops).
    void CreateDamageNumber(int damage, engine::Vec2 position, bool bIsEnemy);
    /// Plays a sound cue on this device.
    void PlaySound(const std::string& cue, float volume = 1.f, float pitch = 1.f) const;
    /// Plays a cue on both devices through the opponent's player view.
    void PlaySoundForEnemy(const std::string& cue) const;
    void PlaySoundIDForEnemy(const std::string& cueId) const;

    /// True for the stand-in board Board() gives outside a match scene.
    bool detached = false;

  private:
    // The controllers are looked up once a frame: every group asks the board many
    // questions each frame, and a scene search per question would grow with the
    // square of the number of groups.
    GameController* Controller() const;
    LevelDataController* LevelController() const;
    void RefreshLookups() const;

    engine::Ref<PlayerData> m_players[2];
    mutable engine::Ref<GameController> m_controller;
    mutable engine::Ref<LevelDataController> m_levelController;
    mutable uint64_t m_lookupFrame = ~uint64_t(0);
};

/// The current board, or a quiet default one when none is loaded (for code that
/// must not crash outside a match scene). Never null.
BattleBoard& Board();

} // namespace lexiclaw
