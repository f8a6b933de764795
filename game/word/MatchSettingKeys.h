/*
 * Names the room properties that writers and readers of match settings must agree on, and the
 * level ids with rules of their own. MatchSettings.cpp writes settings under these keys and reads
 * them back through the typed getters of MatchRoom. A mismatch in spelling would raise no error,
 * because a missing key just reads as its fallback.
 */
#pragma once
// The room property keys of the match settings and of the deal, written once here.
namespace lexiclaw::RoomKeys
{

// These are pointers to literals, so == between two of them compares addresses; compare text
// through std::string or std::string_view.
inline constexpr const char* NumTiles = "NumTiles";
inline constexpr const char* MinLettersUsed = "MinLettersUsed";
inline constexpr const char* MaxLettersUsed = "MaxLettersUsed";
inline constexpr const char* PlayerHealth = "PlayerHealth";
inline constexpr const char* TileRefresh = "TileRefresh";
inline constexpr const char* TroopSpeed = "TroopSpeed";
inline constexpr const char* HurtOnFailed = "HurtOnFailed";
inline constexpr const char* SuddenDeath = "SuddenDeath";
inline constexpr const char* UniqueWordsOnly = "UniqueWordsOnly";
inline constexpr const char* SingleLaneOnly = "SingleLaneOnly";
inline constexpr const char* RandomTileLengths = "RandomTileLengths";
// The two bounds are written and read only when RandomTileLengths is true.
inline constexpr const char* RandomTileLengthsMin = "RandomTileLengthsMin";
inline constexpr const char* RandomTileLengthsMax = "RandomTileLengthsMax";
inline constexpr const char* RequiresPalindrome = "RequiresPalindrome";
inline constexpr const char* RequireUseAllTiles = "RequireUseAllTiles";
inline constexpr const char* ModeKillXTroops = "ModeKillXTroops";
// Holds a bool despite its name: it is filled from easyWordList() and read with GetBool.
inline constexpr const char* WordMode = "WordMode";
inline constexpr const char* AIDifficulty = "AIDifficulty";
inline constexpr const char* GameTimer = "GameTimer";
// One bool for each item, matched by position in the item name list; no names are stored.
inline constexpr const char* ItemsEnabledList = "ItemsEnabledList";
// Here the stored text differs from the constant's name, so search for both.
inline constexpr const char* MatchMakingMode = "mm_mode";

inline constexpr const char* Letters = "Letters";
inline constexpr const char* StartOfLetterSet = "StartOfLetterSet";
inline constexpr const char* LastWordPlayAt0 = "LastWordPlayAt0";
inline constexpr const char* LastWordPlayAt1 = "LastWordPlayAt1";

} // namespace lexiclaw::RoomKeys

namespace lexiclaw::LevelIds
{

// Level ids that switch on special rules.
inline constexpr const char* ArcadeBase = "arcadelevelbasesettings";
// Ids are plain data and must keep their exact spelling, odd as it looks.
inline constexpr const char* Palindromes = "sipapislevel_1034301";
inline constexpr const char* TwoLetterWords = "level10twoletyterwordsonely10102393";
inline constexpr const char* FishFlu = "1234fishflu";
inline constexpr const char* Zombies = "zombieslevel9988";
inline constexpr const char* ChapterDeath = "levelChapter_deathXXXXX";
inline constexpr const char* FinalCountdown = "thefinalcountdowndananaaanah";

} // namespace lexiclaw::LevelIds
