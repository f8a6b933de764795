#pragma once
// The data catalogues that live for the whole run: customizations, achievements and
// the level track, and (kept by the battlefield's TroopDataLibrary, reached here) the
// troop skins, the board art and the computer opponent's profile pools. One
// instance survives scene changes.
#include "engine/core/Singleton.h"
#include "game/battle/TroopDataLibrary.h"
#include "game/profile/AchievementsDataManager.h"
#include "game/profile/CustomizationDataManager.h"
#include "game/profile/PlayerLevelProgression.h"

#include <memory>
#include <string>

namespace lexiclaw
{

class DataManager : public engine::PersistentSingleton<DataManager>
{
  public:
    static constexpr const char* kCustomizationFile = "customizations.json";
    static constexpr const char* kAchievementsFile = "achievements.json";
    static constexpr const char* kLevelTrackFile = "progression/playerlevels.json";

    /// The catalogue texts; read from data/ at creation when left empty.
    std::string customizationDataJson;
    std::string achievementsDataJson;
    bool showedSplashThisSession = false;

    const CustomizationDataManager* customizationDataManager() const { return m_customizations.get(); }
    const AchievementsDataManager* achievements() const { return m_achievements.get(); }
    const QV::PlayerLevelProgression& ProgressionConfigData() const { return m_progression; }

    /// The first troop skin whose key equals `letter` exactly, or nullptr.
    const TroopData* GetTroopData(const std::string& letter) const;
    const TroopDatabase& troopDatabase() const;
    const GameboardDatabase& gameboardAssets() const;
    BotTroopDatabase& botDB();

    /// Customization art: our own folder first, then the board art catalogue.
    static std::vector<std::string> CustomizationArt(const std::string& id);

    /// Re-parses the achievement catalogue (done after every scene load).
    void ReloadAchievements();

    void OnDestroy() override;

  protected:
    void AwakeSingleton() override;

  private:
    std::unique_ptr<CustomizationDataManager> m_customizations;
    std::unique_ptr<AchievementsDataManager> m_achievements;
    QV::PlayerLevelProgression m_progression;
    uint32_t m_sceneLoadedId = 0;
};

} // namespace lexiclaw
