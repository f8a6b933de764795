#pragma once
// Putting the items into a match scene: the item library and the player's grid,
// the targeting handler, the powerup schedule, the opponent's item display, and
// the hooks by which the match controller, the letter wheel, the battlefield and
// the computer opponent reach them.
#include <string>
#include <vector>

namespace engine
{
class Prefabs;
class Scene;
} // namespace engine

namespace lexiclaw
{

/// Grid size of the player's item grid in the match.
inline constexpr int kItemGridCellsX = 4;
inline constexpr int kItemGridCellsY = 1;
/// Slots of the opponent's item display.
inline constexpr int kEnemyDisplaySlots = 4;

/// Registers "DeerObject" and "BaseItemObject", keeping any already registered.
void RegisterItemPrefabs(engine::Prefabs& prefabs);

/// Adds the item objects to `scene` and wires the hooks of the match pieces found
/// there (game controller, battle board, letter wheel, computer opponents). Safe
/// to call once per match scene; pieces that are missing are skipped.
void InstallItemsInMatch(engine::Scene& scene);

/// The item library's asset names in library order, for writing a room's
/// "ItemsEnabledList" before the match scene exists (empty without an engine).
std::vector<std::string> ItemNamesForRoom();

} // namespace lexiclaw
