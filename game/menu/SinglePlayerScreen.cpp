// The single player choice: the story card and the arcade card with its scores.
#include "game/menu/MenuScreens.h"

#include "game/menu/MainMenuManager.h"
#include "game/menu/MainMenuNetwork.h"
#include "game/menu/MenuScreenKit.h"
#include "game/menu/UIController.h"
#include "game/word/LevelData.h"
#include "game/word/LevelDataController.h"

namespace lexiclaw
{

using namespace engine;
using namespace engine::ui;
using namespace menukit;

void BuildSinglePlayerScreen(const MenuScreenContext& ctx)
{
    Transform& sroot = ctx.screens;
    UIController* ui = ctx.ui;
    const Ref<MainMenuManager> m(ctx.menu);
    const Ref<UIController> u(ctx.ui);
    Transform& s = NewScreen(sroot, "single");
    Title(s, "Single Player");
    GameObject* story = Card(s, "StoryCard", {900.f, 520.f}, {0.f, 330.f});
    Label(story->transform(), "StoryTitle", "<b>Story</b>", 70.f, S().ink, {0.f, 170.f});
    Label(story->transform(), "StoryText", "Thirteen levels in two lands: Whisker Woods and Mirror Marsh.",
          42.f, S().ink, {0.f, 50.f}, {780.f, 130.f});
    At(CreateImage(story->transform(), "StoryCat", "battle/cat-knight-0", {170.f, 170.f}), {-320.f, -140.f});
    Btn(story->transform(), "PlayStory", "Play Story", ButtonKind::Primary, {60.f, -140.f},
        [u]
        {
            if (!u) return;
            LevelDataController* c = LevelDataController::Instance();
            // Open the chapter of the level to play next.
            if (c)
                if (auto next = c->FindStoryLevel(c->LastCompletedLevelNumber() + 1))
                {
                    for (int i = 0; i < int(next->pack->categoryInfos.size()); ++i)
                        if (next->pack->categoryInfos[size_t(i)] == next->category)
                        {
                            u->OnCategorySelected(next->pack, i);
                            return;
                        }
                }
            u->PressSinglePlayerStartButton();
            if (u->selectedPackInfo) u->OnCategorySelected(u->selectedPackInfo, 0);
        },
        {560.f, 160.f});

    GameObject* arcade = Card(s, "ArcadeCard", {900.f, 560.f}, {0.f, -300.f});
    Label(arcade->transform(), "ArcadeTitle", "<b>Arcade</b>", 70.f, S().ink, {0.f, 190.f});
    Label(arcade->transform(), "ArcadeText", "One long match. It only gets harder.", 42.f, S().ink,
          {0.f, 100.f});
    ui->arcadeHighScore =
        Label(arcade->transform(), "HighScore", "0", 72.f, S().ink, {-220.f, -50.f}, {300.f, 90.f});
    // The label goes with its score, which stands alone in the middle until there is a
    // last score beside it.
    Label(ui->arcadeHighScore->gameObject().transform(), "HighLabel", "Best", 40.f, S().ink, {0.f, 70.f},
          {300.f, 60.f});
    ui->arcadePrevScore =
        Label(arcade->transform(), "PrevScore", "...", 72.f, S().ink, {220.f, -50.f}, {300.f, 90.f});
    // Goes with its score: before the first run there is no last one to show.
    Label(ui->arcadePrevScore->gameObject().transform(), "LastLabel", "Last", 40.f, S().ink, {0.f, 70.f},
          {300.f, 60.f});
    Btn(arcade->transform(), "PlayArcade", "Play Arcade", ButtonKind::Primary, {0.f, -180.f},
        [m]
        {
            if (m) m->OnClick_StartOfflineBotGame();
        },
        {560.f, 160.f});
    Btn(s, "Back", "Back", ButtonKind::Secondary, {0.f, -780.f}, BackScreen, {400.f, 140.f});
}

} // namespace lexiclaw
