/*
 * Turns a JSON level table into rows and answers every points-to-level question by scanning them
 * from the front, so the rows must be in ascending order. A rating change enters through
 * ChangePoints, is scaled by the modifier of the row the current points fall in, rounded, and
 * packed again with a freshly looked-up level. The level half of a packed value is therefore never
 * read here; the points decide. OnEnable must have replaced negative thresholds before any lookup,
 * or an open-ended last row would never match by threshold.
 */
#include "game/profile/PlayerLevelProgression.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

#include <algorithm>
#include <cmath>

namespace lexiclaw::QV
{

namespace
{
// Handed out by reference when the table is empty, so it needs static lifetime. Its INT32_MAX
// threshold makes GetPercentage report a full bar.
const LevelProgressData kEmptyRow{0, 0, INT32_MAX, 100, 100, "", "", ""};
}

PlayerLevelProgression::PlayerLevelProgression(std::vector<LevelProgressData> rows) : config(std::move(rows))
{
    OnEnable();
}

PlayerLevelProgression PlayerLevelProgression::FromJson(const std::string& text)
{
    std::string error;
    const nlohmann::json root = engine::ParseJson(text, &error);
    std::vector<LevelProgressData> rows;
    auto levels = root.is_object() ? root.find("levels") : root.end();
    if (root.is_discarded() || !root.is_object() || levels == root.end() || !levels->is_array())
    {
        engine::Log::Error("[PlayerLevelProgression.Load] level table unreadable: {}",
                           error.empty() ? std::string("no \"levels\" list") : error);
        return PlayerLevelProgression();
    }
    for (const auto& o : *levels)
    {
        if (!o.is_object()) continue;
        LevelProgressData r;
        auto num = [&](const char* k, int32_t fallback)
        {
            auto it = o.find(k);
            return it != o.end() && it->is_number() ? it->get<int32_t>() : fallback;
        };
        auto str = [&](const char* k)
        {
            auto it = o.find(k);
            return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        // The fallback counts accepted rows only: if the second entry is not an object and is
        // skipped, a third entry without a level becomes level 2.
        r.level = num("level", int32_t(rows.size()) + 1);
        r.basePoint = num("basePoint", 0);
        // A missing threshold becomes -1, which OnEnable turns into "no next level" when the
        // constructor runs.
        r.nextPointThreshold = num("nextPointThreshold", -1);
        r.winPointsModifier = num("winPointsModifier", 100);
        r.losePointsModifier = num("losePointsModifier", 100);
        r.levelTitle = str("levelTitle");
        r.badgeTitle = str("badgeTitle");
        r.badgeImage = str("badgeImage");
        rows.push_back(std::move(r));
    }
    return PlayerLevelProgression(std::move(rows));
}

void PlayerLevelProgression::OnEnable()
{
    for (LevelProgressData& r : config)
        if (r.nextPointThreshold < 0) r.nextPointThreshold = INT32_MAX;
}

const LevelProgressData& PlayerLevelProgression::GetCurrentProgressFactor(int64_t packed) const
{
    if (config.empty()) return kEmptyRow;
    const int32_t points = Progress::Unpack(packed).points;
    // The comparison is strict, so reaching a threshold already means the next row: with
    // thresholds 100 and 250, 99 points give the first row and 100 the second.
    for (const LevelProgressData& r : config)
        if (r.nextPointThreshold > points) return r;
    return config.back();
}

int32_t PlayerLevelProgression::GetLevelFromPoints(int32_t points) const
{
    if (config.empty()) return 0;
    for (const LevelProgressData& r : config)
        if (r.nextPointThreshold > points) return r.level;
    return config.back().level;
}

int32_t PlayerLevelProgression::GetBasePointsFromLevel(int32_t level) const
{
    if (config.empty()) return 0;
    // Accepts the first row at or above the level, so a number missing from the table resolves to
    // the next higher row, and one past the end to the last row.
    for (const LevelProgressData& r : config)
        if (r.level >= level) return r.basePoint;
    return config.back().basePoint;
}

float PlayerLevelProgression::GetPercentage(int64_t packed, double points) const
{
    const LevelProgressData& r = GetCurrentProgressFactor(packed);
    if (r.nextPointThreshold == -1 || r.nextPointThreshold == INT32_MAX) return 1.f;
    const double span = double(r.nextPointThreshold) - double(r.basePoint);
    // Guards the division below against a row whose threshold does not exceed its base.
    if (span <= 0) return 1.f;
    // With base 100 and threshold 300, 150 points give 50 / 200 = 0.25.
    return float(std::clamp((points - double(r.basePoint)) / span, 0.0, 1.0));
}

int64_t PlayerLevelProgression::Pack(int32_t points) const
{
    return Progress{points, GetLevelFromPoints(points)}.Packed();
}

namespace
{
// Rounds to the nearest whole number, ties to even (the default rounding mode),
// clamped into 32 bits.
int32_t RoundToInt(float v)
{
    const float r = std::nearbyint(v);
    // Written as a negated test so that NaN, which fails every comparison, also lands here instead
    // of reaching the cast.
    if (!(r > -2147483648.f)) return INT32_MIN;
    if (r >= 2147483647.f) return INT32_MAX;
    return int32_t(r);
}
} // namespace

int64_t PlayerLevelProgression::ChangePoints(int64_t packed, int32_t delta) const
{
    // Negating INT32_MIN would overflow, so that one value is replaced by INT32_MAX.
    if (delta < 0) return DecreasePoints(packed, delta == INT32_MIN ? INT32_MAX : -delta);
    if (delta > 0) return IncreasePoints(packed, delta);
    return packed;
}

int64_t PlayerLevelProgression::IncreasePoints(int64_t packed, int32_t inc) const
{
    if (inc < 0) return packed;
    const LevelProgressData& r = GetCurrentProgressFactor(packed);
    const Progress p = Progress::Unpack(packed);
    // Single precision on purpose: peers and stored progress were computed that way.
    const float v = float(r.winPointsModifier) * 0.01f * float(inc) + float(p.points);
    // With 200 points, a modifier of 150 and a gain of 20, this packs 1.5 * 20 + 200 = 230.
    return Pack(RoundToInt(v));
}

int64_t PlayerLevelProgression::DecreasePoints(int64_t packed, int32_t dec) const
{
    if (dec < 0) return packed;
    const LevelProgressData& r = GetCurrentProgressFactor(packed);
    const Progress p = Progress::Unpack(packed);
    const float v = float(p.points) + float(r.losePointsModifier) * -0.01f * float(dec);
    // The floor is the base of the row held before the loss: 120 points minus 50 at modifier 100
    // gives 70, which a base of 100 lifts back to 100.
    return Pack(std::max(r.basePoint, RoundToInt(v)));
}

const std::string& PlayerLevelProgression::BadgeForLevel(int32_t level) const
{
    // Goes from level to base points and back to a row, since row lookup works on points alone.
    // The returned reference points into the table and is invalidated when `config` is changed.
    const int64_t packed = Progress{GetBasePointsFromLevel(level), level}.Packed();
    return GetCurrentProgressFactor(packed).badgeImage;
}

} // namespace lexiclaw::QV
