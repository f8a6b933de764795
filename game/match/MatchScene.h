#pragma once
// Assembling the match scene ("GameScene2") in code and starting the offline
// matches. The same builder serves the window (with the match screen's pieces
// added by the app), the terminal match, the tests, the benchmark and the balance
// tool, so they all play the one match flow.
#include "engine/core/Math.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine
{
class Engine;
class Scene;
} // namespace engine

namespace lexiclaw
{

class WordDictionary;
class GameManager;
class GameNetworkManager;
class GameController;

/// How the next match scene is set up; an engine service (MatchLaunch::Of).
struct MatchLaunch
{
    /// Word structures to reuse instead of building them in the background.
    std::shared_ptr<const WordDictionary> dictionary;
    /// Story level index (0-based) for LoadSinglePlayerStory.
    int selectedLevelIndex = 0;
    /// The computer plays player 0's seat too (terminal match, balance tool).
    bool botOnHumanSeat = false;
    /// Fixed difficulties (the "AIDifficulty" value) for player 0's and player 1's
    /// computer; empty: the match's own.
    std::optional<int> seatDifficulty[2];
    /// Story levels show their comic (on a story canvas) before the match; off, the
    /// countdown starts at once (tests that only want the match).
    bool storyComics = false;
    /// Builds the story canvas into the scene when storyComics is on. The story area
    /// sits above the match and hands it in (story::UseStoryComics sets both).
    std::function<void(engine::Scene&, GameManager&)> storyCanvas;
    /// Called at the end of the builder, for the app's screen pieces.
    std::function<void(engine::Scene&)> decorate;
    /// How a device enters the match when its peer asks it to (the menu's page turn);
    /// empty: the scene loads at once.
    std::function<void(const std::string& scene)> enterScene;

    static MatchLaunch& Of(engine::Engine& engine);
};

enum class OfflineMode
{
    Story,
    Arcade,
    Fallback,
};

/// Builds the match scene's objects and wires them together.
void BuildMatchScene(engine::Scene& scene);

/// Registers "GameScene2" (BuildMatchScene) unless the app already did.
void RegisterMatchScene(engine::Engine& engine);

/// Offline mode with its local room, the persistent PlayerNetwork with the mode's
/// flags, and the scene load of "GameScene2". Steps no frame; the room and the
/// scene are ready a frame or two later.
void StartOfflineMatch(engine::Engine& engine, OfflineMode mode, int storyLevel = 1);

/// StartOfflineMatch without the scene load, for a caller that loads "GameScene2"
/// itself (the window's frame loop).
void PrepareOfflineMatch(engine::Engine& engine, OfflineMode mode, int storyLevel = 1);

/// The word structures built from the shipped files, once per process (slow: about
/// a second). For programs that run many matches.
std::shared_ptr<const WordDictionary> SharedShippedDictionary(engine::Engine& engine);

} // namespace lexiclaw
