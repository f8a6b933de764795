/*
 * Computes battlefield outcomes from plain values, without touching any component or shared state.
 * Callers pass in health, lanes and settings and apply the returned result themselves. Bad input
 * mostly falls back to a harmless value such as lane 0, no damage or a very long walk.
 */
#include "game/battle/BattleRules.h"

#include "game/word/StringTools.h"
#include <algorithm>
#include <cctype>
#include <cmath>

namespace lexiclaw::battle
{

// Takes full chunks until the rest fits: 37 gives 15, 15, 7, so the chunks add up to the health
// passed in.
std::vector<int> ChunkHealth(int health)
{
    std::vector<int> chunks;
    while (health > 0)
    {
        int chunk = std::min(health, kMaxTroopSize);
        chunks.push_back(chunk);
        health -= chunk;
    }
    return chunks;
}

std::string LaneKeyForWord(std::string_view word, bool singleLane)
{
    // Tested before the empty word, so single-lane mode yields a key even for one.
    if (singleLane) return "A";
    if (word.empty()) return {};
    return StringTools::ToUpper(word.substr(0, 1));
}

int LaneForKey(const std::vector<std::string>& laneLetters, std::string_view key)
{
    const std::string wanted = StringTools::ToUpper(key);
    for (size_t i = 0; i < laneLetters.size(); ++i)
        if (StringTools::ToUpper(laneLetters[i]) == wanted) return int(i);
    return 0;
}

int ClampLane(int lane, int laneCount)
{
    // Needed before std::clamp, whose upper bound must not be below its lower one.
    if (laneCount <= 0) return 0;
    return std::clamp(lane, 0, laneCount - 1);
}

FightOutcome ResolveFight(int a, bool aPalindrome, int b, bool bPalindrome)
{
    FightOutcome out;
    const int m = std::min(a, b);
    // Equal kinds, 9 against 6: both take 6, leaving 3 and 0.
    if (aPalindrome == bPalindrome)
    {
        out.damageToA = m;
        out.damageToB = m;
    }
    else if (aPalindrome)
    {
        // Palindrome 4 against 10: A takes 4 and is gone, B takes 6 and changes sides with 4.
        // Palindrome 10 against 4: A keeps 6, B takes nothing and changes sides with 4.
        out.damageToA = m;
        out.damageToB = std::max(0, b - m);
        out.flipB = true;
    }
    else
    {
        out.damageToB = m;
        out.damageToA = std::max(0, a - m);
        out.flipA = true;
    }
    return out;
}

float CappedTroopSpeed(float settingSpeed)
{
    return std::min(kMaxTroopSpeed, settingSpeed);
}

float TimeToReachTarget(float speed)
{
    // A stopped group (speed 0 from a bad setting) stands still instead of dividing by zero.
    if (!(speed > 1e-4f)) return 1e6f;
    return kCrossingSeconds / speed;
}

SplitPlan PlanSplit(int lane, int health, int laneCount)
{
    SplitPlan plan;
    // Rounding up keeps a copy of a tiny group alive: health 1 gives 1, health 5 gives 3.75 and so
    // 4.
    plan.copyHealth = int(std::ceil(float(health) * 0.75f));
    // At the edges a half stays in its lane: from lane 0 of 4 the copy goes to 0 and the original
    // to 1. With one lane both get 0.
    plan.copyLane = std::max(0, lane - 1);
    plan.ownLane = std::min(std::max(0, laneCount - 1), lane + 1);
    return plan;
}

int HouseDamage(float damage, int currentHealth, bool suddenDeath, float arcadeMultiplier)
{
    // Sudden death replaces the damage before the multiplier, so a multiplier below 1 would still
    // leave the house some health.
    if (suddenDeath) damage = float(currentHealth);
    damage *= arcadeMultiplier;
    if (!(damage > 0.f)) return 0; // also refuses NaN from a peer
    // The cap keeps the float within int range, since converting a larger one is undefined. Damage
    // 7 times 1.5 is 10.5 and becomes 10.
    return int(std::min(std::floor(damage), 1e9f));
}

float DamageNumberX(int health, int maxHealth, float barX)
{
    const float f = maxHealth > 0 ? float(health) / float(maxHealth) : 0.f;
    return f * 1.15f + (barX - 0.575f);
}

float CrowdSizeFactor(int health)
{
    // Health 5 gives 1.4; from 15 upward the factor stays at 2.6.
    return engine::math::Lerp(0.8f, 2.6f, engine::math::Clamp01(float(health) / 15.f));
}

float CrowdLabelY(int health)
{
    return engine::math::Lerp(-0.4f, 0.4f, engine::math::Clamp01(float(health) / 15.f));
}

float UnitShowPitch(int target)
{
    return 0.95f + engine::math::Lerp(0.f, 0.3f, engine::math::Clamp01(float(target) / 15.f));
}

std::string CrowdSkinKey(const SkinQuery& q)
{
    // Order matters: a palindrome skin beats the level's, and the special levels ignore
    // troopOverride.
    if (q.palindrome) return "SIPAPIS";
    if (q.levelId == kFishFluLevel) return q.ownerID != 0 ? "FISHFLU" : "FISHFLUPILL";
    if (q.levelId == kDeathLevel) return q.ownerID == 1 ? "REAPERCAT" : "SINGLEPLAYER";
    if (q.levelId == kZombieLevel) return q.ownerID == 1 ? "ZOMBIECAT" : "SINGLEPLAYER";
    if (!q.troopOverride.empty()) return q.troopOverride;
    return "SINGLEPLAYER";
}

int CrowdLetterValue(const std::string& levelId, int ownerID, int skinIndex)
{
    if (levelId == kFishFluLevel) return ownerID != 0 ? 29 : 28;
    return skinIndex;
}

engine::Vec2 Slerp(engine::Vec2 from, engine::Vec2 to, float t)
{
    t = engine::math::Clamp01(t);
    const float la = from.Length();
    const float lb = to.Length();
    // A vector of nearly no length has no direction to turn from or to.
    if (la < 1e-5f || lb < 1e-5f) return engine::Vec2::Lerp(from, to, t);
    const float a0 = std::atan2(from.y, from.x);
    float delta = std::atan2(to.y, to.x) - a0;
    // Brings the turn into half a circle either way, so the short way round is taken: 170 to -170
    // degrees starts as -340 and becomes +20.
    while (delta > engine::math::kPi)
        delta -= 2.f * engine::math::kPi;
    while (delta < -engine::math::kPi)
        delta += 2.f * engine::math::kPi;
    // Opposite vectors have no unique arc; go straight through instead.
    if (std::fabs(std::fabs(delta) - engine::math::kPi) < 1e-4f) return engine::Vec2::Lerp(from, to, t);
    const float angle = a0 + delta * t;
    const float len = engine::math::Lerp(la, lb, t);
    return {std::cos(angle) * len, std::sin(angle) * len};
}

} // namespace lexiclaw::battle
