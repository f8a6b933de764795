// The page-turn animation between comic pages, driven by presses as a reader would.
#include "StoryFixture.h"

#include "engine/core/Time.h"
#include "engine/gfx/Input.h"
#include "engine/ui/RectTransform.h"
#include "game/story/ComicBuilder.h"
#include "game/story/PageTurn.h"
#include "game/story/TurnPage.h"

using namespace lexiclaw::story;
using namespace story_test;
using engine::ui::RectOf;

namespace
{

/// Three plain pages; the second turns itself after `autoTurn` seconds when set.
nlohmann::json ThreePages(float autoTurn = -1.f)
{
    nlohmann::json second = {{"captions", {{{"text", "two"}}}}};
    if (autoTurn > 0) second["autoTurn"] = autoTurn;
    return {{"skipButton", false},
            {"pages", {{{"captions", {{{"text", "one"}}}}}, second, {{"captions", {{{"text", "three"}}}}}}}};
}

} // namespace

class StoryPageTurnTest : public StoryTest
{
  protected:
    engine::GameObject* comic = nullptr;
    engine::Transform* pages = nullptr;
    PageTurnAnimation* turn = nullptr;

    void Build(const nlohmann::json& doc)
    {
        comic = BuildComic(canvas->transform(), doc, "Test");
        ASSERT_NE(comic, nullptr);
        pages = comic->transform().Find("Pages");
        ASSERT_NE(pages, nullptr);
        turn = pages->gameObject().GetComponent<PageTurnAnimation>();
        ASSERT_NE(turn, nullptr);
        world.Step();
    }
    std::string Shown() const { return pages->GetChild(0)->gameObject().name(); }
    /// A press and release at the page's turn button, one frame each.
    void ClickTurnButton()
    {
        // The button sits at the page's bottom right (page units from the top-left corner).
        const engine::Vec2 at{870.f - kPageWidth * 0.5f, kPageHeight * 0.5f - 1815.f};
        engine::Input& in = engine::Input::Of(world.engine());
        in.PointerMove(at);
        in.PointerDown(at);
        world.Step();
        in.PointerUp(at);
        world.Step();
    }
};

TEST_F(StoryPageTurnTest, ThePageThatWasOnShowFoldsAwayOverTheNextOne)
{
    Build(ThreePages());
    ClickTurnButton();
    // The turn's logic is done at once; the old page is on the leaf, folding away.
    EXPECT_EQ(Shown(), "Page 2");
    ASSERT_TRUE(turn->isTurning());
    EXPECT_EQ(turn->turningPage()->name(), "Page 1");
    EXPECT_EQ(rec.sounds, std::vector<std::string>{TurnPage::kTurnCue});
    const float foldAtStart = RectOf(*turn->leaf).sizeDelta.x;
    world.StepSeconds(turn->turnTime * 0.5f);
    ASSERT_TRUE(turn->isTurning());
    EXPECT_GT(turn->progress(), 0.3f);
    EXPECT_LT(RectOf(*turn->leaf).sizeDelta.x, foldAtStart * 0.8f);
    EXPECT_TRUE(turn->flap->gameObject().activeInHierarchy());

    world.StepSeconds(turn->turnTime);
    EXPECT_FALSE(turn->isTurning());
    EXPECT_FALSE(turn->overlay->activeSelf());
    // Every page is back in the stack, the new one on show.
    EXPECT_EQ(pages->childCount(), 3);
    EXPECT_EQ(Shown(), "Page 2");
    EXPECT_EQ(rec.matchStarts, 0);
}

TEST_F(StoryPageTurnTest, APressDuringATurnOnlyFinishesIt)
{
    Build(ThreePages());
    ClickTurnButton();
    ASSERT_TRUE(turn->isTurning());
    // A quick second tap where the next page's button is: the turn completes, and
    // the new page stays on show.
    ClickTurnButton();
    EXPECT_FALSE(turn->isTurning());
    EXPECT_EQ(Shown(), "Page 2");
    EXPECT_EQ(rec.sounds.size(), 1u);
    // The next tap turns on as usual.
    ClickTurnButton();
    EXPECT_EQ(Shown(), "Page 3");
    EXPECT_TRUE(turn->isTurning());
    EXPECT_EQ(rec.sounds.size(), 2u);
}

TEST_F(StoryPageTurnTest, AutomaticTurnsStillComeAndTheLastPageStillStartsTheMatch)
{
    // Page 2 turns itself sooner than a turn takes: the running turn gives way.
    Build(ThreePages(0.2f));
    pages->GetChild(0)->gameObject().GetComponentInChildren<TurnPage>()->TurnToPage();
    ASSERT_TRUE(turn->isTurning());
    world.StepSeconds(0.3f);
    EXPECT_EQ(Shown(), "Page 3");
    ASSERT_TRUE(turn->isTurning());
    EXPECT_EQ(turn->turningPage()->name(), "Page 2");
    EXPECT_EQ(pages->childCount(), 2); // page 1 went back, page 2 is on the leaf
    world.StepSeconds(1.f);
    EXPECT_EQ(pages->childCount(), 3);

    // The last page's button ends the comic even in the middle of a turn.
    pages->GetChild(0)->gameObject().GetComponentInChildren<TurnPage>()->TurnToPage();
    EXPECT_EQ(rec.matchStarts, 1);
    EXPECT_EQ(rec.lastReadWrites, std::vector<int>{1});
}

TEST_F(StoryPageTurnTest, APausedGameHoldsThePageMidTurn)
{
    Build(ThreePages());
    ClickTurnButton();
    const float before = turn->progress();
    engine::Time::SetTimeScale(0.f);
    world.StepSeconds(1.f);
    EXPECT_TRUE(turn->isTurning());
    EXPECT_FLOAT_EQ(turn->progress(), before);
    engine::Time::SetTimeScale(1.f);
    world.StepSeconds(1.f);
    EXPECT_FALSE(turn->isTurning());
}
