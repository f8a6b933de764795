// The story as a new player plays it: from the menu's level list, through every
// comic and every end screen, pressing only what is on screen, back to the menu.
#include "tests/game/menu/MenuFixture.h"

#include "engine/audio/SoundManager.h"
#include "engine/gfx/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/match/GameManager.h"
#include "game/match/GameUIManager.h"
#include "game/match/MatchScene.h"
#include "game/match/ui/MatchScreenLayout.h"
#include "game/menu/GameScenes.h"
#include "game/menu/LevelItemUI.h"
#include "game/menu/TransitionerPageTurn.h"
#include "game/story/ComicFrame.h"
#include "game/story/PageTurn.h"
#include "game/story/StoryHooks.h"
#include "game/story/TurnPage.h"
#include "game/story/storycanvasui.h"
#include "game/ui/DialogPanel.h"
#include "game/word/GameController.h"
#include "game/word/LevelData.h"
#include "game/word/LevelDataController.h"

using namespace lexiclaw;
using namespace lexiclaw::story;

namespace
{

bool Within(const engine::GameObject* go, const engine::GameObject* root)
{
    for (const engine::Transform* t = go ? &go->transform() : nullptr; t; t = t->parent())
        if (&t->gameObject() == root) return true;
    return false;
}

/// A run of the game as the app starts it: the menu is scene 0, the match scene
/// (with the window's match screen and the comics) scene 1.
struct GameRun
{
    testing_support::HeadlessWorld world{7};

    GameRun()
    {
        ResetStoryHooks();
        QV::QVAnalyticsConsent::InitStepOne();
        InputSanitizer::ResetShared();
        engine::SoundManager::Install(world.engine(), false);
        testing_support::InstallDeviceNetwork(world, nullptr, "A");
        engine::Engine* e = &world.engine();
        RegisterGameScenes(
            world.engine().scenes(),
            [](engine::Scene& s)
            {
                MenuSceneOptions options;
                options.splash = false;
                BuildMenuScene(s, options);
            },
            [e](engine::Scene& s)
            {
                MatchLaunch& launch = MatchLaunch::Of(*e);
                story::UseStoryComics(launch);
                launch.dictionary = SharedShippedDictionary(*e);
                launch.decorate = [](engine::Scene& scene) { BuildMatchScreen(scene); };
                BuildMatchScene(s);
            });
        world.engine().scenes().LoadScene(0);
        world.Step(2);
    }
    ~GameRun()
    {
        ResetStoryHooks();
        QV::QVAnalyticsConsent::InitStepOne();
    }

    std::string Scene() { return world.scene().name(); }
    bool PageSettled()
    {
        auto* t = engine::Singleton<TransitionerPageTurn>::Instance();
        return !t || t->CanTransition();
    }
    /// Presses `go` with the pointer, as the player would; false (and no press)
    /// when `go` is not what the pointer finds there.
    bool Click(engine::GameObject& go)
    {
        world.Step();
        if (!go.activeInHierarchy()) return false;
        const engine::Vec2 at = engine::ui::RectOf(go).WorldRect().Center();
        engine::ui::EventSystem* es = engine::ui::EventSystem::Current();
        engine::GameObject* hit = es ? es->RaycastUi(at) : nullptr;
        if (!Within(hit, &go))
        {
            std::string path;
            for (engine::Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
                path = t->gameObject().name() + "/" + path;
            ADD_FAILURE() << "pressing " << go.name() << " reaches " << (hit ? path : std::string("nothing"));
            return false;
        }
        engine::Input& in = engine::Input::Of(world.engine());
        in.PointerMove(at);
        in.PointerDown(at);
        world.Step();
        in.PointerUp(at);
        world.Step();
        return true;
    }
    engine::GameObject* Comic()
    {
        storycanvasui* ui = storycanvasui::Instance();
        return ui ? ui->storyPanels.Get() : nullptr;
    }
    /// Reads the comic on show to its end: opens a cover, presses the page's own
    /// buttons (mini-scenes, the ending's strip) until its turn button shows, then
    /// turns. Stops when the comic is gone or the game leaves for another scene.
    void ReadComic()
    {
        const std::string scene = Scene();
        for (int guard = 0; guard < 600 && Comic() && Scene() == scene && PageSettled(); ++guard)
        {
            engine::GameObject* comic = Comic();
            if (engine::Transform* cover = comic->transform().Find("Cover");
                cover && cover->gameObject().activeSelf())
            {
                ASSERT_TRUE(Click(cover->Find("OpenButton")->gameObject()));
                continue;
            }
            engine::Transform* pages = comic->transform().Find("Pages");
            ASSERT_NE(pages, nullptr);
            // A page that turns itself (or was just turned) is let fold away first.
            engine::Ref<PageTurnAnimation> turning(pages->gameObject().GetComponent<PageTurnAnimation>());
            if (turning && turning->isTurning())
            {
                world.StepUntil([turning] { return !turning || !turning->isTurning(); }, 300);
                continue;
            }
            engine::GameObject& page = pages->GetChild(0)->gameObject();
            engine::Transform* turn = page.transform().Find("TurnButton");
            ASSERT_NE(turn, nullptr);
            if (turn->gameObject().activeInHierarchy())
            {
                ASSERT_TRUE(Click(turn->gameObject())) << page.name() << ": its turn button takes no press";
                continue;
            }
            std::vector<engine::ui::Button*> offered;
            for (auto* b : page.GetComponentsInChildren<engine::ui::Button>(false))
                if (&b->gameObject() != &turn->gameObject() && b->interactable) offered.push_back(b);
            if (offered.empty() || !Click(offered[size_t(guard) % offered.size()]->gameObject()))
                world.StepSeconds(0.5f); // a page that turns or opens up on its own time
        }
    }
};

} // namespace

TEST(StoryRoad, EveryLevelFromTheMenuThroughItsComicAndEndScreenThenTheEndingLeadsHome)
{
    GameRun run;
    ASSERT_EQ(run.Scene(), "MenuScene");
    ASSERT_TRUE(run.world.StepUntil([&] { return run.PageSettled(); }, 600));
    MainMenuManager* menu = MainMenuManager::Instance();
    ASSERT_NE(menu, nullptr);
    // A new player answers the consent question first.
    ASSERT_TRUE(menu->components.consentPanel && menu->components.consentPanel->activeSelf());
    ASSERT_TRUE(run.Click(menu->components.consentPanel->transform().Find("Card")->Find("No")->gameObject()));
    UIController* ui = UIController::Instance();
    ASSERT_NE(ui, nullptr);
    ui->OnCategorySelected(LevelDataController::Instance()->packInfos.front(), 0);
    std::vector<LevelItemUI*> items = ui->LevelItems();
    ASSERT_FALSE(items.empty());
    ASSERT_TRUE(run.Click(items.front()->gameObject()));

    constexpr int kLevels = 13;
    for (int level = 1; level <= kLevels; ++level)
    {
        SCOPED_TRACE("story level " + std::to_string(level));
        ASSERT_TRUE(run.world.StepUntil(
            [&]
            {
                GameController* gc = GameController::Instance();
                auto current = gc ? gc->CurrentLevel() : nullptr;
                return run.Scene() == "GameScene2" && run.Comic() && run.PageSettled() && current &&
                       current->levelData && current->levelData->GameLevelNumber == level;
            },
            2400));
        GameManager* gm = GameManager::Instance();
        ASSERT_NE(gm, nullptr);
        EXPECT_FALSE(gm->isGameActive) << "the match waits for the reader";
        run.ReadComic();
        ASSERT_TRUE(run.world.StepUntil([gm] { return gm->isGameActive; }, 6000));

        GameUIManager* screen = GameUIManager::Instance();
        ASSERT_NE(screen, nullptr);
        screen->endDelay = 0.1f;
        gm->EndGame(Winner::FirstPlayer);
        engine::GameObject* next = screen->components.nextLevelButton.Get();
        engine::GameObject* fin = screen->components.storyFinButton.Get();
        ASSERT_TRUE(next && fin);
        ASSERT_TRUE(
            run.world.StepUntil([&] { return next->activeInHierarchy() || fin->activeInHierarchy(); }, 900));
        run.world.StepSeconds(1.f);
        // Only the story's very last level ends in the ending.
        EXPECT_EQ(fin->activeInHierarchy(), level == kLevels);
        EXPECT_EQ(next->activeInHierarchy(), level < kLevels);
        ASSERT_TRUE(run.Click(level < kLevels ? *next : *fin));
    }

    ASSERT_TRUE(run.Comic());
    EXPECT_EQ(run.Comic()->GetComponent<Comic>()->resourceName, "Chapter_Ending");
    run.ReadComic();
    ASSERT_TRUE(run.world.StepUntil([&] { return run.Scene() == "MenuScene" && run.PageSettled(); }, 1200));
    EXPECT_EQ(LevelDataController::Instance()->LastCompletedLevelNumber(), kLevels);
}

TEST(StoryRoad, TheComicsQuitAsksFirstAndThenLeadsToTheMenu)
{
    GameRun run;
    ASSERT_TRUE(run.world.StepUntil([&] { return run.PageSettled(); }, 600));
    engine::GameObject* consent = MainMenuManager::Instance()->components.consentPanel.Get();
    ASSERT_TRUE(run.Click(consent->transform().Find("Card")->Find("No")->gameObject()));
    UIController* ui = UIController::Instance();
    ui->OnCategorySelected(LevelDataController::Instance()->packInfos.front(), 0);
    ASSERT_TRUE(run.Click(ui->LevelItems().front()->gameObject()));
    ASSERT_TRUE(run.world.StepUntil(
        [&] { return run.Scene() == "GameScene2" && run.Comic() && run.PageSettled(); }, 2400))
        << run.Scene() << " comic " << (run.Comic() != nullptr) << " settled " << run.PageSettled();
    // The pages after the one on show wait beside it, out of sight: a wider window
    // shows no second page next to the comic, and no press reaches it.
    engine::Transform* pages = run.Comic()->transform().Find("Pages");
    ASSERT_TRUE(pages && pages->childCount() > 1);
    EXPECT_NE(pages->gameObject().GetComponent<engine::ui::RectMask>(), nullptr);
    engine::GameObject& second = pages->GetChild(1)->gameObject();
    const engine::Vec2 beside = engine::ui::RectOf(second).WorldRect().Center();
    EXPECT_FALSE(Within(engine::ui::EventSystem::Current()->RaycastUi(beside), &second));

    storycanvasui* canvas = storycanvasui::Instance();
    ASSERT_TRUE(run.Click(*canvas->storyPanelQuitButton));
    DialogPanel* dialog = DialogPanel::Instance();
    ASSERT_TRUE(dialog && dialog->isShown()) << "leaving the level is asked first";
    EXPECT_EQ(dialog->titleText->text(), "Quit?");
    // No: the comic stays.
    ASSERT_TRUE(run.Click(dialog->closeButton->gameObject()));
    run.world.StepSeconds(1.f);
    EXPECT_EQ(run.Scene(), "GameScene2");
    EXPECT_TRUE(run.Comic());
    // Yes: back to the menu.
    ASSERT_TRUE(run.Click(*canvas->storyPanelQuitButton));
    ASSERT_TRUE(dialog->isShown());
    ASSERT_TRUE(run.Click(dialog->primaryButton->gameObject()));
    EXPECT_TRUE(run.world.StepUntil([&] { return run.Scene() == "MenuScene"; }, 1200));
}
