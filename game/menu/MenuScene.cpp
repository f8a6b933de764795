/*
 * Builds the whole menu in one pass and returns its three controllers. The profile services come
 * first, then the controllers, which are linked to each other, then the screens and the overlay
 * panels, whose builders receive those controllers through a shared context. The order matters,
 * since later steps use what earlier ones made. Services that outlive a menu are looked up before
 * they are made, so building the menu again reuses them.
 */
#include "game/menu/MenuScene.h"

#include "engine/core/Engine.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/ui/ScreenManager.h"
#include "engine/ui/UiFactory.h"
#include "game/analytics/BackendInterface.h"
#include "game/analytics/QVAnalytics.h"
#include "game/menu/LoadingScreen.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/MainMenuNetwork.h"
#include "game/menu/MenuScreens.h"
#include "game/menu/QVRemoteConfig.h"
#include "game/menu/TransitionerPageTurn.h"
#include "game/menu/UIController.h"
#include "game/profile/AccessibilitySection.h"
#include "game/profile/DataManager.h"
#include "game/profile/PlayerLocalData.h"
#include "game/profile/ProfileLevelProgress.h"
#include "game/profile/SaveStore.h"
#include "game/profile/SoundSettingsSection.h"
#include "game/ui/DialogPanel.h"
#include "game/word/LevelDataController.h"

namespace lexiclaw
{

using namespace engine;
using namespace engine::ui;

// Each service is tested on its own, so calling this again adds only what is missing. With
// useSaveStore false, the save store, the two settings sections and the backend interface are
// skipped, while the catalogue, profile and analytics services are still made. A save store that
// already exists is left in place.
void EnsureProfileServices(Scene& scene, bool useSaveStore)
{
    if (useSaveStore && !SaveStore::Instance()) scene.CreateObject("SaveStore")->AddComponent<SaveStore>();
    if (!DataManager::Instance()) scene.CreateObject("DataManager")->AddComponent<DataManager>();
    if (!PlayerLocalData::Instance()) scene.CreateObject("PlayerLocalData")->AddComponent<PlayerLocalData>();
    // Keeps the music and effect settings in the save file; without it the settings
    // sliders would be forgotten at the next start.
    if (useSaveStore && !SoundSettingsSection::Instance())
        scene.CreateObject("SoundSettingsSection")->AddComponent<SoundSettingsSection>();
    if (useSaveStore && !AccessibilitySection::Instance())
        scene.CreateObject("AccessibilitySection")->AddComponent<AccessibilitySection>();
    // Runs on every call, without the existence check the other services have, and is skipped when
    // no engine is current.
    if (Engine* e = Engine::Current()) ProfileLevelProgress::Install(*e);
    if (!QV::AnalyticsWatchdog::Instance())
        scene.CreateObject("AnalyticsWatchdog")->AddComponent<QV::AnalyticsWatchdog>();
    // Before the menu's consent check, which may start the sign-in.
    if (useSaveStore && !BackendInterface::Instance())
        scene.CreateObject("BackendInterface")->AddComponent<BackendInterface>();
}

MenuSceneParts BuildMenuScene(Scene& scene, const MenuSceneOptions& options)
{
    EnsureProfileServices(scene, options.useSaveStore);
    Engine* engine = Engine::Current();
    // Either source is enough: the option, or a stored preference of exactly 1. Without an engine
    // there are no preferences to read, so the option alone decides.
    const bool developer = options.developer || (engine && engine->prefs().GetInt("DeveloperMode", 0) == 1);

    // Before the catalogue, which looks for the remote values when it is made.
    if (Engine* e = Engine::Current()) WebRemoteSettings::Of(*e);
    scene.CreateObject("LevelDataController")->AddComponent<LevelDataController>();

    // The controllers share one object, as the lobby expects to find the menu there.
    GameObject* controllers = scene.CreateObject("MainMenu");
    MainMenuNetwork* network = controllers->AddComponent<MainMenuNetwork>();
    MainMenuManager* menu = controllers->AddComponent<MainMenuManager>();
    // The links are set after both components have been added, so neither can count on its partner
    // while it is being added. They must be in place before the screen builders run.
    network->components.menuManager = menu;
    menu->mainMenuNetwork = network;
    menu->developerMode = developer;
    UIController* ui = controllers->AddComponent<UIController>();
    controllers->AddComponent<QVRemoteConfig>();
    ui->mainMenuManager = menu;

    // ---- canvas, background, screens ------------------------------------------------
    GameObject* canvas = CreateCanvas(scene, "MenuCanvas");
    Transform& root = canvas->transform();
    Image* bg = CreateImage(root, "Background", "", {kCanvasWidth, kCanvasHeight}, Color::FromHex("#4A2E23"));
    RectOf(bg->gameObject()).Stretch();
    // The image covers the full canvas, so it is kept out of pointer hit tests.
    bg->raycastTarget = false;
    ui->backgroundImage = bg;

    GameObject* screensGo = CreateElement(root, "Screens");
    RectOf(*screensGo).Stretch();
    auto* screens = screensGo->AddComponent<ScreenManager>();
    // No screen exists yet, so this is only an id; it has to match one that a builder below
    // registers, such as "home".
    screens->firstScreen = options.firstScreen;
    screens->backOnEscape = true;
    Transform& sroot = screensGo->transform();

    // Holds a reference and plain pointers and lives only until this function returns. A builder
    // that needs a controller later must copy its own handle.
    const MenuScreenContext ctx{sroot, menu, network, ui, developer};
    BuildHomeScreen(ctx);
    BuildSinglePlayerScreen(ctx);
    BuildStoryScreen(ctx);
    BuildMultiplayerScreen(ctx);
    BuildWaitingScreens(ctx);
    BuildFriendGameScreens(ctx);
    BuildAvatarSelectScreen(ctx);
    BuildSettingsScreen(ctx);
    BuildSupportScreen(ctx);
    BuildRecordScreen(ctx);

    // ---- overlays: consent, message of the day, delete, dialog, splash ---------------
    GameObject* top = CreateCanvas(scene, "MenuOverlay", 10);
    Transform& troot = top->transform();
    BuildConsentPanel(ctx, troot);
    BuildMotdPanel(ctx, troot);
    BuildDeletePanel(ctx, troot);
    CreateDialogPanel(*top);
    // Made once per run and kept across scenes; a menu loaded again finds them.
    if (options.transitions)
    {
        // Checked separately, so a run that already has one of the two still gets the other.
        if (!Singleton<LoadingScreen>::Instance()) CreateLoadingScreen(scene);
        if (!Singleton<TransitionerPageTurn>::Instance()) CreateTransitioner(scene);
    }
    if (options.splash) BuildMenuSplash(ctx, troot);

    // The pointers are borrowed: the components belong to the "MainMenu" object and are valid only
    // as long as it is.
    return {menu, network, ui};
}

} // namespace lexiclaw
