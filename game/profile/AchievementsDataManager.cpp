/*
 * Turns the achievements text into a map by id plus a list of ids in file order, and answers
 * whether an achievement's condition holds. Parsing happens once, in the constructor; a check then
 * finds the entry, reads its statistic and tests it against the bounds, keeping no result. An
 * unreadable file leaves both containers empty, so no achievement counts as cleared.
 */
#include "game/profile/AchievementsDataManager.h"

#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "game/profile/PlayerLocalData.h"
#include "game/profile/SaveFile.h"

namespace lexiclaw
{

namespace
{

using engine::JsonText;

using nlohmann::json;

// A missing or null bound becomes -1, which the bounds test reads as open: minValue 10 with no
// maxValue accepts 10 and 500 but not 9.
int32_t Bound(const json& o, const char* key)
{
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return -1;
    return savefile::AsInt(SaveJson(*it));
}

} // namespace

AchievementsDataManager::AchievementsDataManager(const std::string& fileContents)
{
    std::string error;
    const json root = engine::ParseJson(fileContents, &error);
    if (root.is_discarded() || !root.is_object())
    {
        engine::Log::Error("[AchievementsDataManager.Parse] achievements file unreadable: {}",
                           error.empty() ? std::string("not a JSON object") : error);
        return;
    }
    auto list = root.find("achievements");
    if (list == root.end() || !list->is_array()) return;
    for (const json& o : *list)
    {
        if (!o.is_object()) continue;
        AchievementData a;
        a.Id = JsonText(o, "id");
        // An unknown statistic name keeps the entry, under Undefined, instead of dropping it.
        a.Stat = PlayerStats::ParseCategory(JsonText(o, "stat")).value_or(PlayerStats::Category::Undefined);
        a.MinValue = Bound(o, "minValue");
        a.MaxValue = Bound(o, "maxValue");
        a.DisplayName = JsonText(o, "displayName");
        a.Description = JsonText(o, "description");
        if (achievementList.contains(a.Id))
        {
            engine::Log::Warn(
                "[AchievementsDataManager.Parse] achievement id \"{}\" defined twice; the first is kept",
                a.Id);
            continue;
        }
        // The id is copied here first, because the next line moves the entry away.
        m_order.push_back(a.Id);
        achievementList.emplace(a.Id, std::move(a));
    }
}

const AchievementData* AchievementsDataManager::Find(const std::string& id) const
{
    auto it = achievementList.find(id);
    return it == achievementList.end() ? nullptr : &it->second;
}

bool AchievementsDataManager::CheckClearCondition(const std::string& id, const PlayerStats* stats) const
{
    const AchievementData* a = Find(id);
    if (!a || !stats) return false;
    return a->Holds(stats->GetStat(a->Stat));
}

bool AchievementsDataManager::CheckClearCondition(const std::string& id) const
{
    PlayerLocalData* profile = PlayerLocalData::Instance();
    return CheckClearCondition(id, profile ? &profile->Stats() : nullptr);
}

} // namespace lexiclaw
