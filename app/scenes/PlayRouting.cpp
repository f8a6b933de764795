#include "app/scenes/PlayRouting.h"

#include "game/match/MatchKeys.h"
#include "game/match/MatchScene.h"
#include "game/profile/DataManager.h"
#include "game/profile/PlayerLocalData.h"
#include "game/profile/SaveStore.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"

namespace app
{

std::optional<std::string> PreparePlay(engine::Engine& engine, const Options& options)
{
    lexiclaw::OfflineMode mode;
    switch (options.play)
    {
    case Options::Play::Story:
        mode = lexiclaw::OfflineMode::Story;
        break;
    case Options::Play::Arcade:
        mode = lexiclaw::OfflineMode::Arcade;
        break;
    case Options::Play::Fallback:
        mode = lexiclaw::OfflineMode::Fallback;
        break;
    case Options::Play::Menu:
    default:
        return std::nullopt;
    }
    // The menu normally brings up the profile first; a match started straight from
    // the command line still records its result in the player's save.
    engine::Scene& scene = engine.scenes().ActiveScene();
    if (!lexiclaw::SaveStore::Instance())
        scene.CreateObject("SaveStore")->AddComponent<lexiclaw::SaveStore>();
    if (!lexiclaw::DataManager::Instance())
        scene.CreateObject("DataManager")->AddComponent<lexiclaw::DataManager>();
    if (!lexiclaw::PlayerLocalData::Instance())
        if (auto* p = scene.CreateObject("PlayerLocalData")->AddComponent<lexiclaw::PlayerLocalData>())
            p->LoadSave();
    lexiclaw::PrepareOfflineMatch(engine, mode, options.storyLevel);
    return std::string(lexiclaw::MatchKeys::GameScene);
}

} // namespace app
