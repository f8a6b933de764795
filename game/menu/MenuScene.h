#pragma once
// Assembling "MenuScene" in code: the screens, their buttons wired to the menu's
// controllers, the consent, message-of-the-day and delete panels, the dialog and
// the splash. The window, the screenshots and the tests all build it this way.
#include "engine/core/GameObject.h"

#include <string>

namespace engine
{
class Scene;
}

namespace lexiclaw
{

class MainMenuManager;
class MainMenuNetwork;
class UIController;

struct MenuSceneOptions
{
    /// The screen shown first.
    std::string firstScreen = "home";
    /// Builds the developer actions (debug buttons); also on with the stored
    /// preference "DeveloperMode" = 1.
    bool developer = false;
    /// Make the save store when there is none (the real game). Screens for
    /// screenshots keep the profile in memory so a player's save is never touched.
    bool useSaveStore = true;
    /// Play the title splash when the run has not shown it yet.
    bool splash = true;
    /// Make the page-turn transitioner and the loading overlay when the run has
    /// none yet; every change to the match goes behind them.
    bool transitions = true;
};

struct MenuSceneParts
{
    MainMenuManager* menu = nullptr;
    MainMenuNetwork* network = nullptr;
    UIController* ui = nullptr;
};

MenuSceneParts BuildMenuScene(engine::Scene& scene, const MenuSceneOptions& options = {});

/// The persistent profile services (data catalogues, profile, optionally the save
/// store), made when missing.
void EnsureProfileServices(engine::Scene& scene, bool useSaveStore);

} // namespace lexiclaw
