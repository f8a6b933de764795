#pragma once
// The level track: points that rise and fall with each rated match and map to
// numbered levels, each with a title, a badge title and a badge. The table is
// content (data/progression/playerlevels.json). Progress travels packed in 64 bits as
// (level << 32) | points, points taken as an unsigned 32-bit value.
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace lexiclaw::QV
{

struct LevelProgressData
{
    int32_t level = 0;
    int32_t basePoint = 0;            ///< points at which this level starts; points never fall below it
    int32_t nextPointThreshold = 0;   ///< points at which the next level starts; INT32_MAX for none
    int32_t winPointsModifier = 100;  ///< percent of a positive rating change added as points
    int32_t losePointsModifier = 100; ///< percent of a negative rating change taken away
    std::string levelTitle;
    std::string badgeTitle;
    std::string badgeImage; ///< sprite name
};

struct Progress
{
    int32_t points = 0;
    int32_t level = 0;

    int64_t Packed() const { return int64_t(uint64_t(uint32_t(level)) << 32 | uint32_t(points)); }
    static Progress Unpack(int64_t packed)
    {
        return Progress{int32_t(uint32_t(uint64_t(packed) & 0xFFFFFFFFu)), int32_t(packed >> 32)};
    }
    bool operator==(const Progress&) const = default;
};

class PlayerLevelProgression
{
  public:
    /// The player-property key that carries a player's level.
    static constexpr const char* NetworkBadgeKey = "badge";

    PlayerLevelProgression() = default;
    explicit PlayerLevelProgression(std::vector<LevelProgressData> rows);
    /// Reads {"levels":[{...}]} (field names as in LevelProgressData); bad text gives an
    /// empty table (logged).
    static PlayerLevelProgression FromJson(const std::string& text);

    /// Rows with a negative threshold get INT32_MAX (no next level). Called by the
    /// constructors; call again after editing `config`.
    void OnEnable();

    int MaxLevel() const { return int(config.size()); }
    /// First row whose threshold lies above the points; the last row if none. The
    /// table must not be empty.
    const LevelProgressData& GetCurrentProgressFactor(int64_t packed) const;
    int32_t GetLevelFromPoints(int32_t points) const;
    int32_t GetBasePointsFromLevel(int32_t level) const;
    /// Fill of the current level's bar, 0..1; 1 in a level without a next one.
    float GetPercentage(int64_t packed, double points) const;
    /// Applies a rating change: rises by the win modifier, falls by the lose modifier,
    /// never below the current level's base.
    int64_t ChangePoints(int64_t packed, int32_t delta) const;
    int64_t IncreasePoints(int64_t packed, int32_t inc) const;
    int64_t DecreasePoints(int64_t packed, int32_t dec) const;
    /// The badge shown for a player of `level` (opponents, the computer).
    const std::string& BadgeForLevel(int32_t level) const;

    std::vector<LevelProgressData> config;

  private:
    int64_t Pack(int32_t points) const;
};

} // namespace lexiclaw::QV
