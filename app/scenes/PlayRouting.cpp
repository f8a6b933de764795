#include "app/scenes/PlayRouting.h"

#include "game/analytics/QVAnalytics.h"
#include "game/analytics/QVAnalyticsConsent.h"
#include "game/battle/MatchKeys.h"
#include "game/match/MatchScene.h"
#include "game/profile/AccessibilitySection.h"
#include "game/profile/CatNames.h"
#include "game/profile/DataManager.h"
#include "game/profile/PlayerLocalData.h"
#include "game/profile/SaveStore.h"
#include "game/word/LevelDataController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Utf8.h"

namespace app
{

std::optional<std::string> CheckPlayChoice(engine::Engine& engine, const Options& options)
{
    if (options.play != Options::Play::Story) return std::nullopt;
    // The catalogue is read the way the match reads it, so the range is the one the
    // match can play; the reading object goes with the start scene.
    engine::GameObject* reader = engine.scenes().ActiveScene().CreateObject("StoryLevelCheck");
    const auto* catalogue = reader->AddComponent<lexiclaw::LevelDataController>();
    const int count = int(catalogue->AllStoryLevels().size());
    const bool found = catalogue->FindStoryLevel(options.storyLevel).has_value();
    engine::Destroy(reader);
    if (found) return std::nullopt;
    if (count == 0)
        return std::string("there are no story levels to play (the level list could not be read)");
    return "--play story takes a level from 1 to " + std::to_string(count) + ", not " +
           std::to_string(options.storyLevel);
}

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
    // A new player's name comes from the menu; one who starts straight into a match
    // gets it here, or its own side of the match would show a blank. Kept, so the
    // menu later finds it and does not give another.
    if (lexiclaw::PlayerLocalData* p = lexiclaw::PlayerLocalData::Instance();
        p && engine::DecodeUtf8(p->LocalName()).size() <= 1)
    {
        const std::string name = lexiclaw::GenerateCatName();
        p->SetLocalName(name);
        p->SetNickName(name);
        if (lexiclaw::SaveStore* store = lexiclaw::SaveStore::Instance()) store->SaveAll(false);
    }
    // The accessibility choices shape the match's first frames (its wheel, its board).
    if (!lexiclaw::AccessibilitySection::Instance())
        if (auto* a =
                scene.CreateObject("AccessibilitySection")->AddComponent<lexiclaw::AccessibilitySection>())
            a->LoadSave();
    // Nor does it pass the menu's consent check: with the player's consent on file
    // the analytics start here, as the menu would start them; without it nothing is
    // sent and nobody is asked (the menu asks).
    if (!lexiclaw::QV::AnalyticsWatchdog::Instance())
        scene.CreateObject("AnalyticsWatchdog")->AddComponent<lexiclaw::QV::AnalyticsWatchdog>();
    lexiclaw::QV::QVAnalyticsConsent::RunStartCheck();
    lexiclaw::PrepareOfflineMatch(engine, mode, options.storyLevel);
    return std::string(lexiclaw::MatchKeys::GameScene);
}

} // namespace app
