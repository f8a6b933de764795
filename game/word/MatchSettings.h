#pragma once
// Writing and reading the match settings: the room properties that configure one
// match, from a level file or for an online room.
#include "game/word/MatchRoom.h"

#include <string>
#include <vector>

namespace lexiclaw
{

class LevelData;
class GameController;

namespace MatchSettings
{

/// The keys a story or arcade level writes into its offline room: every level-file
/// setting, "WordMode" from "EasyMode", the random tile bounds only when
/// "RandomTileLengths" is true.
RoomUpdate StoryLevelProperties(LevelData& level);

/// The keys of an online room made from the multiplayer pack's first level.
/// `itemNames` is the item database in order; an item named in the level's
/// "DisabledPowerups" gets false in "ItemsEnabledList". `matchmaking` adds "mm_mode".
RoomUpdate OnlineRoomProperties(LevelData& level, const std::vector<std::string>& itemNames,
                                bool matchmaking);

/// The matchmaking fallback's room: the friend-room keys, "AIDifficulty" from the
/// player's rating and the placeholder deal "1,2,3,4,5,6,7,8,9".
RoomUpdate FallbackRoomProperties(LevelData& level, const std::vector<std::string>& itemNames, int rating);

/// The computer's difficulty for a rating: 2 up to 950, 3 up to 1150, 4 up to 1500,
/// 5 up to 2100, 6 above (bounds inclusive).
int AIDifficultyForRating(int rating);

/// GameManager.SetGameProperties: reads every setting from `room` into `gc`, then
/// has the word lists prepare the lists of the palindrome rule.
void ReadIntoController(const MatchRoom& room, GameController& gc);

} // namespace MatchSettings

} // namespace lexiclaw
