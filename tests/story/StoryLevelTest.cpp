// A story level in the real match scene: its comic first, then its match.
#include "StoryFixture.h"

#include "engine/audio/SoundManager.h"
#include "engine/ui/Selectable.h"
#include "game/match/GameManager.h"
#include "game/match/MatchScene.h"
#include "game/story/TurnPage.h"

using namespace lexiclaw;
using namespace lexiclaw::story;

TEST(StoryLevel, ComicPlaysFirstAndItsLastPageStartsTheMatch)
{
    ResetStoryHooks();
    testing_support::HeadlessWorld world(7);
    engine::SoundManager::Install(world.engine(), false);
    MatchLaunch::Of(world.engine()).storyComics = true;
    StartOfflineMatch(world.engine(), OfflineMode::Story, 2);
    ASSERT_TRUE(world.StepUntil([] {
        storycanvasui* ui = storycanvasui::Instance();
        return ui && ui->storyPanels;
    }, 1200));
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
