// A story level in the real match scene: its comic first, then its match.
#include "StoryFixture.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Time.h"
#include "engine/gfx/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/match/GameManager.h"
#include "game/match/GameUIManager.h"
#include "game/match/MatchScene.h"
#include "game/match/ui/MatchScreenLayout.h"
#include "game/profile/PlayerLocalData.h"
#include "game/story/StoryEvents.h"
#include "game/story/TurnPage.h"
#include "game/word/GameController.h"
#include "game/word/LevelData.h"
#include "tests/support/UiTestKit.h"

using namespace lexiclaw;
using namespace lexiclaw::story;

TEST(StoryLevel, ComicPlaysFirstAndItsLastPageStartsTheMatch)
{
    ResetStoryHooks();
    testing_support::HeadlessWorld world(7);
    engine::SoundManager::Install(world.engine(), false);
    UseStoryComics(MatchLaunch::Of(world.engine()));
    StartOfflineMatch(world.engine(), OfflineMode::Story, 2);
    ASSERT_TRUE(world.StepUntil(
        []
        {
            storycanvasui* ui = storycanvasui::Instance();
            return ui && ui->storyPanels;
        },
        1200));
    storycanvasui* ui = storycanvasui::Instance();
    EXPECT_EQ(ui->storyPanels->GetComponent<Comic>()->resourceName, "Chapter1_Scouts");
    EXPECT_TRUE(ui->storyPanelQuitButton->activeSelf());
    world.StepSeconds(6.f);
    GameManager* gm = GameManager::Instance();
    ASSERT_NE(gm, nullptr);
    EXPECT_FALSE(gm->isGameActive); // the match waits for the reader

    std::vector<engine::Ref<TurnPage>> turns;
    for (auto* t : ui->storyPanels->GetComponentsInChildren<TurnPage>(true))
        if (!t->isSkipButton) turns.emplace_back(t);
    for (auto& t : turns)
        if (t) t->gameObject().GetComponent<engine::ui::Button>()->Press();
    EXPECT_TRUE(world.StepUntil([gm] { return gm->isGameActive; }, 6000));
    EXPECT_FALSE(ui->storyPanels);
    EXPECT_FALSE(ui->storyPanelQuitButton->activeSelf());

    // The last level's end screen asks for the ending comic on the same canvas.
    gm->LoadEndingStory();
    ASSERT_TRUE(ui->storyPanels);
    EXPECT_EQ(ui->storyPanels->GetComponent<Comic>()->resourceName, "Chapter_Ending");
    EXPECT_EQ(ui->storyPanels->transform().Find("SkipButton"), nullptr);
}

namespace
{

/// A story level in the match scene with the window's match screen, up to its comic.
struct StoryLevelRun
{
    testing_support::HeadlessWorld world{7};
    storycanvasui* ui = nullptr;
    GameManager* gm = nullptr;

    /// `storyProgress` >= 0 first gives the player a profile with that many story
    /// levels won.
    explicit StoryLevelRun(int level, int storyProgress = -1)
    {
        ResetStoryHooks();
        engine::SoundManager::Install(world.engine(), false);
        if (storyProgress >= 0)
            world.Create("PlayerLocalData")
                ->AddComponent<PlayerLocalData>()
                ->Stats()
                .Set(PlayerStats::Category::StoryProgression, storyProgress);
        MatchLaunch& launch = MatchLaunch::Of(world.engine());
        UseStoryComics(launch);
        launch.dictionary = SharedShippedDictionary(world.engine());
        launch.decorate = [](engine::Scene& s) { BuildMatchScreen(s); };
        StartOfflineMatch(world.engine(), OfflineMode::Story, level);
        world.StepUntil(
            []
            {
                storycanvasui* u = storycanvasui::Instance();
                return u && u->storyPanels;
            },
            1200);
        ui = storycanvasui::Instance();
        gm = GameManager::Instance();
    }
    std::string ComicName() const
    {
        const Comic* c = ui && ui->storyPanels ? ui->storyPanels->GetComponent<Comic>() : nullptr;
        return c ? c->resourceName : std::string();
    }
    /// Turns every page as a reader would; a mini-scene's hidden button is shown
    /// first, as finishing the mini-scene would.
    void ReadToTheEnd()
    {
        std::vector<engine::Ref<TurnPage>> turns;
        for (auto* t : ui->storyPanels->GetComponentsInChildren<TurnPage>(true))
            if (!t->isSkipButton) turns.emplace_back(t);
        for (auto& t : turns)
            if (t)
            {
                t->gameObject().SetActive(true);
                t->gameObject().GetComponent<engine::ui::Button>()->Press();
            }
    }
    /// The topmost UI object under the centre of `go`.
    engine::GameObject* HitAt(engine::GameObject& go) const
    {
        const engine::Vec2 at = engine::ui::RectOf(go).WorldRect().Center();
        engine::ui::EventSystem* es = engine::ui::EventSystem::Current();
        return es ? es->RaycastUi(at) : nullptr;
    }
    static bool Within(const engine::GameObject* go, const engine::GameObject* root)
    {
        for (const engine::Transform* t = go ? &go->transform() : nullptr; t; t = t->parent())
            if (&t->gameObject() == root) return true;
        return false;
    }
};

} // namespace

TEST(StoryLevel, PauseOverAComicShowsThePanelAboveItAndHoldsTheComic)
{
    StoryLevelRun run(1);
    ASSERT_TRUE(run.ui && run.ui->storyPanels);
    GameUIManager* screen = GameUIManager::Instance();
    ASSERT_NE(screen, nullptr);
    engine::GameObject* panel = screen->components.pauseScreen.Get();
    engine::GameObject* pauseButton = run.ui->storyPanelPauseButton.Get();
    ASSERT_TRUE(panel && pauseButton);
    engine::Transform* home = panel->transform().parent();
    run.world.Step(); // every screen piece has started
    // The story's pause and quit buttons are drawn over the comic, where a reader can press them.
    EXPECT_TRUE(StoryLevelRun::Within(run.HitAt(*pauseButton), pauseButton));
    EXPECT_TRUE(
        StoryLevelRun::Within(run.HitAt(*run.ui->storyPanelQuitButton), run.ui->storyPanelQuitButton.Get()));

    // The item grid, drawn over every canvas, keeps out of the comic's way until the match.
    engine::GameObject* grid = screen->components.itemGrid.Get();
    ASSERT_NE(grid, nullptr);
    EXPECT_FALSE(grid->activeSelf());

    auto* firstPage =
        run.ui->storyPanels->transform().Find("Pages")->GetChild(0)->gameObject().GetComponent<StoryEvents>();
    ASSERT_NE(firstPage, nullptr);
    const size_t pending = firstPage->storyEventList.size();

    pauseButton->GetComponent<engine::ui::Button>()->Press();
    run.world.Step();
    ASSERT_TRUE(panel->activeInHierarchy());
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.f);
    // The panel is on top: the middle of the screen is the panel's, not the comic's.
    EXPECT_TRUE(StoryLevelRun::Within(run.HitAt(*panel), panel));
    EXPECT_TRUE(StoryLevelRun::Within(run.HitAt(*pauseButton), panel));
    run.world.StepSeconds(3.f);
    EXPECT_EQ(firstPage->storyEventList.size(), pending); // the page's timed events wait

    // Escape resumes and pauses the comic, as it does a match.
    engine::Input& in = engine::Input::Of(run.world.engine());
    in.KeyDown(engine::Key::Escape);
    run.world.Step();
    in.KeyUp(engine::Key::Escape);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(panel->transform().parent(), home);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.f);
    in.KeyDown(engine::Key::Escape);
    run.world.Step();
    in.KeyUp(engine::Key::Escape);
    EXPECT_TRUE(panel->activeInHierarchy());
    EXPECT_TRUE(StoryLevelRun::Within(run.HitAt(*panel), panel));

    // Resume from the panel; the comic then plays on and ends in the match.
    run.gm->Pause();
    run.world.Step();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(panel->transform().parent(), home);
    run.ReadToTheEnd();
    GameManager* gm = run.gm;
    EXPECT_TRUE(run.world.StepUntil([gm] { return gm->isGameActive; }, 6000));
    EXPECT_EQ(panel->transform().parent(), home);
    EXPECT_TRUE(grid->activeSelf());
}

TEST(StoryLevel, AComicReadBeforeIsSkippedFromItsCover)
{
    for (const bool wonBefore : {false, true})
    {
        SCOPED_TRACE(wonBefore ? "a level won before" : "a new level");
        StoryLevelRun run(1, wonBefore ? 1 : 0);
        ASSERT_TRUE(run.ui && run.ui->storyPanels);
        run.world.Step(); // every piece of the comic has started
        engine::Transform* cover = run.ui->storyPanels->transform().Find("Cover");
        engine::Transform* skip = run.ui->storyPanels->transform().Find("SkipButton");
        ASSERT_TRUE(cover && skip);
        ASSERT_TRUE(cover->gameObject().activeInHierarchy());
        EXPECT_EQ(skip->gameObject().activeInHierarchy(), wonBefore);
        if (!wonBefore) continue;

        // The button is on top of the cover, and a click on it goes straight to the match.
        EXPECT_TRUE(StoryLevelRun::Within(run.HitAt(skip->gameObject()), &skip->gameObject()));
        ui_test::Click(run.world, engine::ui::RectOf(skip->gameObject()).WorldRect().Center());
        GameManager* gm = run.gm;
        EXPECT_TRUE(run.world.StepUntil([gm] { return gm->isGameActive; }, 600));
        EXPECT_FALSE(run.ui->storyPanels);
    }
}
