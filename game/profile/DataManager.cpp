/*
 * Fills the run-long catalogues when the singleton wakes: each text comes from the engine's
 * resources unless one was already supplied, and is then parsed into its own object. Troop skins,
 * board art and opponent pools stay in TroopDataLibrary, and the accessors here only forward to
 * it. A scene-loaded subscription rebuilds the achievement catalogue until OnDestroy removes it.
 */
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
    TroopDataLibrary::Get(); // troop skins, board art and the opponent pools load now, not mid-match
    // Has to follow the text loads above, because the constructor parses whatever text it
    // receives.
    m_customizations = std::make_unique<CustomizationDataManager>(customizationDataJson, &CustomizationArt);
    ReloadAchievements();
    if (e)
        m_sceneLoadedId = e->scenes().sceneLoaded.Add([this](engine::Scene&, engine::LoadSceneMode)
                                                      { ReloadAchievements(); });
}

std::vector<std::string> DataManager::CustomizationArt(const std::string& id)
{
    std::vector<std::string> frames = CustomizationDataManager::DefaultArtLookup(id);
    if (frames.empty()) frames = TroopDataLibrary::Get().gameboardAssets.GetAnimSprites(id);
    return frames;
}

const TroopData* DataManager::GetTroopData(const std::string& letter) const
{
    return TroopDataLibrary::Get().GetTroopData(letter);
}
const TroopDatabase& DataManager::troopDatabase() const
{
    return TroopDataLibrary::Get().troopDatabase;
}
const GameboardDatabase& DataManager::gameboardAssets() const
{
    return TroopDataLibrary::Get().gameboardAssets;
}
BotTroopDatabase& DataManager::botDB()
{
    return TroopDataLibrary::Get().botDB;
}

void DataManager::ReloadAchievements()
{
    // Replacing the object destroys the previous one, so a pointer taken from achievements() must
    // not be kept across a scene load.
    m_achievements = std::make_unique<AchievementsDataManager>(achievementsDataJson);
}

void DataManager::OnDestroy()
{
    // Zero means no subscription was made, as when no engine existed at wake-up; resetting it
    // below makes a second call do nothing.
    if (m_sceneLoadedId == 0) return;
    if (engine::Engine* e = engine::Engine::Current()) e->scenes().sceneLoaded.Remove(m_sceneLoadedId);
    m_sceneLoadedId = 0;
}

} // namespace lexiclaw
