#pragma once
// The battlefield's prefabs and its stage: the "TroopMaster" and player object
// factories, and the board objects of a match scene (board, walls, health bars,
// houses) that the match scene, the tests and the gallery share.
#include "engine/core/Math.h"

#include <string>
#include <vector>

namespace engine
{
class GameObject;
class Prefabs;
class Scene;
} // namespace engine

namespace lexiclaw
{

class BattleBoard;
class ProgBarHealth;

/// Resource name of the battlefield's own player object prefab.
inline constexpr const char* kBattlePlayerPrefab = "BattlePlayer";

/// Registers "TroopMaster" and the player object prefab (kept if already there).
void RegisterBattlePrefabs(engine::Prefabs& prefabs);

struct BattleStage
{
    BattleBoard* board = nullptr;
    ProgBarHealth* bars[2] = {nullptr, nullptr};
};

/// Builds the board, both walls, the board art and the two health bars into
/// `scene`, with `laneLetters` as the lanes when no GameController is loaded.
BattleStage BuildBattleStage(engine::Scene& scene, const std::vector<std::string>& laneLetters);

} // namespace lexiclaw
