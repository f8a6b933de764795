#pragma once
// What a comic needs from the rest of the game: the level being played, the read
// progress, the save, analytics, sound and the match start. Every comic component
// goes through here, so a comic plays headless in tests with its own answers and the
// game's defaults reach the real profile, analytics and match flow.
#include "game/analytics/QVAnalytics.h"

#include <functional>
#include <string>

namespace lexiclaw::story
{

struct StoryHooks
{
    /// The current level's number within its pack (1-based; 0 when none).
    std::function<int()> currentPackLevelNumber;
    /// The current level's id ("" when none).
    std::function<std::string()> currentLevelId;
    std::function<int()> lastReadStoryLevelNumber;
    std::function<void(int)> setLastReadStoryLevelNumber;
    /// Saves the profile and hands it to cloud save.
    std::function<void()> saveAllWithCloud;
    std::function<void(QV::Analytics::EVENT, const std::string&)> analytics;
    /// The comic is over: remove it and start the single-player countdown.
    std::function<void()> startSinglePlayerMatch;
    /// Leaves the match scene for the menu.
    std::function<void()> returnToMain;
    std::function<void(const std::string& cue, float volume, float pitch)> playSound;
    std::function<void(const std::string& cue)> playMusic;
    /// Stops the music when `cue` is the one playing.
    std::function<void(const std::string& cue)> stopMusic;
};

/// The hooks the comic components use; starts as DefaultStoryHooks().
StoryHooks& Hooks();
/// The game's own answers (profile, save store, analytics, GameManager, sound manager).
StoryHooks DefaultStoryHooks();
/// Puts the defaults back (tests call it when they are done).
void ResetStoryHooks();

} // namespace lexiclaw::story
