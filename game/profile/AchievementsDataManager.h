#pragma once
// Achievements: named conditions on the player's statistics, read from
// data/achievements.json and evaluated live on every call; nothing about them is
// stored. They unlock customization entries.
#include "game/profile/PlayerStats.h"

#include <map>
#include <string>
#include <vector>

namespace lexiclaw
{

struct AchievementData
{
    std::string Id;
    PlayerStats::Category Stat = PlayerStats::Category::Undefined;
    int32_t MinValue = -1; ///< inclusive; -1 = no lower bound
    int32_t MaxValue = -1; ///< inclusive; -1 = no upper bound
    std::string DisplayName;
    std::string Description;

    /// Whether `value` lies within the bounds.
    bool Holds(int32_t value) const
    {
        return (MinValue == -1 || value >= MinValue) && (MaxValue == -1 || value <= MaxValue);
    }
};

class AchievementsDataManager
{
  public:
    /// Parses the file's text. A repeated id keeps the first definition (logged).
    explicit AchievementsDataManager(const std::string& fileContents);

    /// False for an undefined id or when there is no profile; else whether the
    /// profile's statistic lies within the bounds.
    bool CheckClearCondition(const std::string& id) const;
    /// The same against the given statistics (nullptr: not cleared).
    bool CheckClearCondition(const std::string& id, const PlayerStats* stats) const;

    const AchievementData* Find(const std::string& id) const;
    /// Ids in file order.
    const std::vector<std::string>& Ids() const { return m_order; }

    std::map<std::string, AchievementData> achievementList;

  private:
    std::vector<std::string> m_order;
};

} // namespace lexiclaw
