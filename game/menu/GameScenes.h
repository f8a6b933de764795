#pragma once
// The game's two scenes in their fixed order: the menu is scene 0, where a restart
// of the scene flow begins (DestroyAndReload), and the match scene is scene 1.
// Every other scene (screenshot galleries) comes after them.
#include "engine/core/SceneManager.h"

namespace lexiclaw
{

inline constexpr const char* kSceneOrder[] = {"MenuScene", "GameScene2"};

/// Registers "MenuScene" and "GameScene2" as scenes 0 and 1. Must come before any
/// other registration; logs an error (and registers them anyway) when it does not.
void RegisterGameScenes(engine::SceneManager& scenes, engine::SceneManager::Builder menu,
                        engine::SceneManager::Builder match);

} // namespace lexiclaw
