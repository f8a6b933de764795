/*
 * Shows a comic over the match screen and keeps the pause controls within reach while it is up.
 * ShowComic loads the comic under the canvas and keeps it in storyPanels, which the per-frame code
 * reads to decide about the Escape key, the pause panel and the item grid. RemoveComic clears that
 * reference, and the following LateUpdate hands the panel and grid back. InstallStoryCanvas builds
 * the canvas and links it to the match, and UseStoryComics makes a match launch call it.
 */
#include "game/story/storycanvasui.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/gfx/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiFactory.h"
#include "game/match/GameManager.h"
#include "game/match/GameUIManager.h"
#include "game/match/MatchScene.h"
#include "game/story/ComicBuilder.h"
#include "game/story/StoryHooks.h"

namespace lexiclaw::story
{

using engine::ui::RectOf;

// Switches just the two buttons; the comic itself is added and removed by ShowComic and
// RemoveComic.
void storycanvasui::EnterStoryMode(bool state)
{
    if (storyPanelPauseButton) storyPanelPauseButton->SetActive(state);
    if (storyPanelQuitButton) storyPanelQuitButton->SetActive(state);
}

bool storycanvasui::ShowComic(const std::string& resource)
{
    storycanvasui* canvas = Instance();
    if (!canvas)
    {
        engine::Log::Error("[storycanvasui.ShowComic] no story canvas for {}", resource);
        return false;
    }
    // The earlier comic is removed before loading, so at most one is held. If loading then fails,
    // the canvas is left empty with its buttons hidden.
    RemoveComic();
    engine::GameObject* comic = LoadComic(canvas->transform(), resource);
    if (!comic) return false;
    // Under the canvas's own pause and quit buttons.
    comic->transform().SetAsFirstSibling();
    canvas->storyPanels = engine::Ref<engine::GameObject>(comic);
    canvas->EnterStoryMode(true);
    return true;
}

void storycanvasui::PauseToggle()
{
    if (GameManager* g = GameManager::Instance()) g->Pause();
    // Runs at once instead of waiting for LateUpdate, so a panel that Pause has just opened or
    // closed gets its right parent in the same call.
    HostPausePanel();
}

void storycanvasui::Update()
{
    if (!storyPanels) return;
    engine::Engine* e = engine::Engine::Current();
    GameManager* gm = GameManager::Instance();
    // During play the match handles its own pause key.
    if (!e || !gm || gm->isGameActive) return;
    engine::Input& input = engine::Input::Of(*e);
    if (!input.escapePressedUnconsumed()) return;
    // Marks the press as used before acting on it, so that other code asking for an unconsumed
    // Escape does not answer the same press and toggle the pause again.
    input.ConsumeEscape();
    PauseToggle();
}

void storycanvasui::LateUpdate()
{
    // Checked every frame, because the panel can also be opened or closed by code that does not go
    // through PauseToggle.
    HostPausePanel();
    // The item grid is drawn apart from the canvases, over every one of them; it
    // steps aside while a comic is up and comes back with the match.
    GameManager* gm = GameManager::Instance();
    auto* ui = gm ? dynamic_cast<GameUIManager*>(gm->components.uIManager.Get()) : nullptr;
    engine::GameObject* grid = ui ? ui->components.itemGrid.Get() : nullptr;
    if (!grid || grid->isDestroyPending()) return;
    if (storyPanels && grid->activeSelf())
    {
        grid->SetActive(false);
        // Remembers that this canvas hid the grid. A grid that was already inactive when the comic
        // came up is not switched on when it goes.
        m_hidItemGrid = true;
    }
    else if (!storyPanels && m_hidItemGrid)
    {
        m_hidItemGrid = false;
        const std::string& screen = ui->currentScreen;
        // Another screen may be open by now, so the grid returns only on the "game" screen or when
        // no screen is named. The flag is cleared either way, so this decision is made once per
        // comic.
        grid->SetActive(screen.empty() || screen == "game");
    }
}

void storycanvasui::HostPausePanel()
{
    GameManager* gm = GameManager::Instance();
    auto* ui = gm ? dynamic_cast<GameUIManager*>(gm->components.uIManager.Get()) : nullptr;
    // Without a UI manager the panel already hosted here is used, so it can still be returned to
    // its home.
    engine::GameObject* panel = ui ? ui->components.pauseScreen.Get() : hostedPausePanel.Get();
    if (!panel || panel->isDestroyPending()) return;
    const bool wanted = storyPanels && panel->activeSelf();
    // The parent tests make repeated calls harmless: the home is noted only on the way in, so this
    // canvas is never recorded as the panel's own home.
    if (wanted && panel->transform().parent() != &transform())
    {
        engine::Transform* home = panel->transform().parent();
        m_pausePanelHome =
            home ? engine::Ref<engine::GameObject>(&home->gameObject()) : engine::Ref<engine::GameObject>();
        panel->transform().SetParent(&transform(), false);
        // Last among the children means above the comic, which ShowComic puts first, and above the
        // canvas's own buttons.
        panel->transform().SetAsLastSibling();
        hostedPausePanel = panel;
    }
    else if (!wanted && panel->transform().parent() == &transform())
    {
        if (engine::GameObject* home = m_pausePanelHome.Get(); home && !home->isDestroyPending())
            panel->transform().SetParent(&home->transform(), false);
        hostedPausePanel = {};
        m_pausePanelHome = {};
    }
}

void storycanvasui::RemoveComic()
{
    storycanvasui* canvas = Instance();
    if (!canvas) return;
    if (canvas->storyPanels) engine::Destroy(canvas->storyPanels.Get());
    // Cleared straight away, so the per-frame code sees no comic even if the object is still
    // waiting to be destroyed.
    canvas->storyPanels = {};
    canvas->EnterStoryMode(false);
}

namespace
{
/// Drawn over the match screen (10), under its dialogs (40).
constexpr int kStoryCanvasOrder = 35;
} // namespace

storycanvasui* InstallStoryCanvas(engine::Scene& scene, GameManager& gm)
{
    engine::GameObject* canvas = engine::ui::CreateCanvas(scene, "StoryCanvas", kStoryCanvasOrder);
    auto* ui = canvas->AddComponent<storycanvasui>();
    auto* pause = engine::ui::CreateButton(canvas->transform(), "StoryPauseButton", "II",
                                           engine::ui::ButtonKind::Secondary, {120, 100});
    RectOf(pause->gameObject()).SetFixed({0.f, 1.f}, {120, 100}, {100, -90});
    pause->onClick.Add(
        []
        {
            if (storycanvasui* s = storycanvasui::Instance()) s->PauseToggle();
        });
    auto* quit = engine::ui::CreateButton(canvas->transform(), "StoryQuitButton", "Quit",
                                          engine::ui::ButtonKind::Danger, {180, 100});
    RectOf(quit->gameObject()).SetFixed({0.f, 1.f}, {180, 100}, {260, -90});
    // Leaving loses the level in progress, so the player is asked first, as from
    // the pause panel; a match screen without the question leaves at once.
    const engine::Ref<GameManager> gmRef(&gm);
    quit->onClick.Add(
        [gmRef]
        {
            auto* ui = gmRef ? dynamic_cast<GameUIManager*>(gmRef->components.uIManager.Get()) : nullptr;
            if (ui)
                ui->OnClickLeaveStory();
            else if (Hooks().returnToMain)
                Hooks().returnToMain();
        });
    ui->storyPanelPauseButton = &pause->gameObject();
    ui->storyPanelQuitButton = &quit->gameObject();
    // Hides both buttons until a comic is shown. The two references above must be set first, or
    // this call would have nothing to hide.
    ui->EnterStoryMode(false);
    // A showStory handler that is already set is kept, so a caller that wants its own must set it
    // before this runs.
    if (!gm.hooks.showStory)
        gm.hooks.showStory = [](const std::string& resource) { return storycanvasui::ShowComic(resource); };
    return ui;
}

void UseStoryComics(MatchLaunch& launch, bool on)
{
    // The flag and the callback change together; switching off also clears the callback, so a
    // launch that is used again does not keep an old one.
    launch.storyComics = on;
    if (on)
        launch.storyCanvas = [](engine::Scene& scene, GameManager& gm) { InstallStoryCanvas(scene, gm); };
    else
        launch.storyCanvas = nullptr;
}

} // namespace lexiclaw::story
