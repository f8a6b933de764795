#pragma once
// The battlefield's rules as plain functions: how a word's health is cut into
// groups, which lane a word goes to, what a fight does to both groups, how fast a
// group walks, where a split puts its halves, how much a hit takes from a house,
// and the crowd's size and skin. The components call these so the rules can be
// tested (and benchmarked) without an engine.
#include "engine/core/Math.h"

#include <string>
#include <string_view>
#include <vector>

namespace lexiclaw::battle
{

/// Most health one group gets at spawn (Troop.maxSize); items may grow it later.
inline constexpr int kMaxTroopSize = 15;
/// The speed the match setting "TroopSpeed" can ask for at most.
inline constexpr float kMaxTroopSpeed = 1.25f;
/// Seconds to cross the board at speed 1.
inline constexpr float kCrossingSeconds = 5.f;
/// Lists of the per-lane registry (lanes 0 ... 9).
inline constexpr int kMaxLanes = 10;

/// Level ids with their own troop rules.
inline constexpr const char* kZombieLevel = "zombieslevel9988";
inline constexpr const char* kFishFluLevel = "1234fishflu";
inline constexpr const char* kDeathLevel = "levelChapter_deathXXXXX";

/// The group healths one word of `health` spawns: chunks of at most 15, in order.
/// Nothing for health 0 or less.
std::vector<int> ChunkHealth(int health);

/// The lane key of a word: "A" in single-lane mode, else its first letter in upper case.
std::string LaneKeyForWord(std::string_view word, bool singleLane);
/// The first lane whose letter equals `key` ignoring case, or lane 0.
int LaneForKey(const std::vector<std::string>& laneLetters, std::string_view key);
/// `lane` clamped into 0 ... laneCount - 1 (0 when there are no lanes).
int ClampLane(int lane, int laneCount);

/// What one fight does: the damage each side takes and whether the second
/// (ordinary) group changes sides.
struct FightOutcome
{
    int damageToA = 0;
    int damageToB = 0;
    bool flipA = false; ///< A is the ordinary group a palindrome B converts
    bool flipB = false; ///< B is the ordinary group a palindrome A converts
};
/// Group A (health a) meets group B (health b). Both or neither palindromes: both
/// take min(a, b). One palindrome P against ordinary N: P takes m = min(p, n), N is
/// shrunk to m and converted.
FightOutcome ResolveFight(int a, bool aPalindrome, int b, bool bPalindrome);

/// Speed from the match setting "TroopSpeed", capped at 1.25.
float CappedTroopSpeed(float settingSpeed);
/// Seconds to walk the whole path at `speed`; a speed of 0 or less never arrives
/// (a very long time rather than a division by zero).
float TimeToReachTarget(float speed);

/// Where the two halves of a split go.
struct SplitPlan
{
    int copyHealth = 0; ///< ceil(0.75 * health)
    int copyLane = 0;   ///< max(0, lane - 1)
    int ownLane = 0;    ///< min(laneCount - 1, lane + 1)
};
SplitPlan PlanSplit(int lane, int health, int laneCount);

/// The whole-number damage a house takes from `damage`: raised to the whole
/// current health in sudden death, times `arcadeMultiplier` (1 outside arcade),
/// floored. Never negative: a house only loses health, whatever a peer sends.
int HouseDamage(float damage, int currentHealth, bool suddenDeath, float arcadeMultiplier);
/// x of the damage number at the end of a health bar centred at `barX` (the bar
/// is 1.15 wide in board units).
float DamageNumberX(int health, int maxHealth, float barX);

/// A crowd's size factor: lerp(0.8, 2.6, health / 15), clamped.
float CrowdSizeFactor(int health);
/// Local y of the lane label above a crowd of `health`.
float CrowdLabelY(int health);
/// Pitch of the sound of an added unit while the crowd moves toward `target` units.
float UnitShowPitch(int target);

/// What decides a crowd's skin.
struct SkinQuery
{
    bool palindrome = false;
    std::string levelId;
    int ownerID = 0;
    std::string troopOverride; ///< the visual owner's chosen troop, or empty
};
/// The troop-data key for a crowd; the first matching rule wins.
std::string CrowdSkinKey(const SkinQuery& q);
/// The "letter" animation value: 28/29 on the fish-flu level, else the skin's.
int CrowdLetterValue(const std::string& levelId, int ownerID, int skinIndex);

/// Spherical interpolation of two position vectors (direction and length), as the
/// crowds use to follow their master's travel fraction.
engine::Vec2 Slerp(engine::Vec2 from, engine::Vec2 to, float t);

} // namespace lexiclaw::battle
