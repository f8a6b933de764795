/*
 * Turns a level's settings into room properties and turns room properties into the controller's
 * fields. The writers only build a RoomUpdate and leave it to the caller to pass it to
 * MatchRoom::Set, which must happen before ReadIntoController can see the values. Story and online
 * rooms share one set of keys and then add their own; the fallback room is an online room with two
 * keys more. A setting added here needs both a write and a matching typed read.
 */
#include "game/word/MatchSettings.h"

#include "game/word/GameController.h"
#include "game/word/JumbleSolver.h"
#include "game/word/LevelData.h"
#include "game/word/MatchSettingKeys.h"

#include <algorithm>

namespace lexiclaw::MatchSettings
{

namespace
{

// The keys shared by story levels and online rooms.
void CommonKeys(LevelData& level, RoomUpdate& u)
{
    using namespace RoomKeys;
    // The casts pick the int32_t alternative of RoomValue, the one GetInt returns without
    // conversion.
    u.emplace_back(NumTiles, int32_t(level.numTiles()));
    u.emplace_back(MinLettersUsed, int32_t(level.minLettersUsed()));
    u.emplace_back(MaxLettersUsed, int32_t(level.maxLettersUsed()));
    u.emplace_back(PlayerHealth, int32_t(level.playerMaxHealth()));
    // Carried as whole seconds; ReadIntoController reads it with GetInt and widens it to float.
    u.emplace_back(TileRefresh, int32_t(level.tileRefreshTime()));
    u.emplace_back(TroopSpeed, level.troopSpeed());
    u.emplace_back(HurtOnFailed, level.hurtOnFailed());
    u.emplace_back(SuddenDeath, level.suddenDeath());
    u.emplace_back(UniqueWordsOnly, level.uniqueWordsOnly());
    u.emplace_back(SingleLaneOnly, level.singleLaneOnly());
    u.emplace_back(RandomTileLengths, level.randomTileLengths());
    // Without the flag the bounds are left out, and the controller keeps the ones it already has.
    if (level.randomTileLengths())
    {
        u.emplace_back(RandomTileLengthsMin, int32_t(level.randomTileLengthsMin()));
        u.emplace_back(RandomTileLengthsMax, int32_t(level.randomTileLengthsMax()));
    }
    u.emplace_back(RequiresPalindrome, level.requiresPalindrome());
    u.emplace_back(GameTimer, int32_t(level.gameTimer()));
}

} // namespace

RoomUpdate StoryLevelProperties(LevelData& level)
{
    RoomUpdate u;
    CommonKeys(level, u);
    u.emplace_back(RoomKeys::ModeKillXTroops, int32_t(level.modeKillXTroops()));
    u.emplace_back(RoomKeys::WordMode, level.easyWordList());
    u.emplace_back(RoomKeys::AIDifficulty, int32_t(level.aiDifficulty()));
    return u;
}

RoomUpdate OnlineRoomProperties(LevelData& level, const std::vector<std::string>& itemNames, bool matchmaking)
{
    RoomUpdate u;
    CommonKeys(level, u);
    const auto& disabled = level.disabledPowerups();
    std::vector<bool> enabled;
    enabled.reserve(itemNames.size());
    // With items A, B, C and B disabled, the list is true, false, true. Only positions travel, so
    // whoever reads the list must use the same item order. A disabled name that matches no item
    // has no effect.
    for (const auto& name : itemNames)
        enabled.push_back(std::find(disabled.begin(), disabled.end(), name) == disabled.end());
    u.emplace_back(RoomKeys::ItemsEnabledList, std::move(enabled));
    // Written only when true; a room made without matchmaking lacks the key instead of holding
    // false.
    if (matchmaking) u.emplace_back(RoomKeys::MatchMakingMode, true);
    return u;
}

RoomUpdate FallbackRoomProperties(LevelData& level, const std::vector<std::string>& itemNames, int rating)
{
    // Passing false keeps the matchmaking key out of the fallback room.
    RoomUpdate u = OnlineRoomProperties(level, itemNames, false);
    u.emplace_back(RoomKeys::AIDifficulty, int32_t(AIDifficultyForRating(rating)));
    u.emplace_back(RoomKeys::Letters, std::string("1,2,3,4,5,6,7,8,9"));
    return u;
}

int AIDifficultyForRating(int rating)
{
    // The first bound that fits wins, so they must stay in rising order: 1200 fails 950 and 1150,
    // passes 1500 and gives 4.
    if (rating <= 950) return 2;
    if (rating <= 1150) return 3;
    if (rating <= 1500) return 4;
    if (rating <= 2100) return 5;
    return 6;
}

void ReadIntoController(const MatchRoom& room, GameController& gc)
{
    using namespace RoomKeys;
    // Nearly every field is overwritten even when its key is missing, so settings of an earlier
    // match do not linger in the controller. The random length bounds are the exception.
    gc.playerMaxHealth = room.GetInt(PlayerHealth, 0);
    gc.m_timeBeforeTileReshuffle = float(room.GetInt(TileRefresh, 0));
    gc.m_gameTimer = float(room.GetInt(GameTimer, 0));
    // Absent, dealing uses 6 tiles; holding 6 here keeps the "all tiles" rule
    // consistent until the first deal sets the real count.
    gc.m_totalNumTiles = room.GetInt(NumTiles, 6);
    gc.m_minLettersUsed = room.GetInt(MinLettersUsed, 0);
    gc.m_maxLettersUsed = room.GetInt(MaxLettersUsed, 20);
    // The fallback covers only a missing key. A stored 0 or negative maximum is replaced here,
    // since no word could satisfy it.
    if (gc.m_maxLettersUsed <= 0) gc.m_maxLettersUsed = 20;
    gc.m_suddenDeath = room.GetBool(SuddenDeath);
    gc.m_uniqueWordsOnly = room.GetBool(UniqueWordsOnly);
    gc.m_modeKillXTroops = room.GetInt(ModeKillXTroops, 0);
    gc.m_useSingleLane = room.GetBool(SingleLaneOnly);
    gc.m_randomTileLengths = room.GetBool(RandomTileLengths);
    if (gc.m_randomTileLengths)
    {
        // The controller's current bound serves as the fallback, so a missing key leaves it as it
        // was.
        gc.m_randomTileLengthsMin = room.GetInt(RandomTileLengthsMin, gc.m_randomTileLengthsMin);
        gc.m_randomTileLengthsMax = room.GetInt(RandomTileLengthsMax, gc.m_randomTileLengthsMax);
    }
    gc.m_easyWordListRules = room.GetBool(WordMode);
    gc.m_requireUseAllTiles = room.GetBool(RequireUseAllTiles);
    gc.m_requirePalindromes = room.GetBool(RequiresPalindrome);
    gc.m_aiDifficulty = room.GetInt(AIDifficulty, 0);
    // StoryLevelProperties writes no such list, so a room filled from it alone gives an empty
    // vector here, not a list of false values.
    gc.m_itemsEnabledList = room.GetBoolArray(ItemsEnabledList);
    // Must come after m_requirePalindromes is read, because the lists depend on that rule. With no
    // solver present the step is skipped.
    if (JumbleSolver* solver = JumbleSolver::Instance())
        solver->CreateListOfNLetterWords(gc.m_requirePalindromes);
}

} // namespace lexiclaw::MatchSettings
