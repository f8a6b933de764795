#pragma once
// PowerupSpawner: the master client's powerup schedule and the lanes a powerup may
// be dropped in. The first attempt comes 10 s after the level starts, then one
// every 30 s; an attempt with three powerups on the board or no free valid lane is
// lost, not postponed. In palindrome mode a lane is valid only when a playable
// word (from the computer opponent's submitted list) starts with its letter.
//
// Main thread only; the match controller runs HandlePowerupItemSpawns each frame.
#include "engine/core/Singleton.h"

#include <functional>
#include <string>
#include <vector>

namespace lexiclaw
{

class PowerupPickup;

class PowerupSpawner : public engine::Singleton<PowerupSpawner>
{
  public:
    float m_nextPowerupSpawnAt = 0.f;
    float m_timeForFirstPowerupSpawn = 10.f;
    float m_timeBetweenPowerupSpawns = 30.f;
    std::vector<int> valid_powerup_lanes;
    bool readyToSetPowerupLanes = false;
    std::vector<std::string> validPowerupLanesWordList;
    /// The match clock; empty: the game controller's GameTime.
    std::function<double()> gameTime;
    /// Whether the match is in palindrome mode; empty: the game controller's setting.
    std::function<bool()> requirePalindromes;

    /// The level started: the first attempt is m_timeForFirstPowerupSpawn from now.
    void OnLevelStarted();
    /// Called once, in the first frame the match controller reports play in progress.
    std::function<void()> onPlayStarted;
    bool playStarted() const { return m_playStarted; }
    void Update() override;
    /// One frame of the schedule (master client only; others return at once).
    void HandlePowerupItemSpawns();
    /// After every new tile set: recomputes the valid lanes 1.25 s later.
    void RunValidPowerupLaneCheck();
    void SubmitValidWordList(const std::vector<std::string>& wordList);
    void MovePowerupToValidLane();
    void DestroyOnBoardPowerups();
    /// Active powerups on the board.
    static std::vector<PowerupPickup*> OnBoardPowerups();

    /// Spawn attempts made (skipped ones included) and deer sent, for tests and the play-by-play.
    int attempts = 0;
    int deerSent = 0;

    /// Adds one line for the play-by-play ("powerup dropped: ..."), when a spawner is loaded.
    static void Report(const std::string& line);
    /// The lines since the last call, oldest first.
    std::vector<std::string> TakeReports();

  private:
    static engine::Routine UpdatePowerupValidLanes(PowerupSpawner* self);
    static engine::Routine GenerateValidPowerupLanes(PowerupSpawner* self);
    double Now() const;
    engine::RoutineId m_laneCheck{};
    std::vector<std::string> m_reports;
    bool m_playStarted = false;
};

} // namespace lexiclaw
