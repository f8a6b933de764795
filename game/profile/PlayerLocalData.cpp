/*
 * Keeps the profile's fields in memory and moves them to and from the SaveStore as two sections,
 * the statistics and this record. Story progress, best score and level track progress live in the
 * statistics, so their accessors here read and write through `stats`. LoadSave reads the
 * statistics first, then the record, migrating older record versions on the way, and finally
 * checks the customization names against DataManager's catalogue. Most setters change memory only;
 * SetMMPlayerProgress also triggers a save.
 */
#include "game/profile/PlayerLocalData.h"

#include "engine/core/Engine.h"
#include "game/profile/ProfileLevelProgress.h"

#include "game/profile/CustomizationDataManager.h"
#include "game/profile/DataManager.h"
#include "game/profile/SaveFile.h"
#include "game/profile/SaveStore.h"

#include <algorithm>

namespace lexiclaw
{

using Category = PlayerStats::Category;

void PlayerLocalData::AwakeSingleton()
{
    m_playerDataLoaded = false;
    RegisterSections();
    // The level catalogue records story progress through the profile from now on.
    if (auto* e = engine::Engine::Current()) ProfileLevelProgress::Install(*e);
}

void PlayerLocalData::RegisterSections()
{
    SaveStore* store = SaveStore::Instance();
    if (!store) return;
    // Each section is tested separately because this runs both at wake-up and on every load.
    if (!store->IsRegistered(stats)) store->Register(stats);
    if (!store->IsRegistered(*this)) store->Register(*this);
}

void PlayerLocalData::OnDestroy()
{
    if (isDuplicate()) return;
    if (SaveStore* store = SaveStore::Instance())
    {
        store->Unregister(*this);
        store->Unregister(stats);
    }
}

void PlayerLocalData::SetMMR(int value)
{
    // Only exactly -1 selects the default: -5 becomes 0 and 120000 becomes 99999.
    playerMMR = value == -1 ? kDefaultMMR : std::clamp(value, 0, kMaxMMR);
}

void PlayerLocalData::SetScore(int value)
{
    lastscore = value;
    // The last score is always overwritten, the best only when beaten: 300 after a best of 500
    // leaves 500.
    stats.TrackHighest(Category::ArcadeScore, value);
}

int PlayerLocalData::LastReadStoryLevelNumber()
{
    // With level 7 completed and 5 read, this returns 7 and stores it, so the getter can change
    // the statistics.
    const int r =
        std::max(stats.GetStat(Category::StoryReadProgression), stats.GetStat(Category::StoryProgression));
    stats.Set(Category::StoryReadProgression, r);
    return r;
}

void PlayerLocalData::SetLastReadStoryLevelNumber(int value)
{
    // Widened to 64 bits so that adding one cannot overflow. With level 7 completed, a request for
    // 12 is stored as 8.
    const int64_t limit = int64_t(LastCompletedLevelNumber()) + 1;
    stats.Set(Category::StoryReadProgression, int32_t(std::min<int64_t>(value, limit)));
}

int64_t PlayerLocalData::MMPlayerProgress() const
{
    const int64_t level = stats.GetStat(Category::MP_Progression_Level);
    // Converted to unsigned first, since a negative value would otherwise sign-extend and
    // overwrite the level half.
    const uint32_t points = uint32_t(stats.GetStat(Category::MP_Progression_Points));
    return int64_t(uint64_t(level) << 32 | points);
}

void PlayerLocalData::SetMMPlayerProgress(int64_t packed)
{
    stats.Set(Category::MP_Progression_Points, int32_t(uint32_t(uint64_t(packed) & 0xFFFFFFFFu)));
    stats.Set(Category::MP_Progression_Level, int32_t(packed >> 32));
    // Runs after both halves are set, so the saved profile never pairs new points with an old
    // level.
    if (SaveStore* store = SaveStore::Instance()) store->SaveAll(true);
}

void PlayerLocalData::SetCustomization(CustomizationType type, const std::string& name)
{
    switch (type)
    {
    case CustomizationType::Avatar:
        avatar = name;
        break;
    case CustomizationType::Troops:
        troops = name;
        break;
    case CustomizationType::House:
        house = name;
        break;
    }
}

std::string PlayerLocalData::GetCurrentCustomization(CustomizationType type) const
{
    switch (type)
    {
    case CustomizationType::Avatar:
        return avatar;
    case CustomizationType::Troops:
        return troops;
    case CustomizationType::House:
        return house;
    }
    return {};
}

SaveJson PlayerLocalData::Save()
{
    SaveJson o = SaveJson::object();
    o["ver"] = kRecordVersion;
    o["last_score"] = lastscore;
    o["nickname"] = nickname;
    o["localname"] = localname;
    o["mmr"] = playerMMR;
    o["avatar"] = avatar;
    o["troops"] = troops;
    o["house"] = house;
    o["motdver"] = motd_ver;
    return o;
}

bool PlayerLocalData::LoadSave()
{
    SaveStore* store = SaveStore::Instance();
    if (!store) return false;
    // The store may have come up after this profile; join it now rather than never save.
    RegisterSections();

    // Must come before the record is read: a successful load clears the statistics, which would
    // wipe the story level that the migration below writes into them.
    stats.LoadSave();
    int legacyHighScore = 0;
    if (std::optional<SaveJson> node = store->LoadSection(*this); node && node->is_object())
    {
        const SaveJson& n = *node;
        auto text = [&](const char* key)
        {
            auto it = n.find(key);
            return it != n.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        // A missing or null version counts as 0 and so takes both legacy branches below.
        fileVersion = (!n.contains("ver") || n.at("ver").is_null()) ? 0 : savefile::AsInt(n, "ver");
        // Records up to version 1 carry the story level themselves; it moves into the statistics
        // here.
        if (fileVersion <= 1) SetLastCompletedLevelNumber(savefile::AsInt(n, "storylevel"));
        lastscore = savefile::AsInt(n, "last_score");
        // Records up to version 2 carry the best score here too. It is held back until the end of
        // the load, and the last score restarts at 0.
        if (fileVersion <= 2)
        {
            legacyHighScore = savefile::AsInt(n, "high_score");
            lastscore = 0;
        }
        if (!savefile::IsNull(n, "nickname")) nickname = text("nickname");
        if (!savefile::IsNull(n, "localname")) localname = text("localname");
        if (!savefile::IsNull(n, "mmr")) SetMMR(savefile::AsInt(n, "mmr"));
        // A missing or non-string entry keeps the current name, which the catalogue check below
        // may still replace.
        for (auto [key, field] : {std::pair{"avatar", &avatar}, {"troops", &troops}, {"house", &house}})
            if (auto it = n.find(key); it != n.end() && it->is_string()) *field = it->get<std::string>();
        motd_ver = savefile::IsNull(n, "motdver") ? 0 : savefile::AsInt(n, "motdver");
    }
    // Set even when no stored record was found, so a first run also counts as loaded.
    m_playerDataLoaded = true;

    // Also applies without a stored record, which is how a new profile gets its default names. If
    // there is no catalogue, the names stay as they are.
    if (DataManager* data = DataManager::Instance())
        if (const CustomizationDataManager* catalogue = data->customizationDataManager())
        {
            if (avatar.empty() || !catalogue->IsValidCustomization(CustomizationType::Avatar, avatar))
                avatar = catalogue->GetDefaultAvatar();
            if (troops.empty() || !catalogue->IsValidCustomization(CustomizationType::Troops, troops))
                troops = catalogue->GetDefaultTroops();
            if (house.empty() || !catalogue->IsValidCustomization(CustomizationType::House, house))
                house = catalogue->GetDefaultHouse();
        }

    // TrackHighest keeps the larger value: an old best of 900 replaces a stored 650 but not a
    // stored 1200.
    if (legacyHighScore > 0 && legacyHighScore > lastscore)
        stats.TrackHighest(Category::ArcadeScore, legacyHighScore);
    return true;
}

} // namespace lexiclaw
