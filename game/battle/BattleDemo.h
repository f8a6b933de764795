#pragma once
// A battlefield without a match: the stage, two local players and helpers to lay
// out groups. The gallery scenes and the benchmarks share it, so what is measured
// is what is shown.
#include "game/battle/BattlePrefabs.h"

#include <string>
#include <vector>

namespace engine
{
class Scene;
}

namespace lexiclaw
{

class PlayerData;
class TroopMaster;

struct BattleDemo
{
    BattleStage stage;
    PlayerData* players[2] = {nullptr, nullptr};

    /// One group for `player` in `lane` at `travel` (0 at its own start line).
    TroopMaster* Spawn(int player, int health, int lane, float travel, bool palindrome = false);
    /// `count` groups of `health`, alternating sides, spread over every lane so that
    /// pairs of opposing groups meet near the middle of the board.
    void SpawnMeetingGroups(int count, int health);
};

/// Builds a demo battlefield with `lanes` into `scene` (prefabs registered, players
/// created locally, no room needed).
BattleDemo BuildBattleDemo(engine::Scene& scene, const std::vector<std::string>& lanes);

} // namespace lexiclaw
