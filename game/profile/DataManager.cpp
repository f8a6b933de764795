#include "game/profile/DataManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"

namespace lexiclaw
{

void DataManager::AwakeSingleton()
{
    showedSplashThisSession = false;
    engine::Engine* e = engine::Engine::Current();
    if (e)
    {
        if (customizationDataJson.empty())
            customizationDataJson = e->resources().LoadText(kCustomizationFile).value_or("");
        if (achievementsDataJson.empty())
            achievementsDataJson = e->resources().LoadText(kAchievementsFile).value_or("");
        m_progression =
            QV::PlayerLevelProgression::FromJson(e->resources().LoadText(kLevelTrackFile).value_or(""));
    }
    m_customizations = std::make_unique<CustomizationDataManager>(customizationDataJson);
    ReloadAchievements();
    if (e)
        m_sceneLoadedId = e->scenes().sceneLoaded.Add([this](engine::Scene&, engine::LoadSceneMode)
                                                      { ReloadAchievements(); });
}

void DataManager::ReloadAchievements()
{
    m_achievements = std::make_unique<AchievementsDataManager>(achievementsDataJson);
}

void DataManager::OnDestroy()
{
    if (m_sceneLoadedId == 0) return;
    if (engine::Engine* e = engine::Engine::Current()) e->scenes().sceneLoaded.Remove(m_sceneLoadedId);
    m_sceneLoadedId = 0;
}

} // namespace lexiclaw
