#pragma once
// The player's profile: names, rating, chosen customizations, last arcade score,
// message-of-the-day version, and the statistics. Survives scene changes; saved as
// the sections "player_stats" and "playerlocaldata".
//
// Nothing may save before LoadSave() has run once in a run, or defaults would
// overwrite the stored profile; the menu loads it first thing.
#include "engine/core/Singleton.h"
#include "game/profile/CustomizationData.h"
#include "game/profile/PlayerStats.h"
#include "game/profile/SaveSection.h"

#include <cstdint>
#include <string>

namespace lexiclaw
{

class PlayerLocalData : public engine::PersistentSingleton<PlayerLocalData>, public SaveSection
{
  public:
    static constexpr const char* kSaveId = "playerlocaldata";
    /// The profile record version written by Save().
    static constexpr int kRecordVersion = 4;
    static constexpr int kDefaultMMR = 1000;
    static constexpr int kMaxMMR = 99999;

    std::string SaveId() const override { return kSaveId; }
    SaveJson Save() override;
    /// Loads the statistics, then the profile record (with its legacy keys), then
    /// replaces unknown customization names by the defaults. False without a SaveStore.
    bool LoadSave() override;

    /// True once a load ran (the menu waits for it).
    bool PlayerDataLoaded() const { return m_playerDataLoaded; }
    const std::string& NickName() const { return nickname; }
    void SetNickName(std::string v) { nickname = std::move(v); }
    const std::string& LocalName() const { return localname; }
    void SetLocalName(std::string v) { localname = std::move(v); }
    PlayerStats& Stats() { return stats; }
    const PlayerStats& Stats() const { return stats; }
    int MOTD_Version() const { return motd_ver; }
    void SetMOTD_Version(int v) { motd_ver = v; }

    int MMR() const { return playerMMR; }
    /// -1 means "unknown" and gives the starting rating; others are clamped to 0..99999.
    void SetMMR(int value);
    /// Score of the last arcade match; setting it also keeps the best one.
    int Score() const { return lastscore; }
    void SetScore(int value);
    int HighScore() const { return stats.GetStat(PlayerStats::Category::ArcadeScore); }
    int LastCompletedLevelNumber() const { return stats.GetStat(PlayerStats::Category::StoryProgression); }
    void SetLastCompletedLevelNumber(int value) { stats.Set(PlayerStats::Category::StoryProgression, value); }
    /// Never behind the last completed level (stores what it returns).
    int LastReadStoryLevelNumber();
    /// Never more than one past the last completed level.
    void SetLastReadStoryLevelNumber(int value);
    /// Level track progress packed as (level << 32) | points.
    int64_t MMPlayerProgress() const;
    /// Stores level and points and saves the profile (with cloud upload).
    void SetMMPlayerProgress(int64_t packed);

    /// Stores the choice for `type`; the name is not checked here.
    void SetCustomization(CustomizationType type, const std::string& name);
    std::string GetCurrentCustomization(CustomizationType type) const;

    /// The record version last read (0 before any).
    int FileVersion() const { return fileVersion; }

    void OnDestroy() override;

  protected:
    void AwakeSingleton() override;

  private:
    void RegisterSections();

    PlayerStats stats;
    int lastscore = -1;
    int playerMMR = kDefaultMMR;
    std::string nickname, localname, avatar, troops, house;
    int motd_ver = 0;
    int fileVersion = 0;
    bool m_playerDataLoaded = false;
};

} // namespace lexiclaw
