/*
 * Steps a headless world through scene changes and checks what the page turn, the loading overlay,
 * the timed loader and the restart object leave behind. A request makes the page cover the screen,
 * the overlay then follows the load, and the page turns away before the transitioner accepts
 * another request. Tests wait for that last state or for a scene's marker, then read the build
 * counts. The transitioner and the overlay are also reached through a shared Instance(), so tests
 * that use them start from a fresh world.
 */
#include "engine/audio/SoundManager.h"
#include "engine/core/Time.h"
#include "game/menu/DestroyAndReload.h"
#include "game/menu/LoadingScreen.h"
#include "game/menu/PersistentObjectMarker.h"
#include "game/menu/SceneLoader.h"
#include "game/menu/TransitionerPageTurn.h"
#include "tests/support/UiTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace engine;
using namespace engine::ui;
using lexiclaw::LoadingScreen;
using lexiclaw::TransitionerPageTurn;

namespace
{
// Two scenes like the game's; each new scene brings its own transitioner and
// overlay, as the game's scenes do, to check that the first ones stay.
struct Fixture
{
    testing_support::HeadlessWorld world;
    std::map<std::string, int> builds;
    TransitionerPageTurn* transitioner = nullptr;
    LoadingScreen* overlay = nullptr;

    Fixture()
    {
        // The order sets the scene indexes: MenuScene is 0 and GameScene2 is 1. The loader test
        // asks for scene 1 and the restart test for the first scene, so swapping the names breaks
        // both.
        for (const char* name : {"MenuScene", "GameScene2"})
            world.engine().scenes().Register(name,
                                             [this, name](Scene& s)
                                             {
                                                 // The builder holds this, so a Fixture must not be
                                                 // copied or moved once made. The starting scene does
                                                 // not pass through here and is not counted.
                                                 ++builds[name];
                                                 s.CreateObject(std::string(name) + "Marker");
                                                 lexiclaw::CreateTransitioner(s);
                                                 lexiclaw::CreateLoadingScreen(s);
                                             });
        // Made before any load, so this pair must outlive the ones the scenes bring; the tests
        // keep raw pointers to it across scene changes.
        transitioner = lexiclaw::CreateTransitioner(world.scene());
        // The transitioner's own timing, not the game's quicker page.
        transitioner->_transitionTime = 1.f;
        transitioner->_transitionAnimationTime = 1.f;
        overlay = lexiclaw::CreateLoadingScreen(world.scene());
        world.Step();
    }
    SceneManager& scenes() { return world.engine().scenes(); }
    bool Has(const char* marker) { return scenes().Find(marker) != nullptr; }
};
} // namespace

// With false as the second argument, a request made while another is under way is dropped, even
// within the same frame.
TEST(TransitionerPageTurn, TwoRequestsInOneFrameCarryOutOnlyTheFirst)
{
    Fixture f;
    f.transitioner->TransitionToScene("GameScene2", false);
    f.transitioner->TransitionToScene("MenuScene", false);
    EXPECT_FALSE(f.transitioner->CanTransition());
    ASSERT_TRUE(f.world.StepUntil([&] { return f.transitioner->CanTransition(); }, 600));
    EXPECT_EQ(f.builds["GameScene2"], 1);
    // operator[] inserts a zero for a name that was never built, so no lookup is needed first.
    EXPECT_EQ(f.builds["MenuScene"], 0);
    EXPECT_TRUE(f.Has("GameScene2Marker"));
}

TEST(TransitionerPageTurn, PagingOutTakesTheTurnAndTheAnimationTimeBeforeLoading)
{
    Fixture f;
    double start = Time::timeAsDouble();
    f.transitioner->TransitionToScene("GameScene2", false);
    // isLoading marks the moment the load begins, which ends the time measured here.
    ASSERT_TRUE(f.world.StepUntil([&] { return f.overlay->isLoading; }, 600));
    double outTime = Time::timeAsDouble() - start;
    EXPECT_NEAR(outTime, 2.0, 0.06); // 1 s of turn + 1 s for the animation, plus a physics step
    EXPECT_FLOAT_EQ(f.transitioner->transitionPercent, 1.f);
    EXPECT_EQ(f.transitioner->animator->pose(), lexiclaw::PageTurnAnimator::Pose::Covering);
}

TEST(TransitionerPageTurn, FullCycleKeepsOneTransitionerAndOverlayAndCompletesOnce)
{
    Fixture f;
    int completes = 0;
    f.transitioner->OnTransitionComplete.Add([&] { ++completes; });
    std::vector<float> percents;
    f.transitioner->TransitionToScene("GameScene2", false);
    ASSERT_TRUE(f.world.StepUntil(
        [&]
        {
            percents.push_back(f.transitioner->transitionPercent);
            return f.transitioner->CanTransition();
        },
        900));
    EXPECT_EQ(completes, 1);
    // Equal neighbours count as sorted, so a pause at one value passes. The slice needs at least
    // 60 samples, all taken before the page turns back, so much shorter times in Fixture would
    // break it.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.begin() + 60)); // it only climbs while paging out
    // The scene's own transitioner and overlay removed themselves.
    f.world.Step();
    EXPECT_EQ(TransitionerPageTurn::Instance(), f.transitioner);
    EXPECT_EQ(LoadingScreen::Instance(), f.overlay);
    // The overlay is inactive by now and still has to be counted, hence the true argument.
    EXPECT_EQ(f.scenes().FindObjectsOfType<TransitionerPageTurn>(true).size(), 1u);
    EXPECT_EQ(f.scenes().FindObjectsOfType<LoadingScreen>(true).size(), 1u);
    // The overlay went away once the load was done, and the page turned away.
    EXPECT_FALSE(f.overlay->gameObject().activeSelf());
    EXPECT_EQ(f.transitioner->animator->pose(), lexiclaw::PageTurnAnimator::Pose::Away);
    // Every page turn played the page sound.
    int pageSounds = 0;
    for (const SoundPlay& p : SoundManager::Of(f.world.engine()).history())
        if (p.cue == "page-turn")
        {
            ++pageSounds;
            EXPECT_FLOAT_EQ(p.volume, 0.9f);
        }
    // One turn covers the old scene and one uncovers the new one.
    EXPECT_EQ(pageSounds, 2);
}

TEST(TransitionerPageTurn, AWaitingRequestRunsAfterTheCurrentOne)
{
    Fixture f;
    f.transitioner->TransitionToScene("GameScene2", false);
    f.world.Step(10);
    // Passing true keeps this request until the running one ends, where false would drop it.
    f.transitioner->TransitionToScene("MenuScene", true);
    f.transitioner->TransitionToScene(1, false); // dropped
    // Waits for the build first, because CanTransition alone could not tell which of the two
    // requests had ended.
    ASSERT_TRUE(f.world.StepUntil([&] { return f.builds["MenuScene"] == 1; }, 1200));
    ASSERT_TRUE(f.world.StepUntil([&] { return f.transitioner->CanTransition(); }, 900));
    // Scene 1 is GameScene2, so a count of 2 here would mean the dropped request had run after
    // all.
    EXPECT_EQ(f.builds["GameScene2"], 1);
    EXPECT_TRUE(f.Has("MenuSceneMarker"));
}

TEST(TransitionerPageTurn, PageInCanWaitForFinishTransition)
{
    Fixture f;
    f.transitioner->_automaticallyTransitionIn = false;
    f.transitioner->TransitionToScene("GameScene2", false);
    ASSERT_TRUE(f.world.StepUntil([&] { return f.Has("GameScene2Marker"); }, 600));
    // Four seconds is twice the 2 s that paging out takes, so a transitioner still busy after it
    // is held by the flag and not merely slow.
    f.world.StepSeconds(4.f);
    EXPECT_FALSE(f.transitioner->CanTransition());
    f.transitioner->FinishTransition();
    EXPECT_TRUE(f.world.StepUntil([&] { return f.transitioner->CanTransition(); }, 300));
}

// A failed load must not leave the screen covered or the transitioner busy: it logs the name,
// turns the page away and accepts requests again.
TEST(TransitionerPageTurn, AnUnknownSceneTurnsThePageBack)
{
    Fixture f;
    f.transitioner->TransitionToScene("NoSuchScene", false);
    EXPECT_TRUE(f.world.StepUntil([&] { return f.transitioner->CanTransition(); }, 900));
    EXPECT_TRUE(f.world.log().Contains("cannot load scene 'NoSuchScene'"));
    EXPECT_EQ(f.transitioner->animator->pose(), lexiclaw::PageTurnAnimator::Pose::Away);
}

// Uses a bare world, since Fixture would create a transitioner for Instance() to find.
TEST(TransitionerPageTurn, MissingTransitionerIsLogged)
{
    testing_support::HeadlessWorld world;
    EXPECT_EQ(TransitionerPageTurn::Instance(), nullptr);
    EXPECT_TRUE(world.log().Contains(
        "No Transitioner was found in this scene. Make sure you place one in the scene."));
}

TEST(TransitionerPageTurn, TransitionTimeStaysWithinItsBounds)
{
    Fixture f;
    f.transitioner->SetTransitionTime(0.f);
    EXPECT_FLOAT_EQ(f.transitioner->_transitionTime, TransitionerPageTurn::MinimumTransitionTime);
    f.transitioner->SetTransitionTime(60.f);
    EXPECT_FLOAT_EQ(f.transitioner->_transitionTime, TransitionerPageTurn::MaximumTransitionTime);
}

TEST(LoadingScreen, PercentIsRoundedUpAndAnyProgressShowsAtLeastOne)
{
    struct Case
    {
        float progress;
        const char* text;
    };
    // 0.401 gives 40.1 and so 41%, while values outside 0..1 are clamped. As a float, 0.4f lies a
    // hair above 0.4, so multiplying by 100 in double precision and rounding up would give 41%;
    // this case pins 40%.
    const Case cases[] = {{0.f, "0%"},      {0.004f, "1%"}, {0.4f, "40%"}, {0.401f, "41%"}, {0.9f, "90%"},
                          {0.991f, "100%"}, {1.f, "100%"},  {-1.f, "0%"},  {3.f, "100%"}};
    for (const Case& c : cases)
        EXPECT_EQ(LoadingScreen::PercentText(c.progress), c.text) << c.progress;
}

TEST(LoadingScreen, FollowsTheLoadThenFadesAndHides)
{
    Fixture f;
    auto op = std::make_shared<AsyncOperation>();
    f.overlay->Show(op);
    EXPECT_TRUE(f.overlay->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(f.overlay->loadingObject->GetComponent<CanvasGroup>()->alpha, 0.5f);
    op->progress = 0.004f;
    f.world.Step();
    EXPECT_EQ(f.overlay->percentLoadedText->text(), "1%");
    // The bar takes the raw fraction; only the text is rounded up.
    EXPECT_FLOAT_EQ(f.overlay->fillBar->fillAmount, 0.004f);
    f.world.Step(10);
    EXPECT_FLOAT_EQ(f.overlay->loadingObject->GetComponent<CanvasGroup>()->alpha, 1.f);
    op->progress = 1.f;
    op->isDone = true;
    f.world.Step();
    EXPECT_FALSE(f.overlay->isLoading);
    EXPECT_TRUE(f.overlay->gameObject().activeSelf()); // still fading out
    f.world.StepSeconds(0.2f);
    EXPECT_FALSE(f.overlay->gameObject().activeSelf());

    // Shown again right after a hide: the pending switch-off must not cut it short.
    auto op2 = std::make_shared<AsyncOperation>();
    f.overlay->Show(op2);
    f.overlay->Hide();
    f.overlay->Show(op2);
    // Longer than the 0.2 s after which the first hide had switched the overlay off, so a leftover
    // switch-off would have struck by now.
    f.world.StepSeconds(0.5f);
    EXPECT_TRUE(f.overlay->gameObject().activeSelf());
    EXPECT_TRUE(f.overlay->isLoading);
}

TEST(SceneLoader, ShowsLoadingWaitsASecondThenLoadsWithTheBar)
{
    Fixture f;
    GameObject* canvas = CreateCanvas(f.world.scene(), "Canvas");
    GameObject* go = CreateElement(canvas->transform(), "Loader");
    // The loader starts as soon as its object is active, as the checks after SetActive(true) show,
    // so its fields are filled in while it is off.
    go->SetActive(false);
    auto* loader = go->AddComponent<lexiclaw::SceneLoader>();
    loader->scene = 1;
    loader->loadingText = Ref<Text>(CreateText(go->transform(), "Text", "", 48, Color::White()));
    loader->loadingBar = Ref<Slider>(CreateSlider(go->transform(), "Bar", {600, 60}));
    go->SetActive(true);
    EXPECT_TRUE(loader->loadScene);
    EXPECT_EQ(loader->loadingText->text(), "Loading...");
    // The text pulses with the clock (a ping-pong of 0..1) while it waits.
    f.world.StepSeconds(0.5f);
    float a1 = loader->loadingText->color.a;
    f.world.StepSeconds(0.4f);
    float a2 = loader->loadingText->color.a;
    // a1 was read 0.4 s ago, so that much is taken off the clock. The remainder by 2 equals the
    // ping-pong only on its rising half: 0.5 stays 0.5, but 1.3 would have to become 0.7.
    EXPECT_NEAR(a1, float(std::fmod(Time::timeAsDouble() - 0.4, 2.0)), 0.05f);
    EXPECT_GT(a2, a1);
    EXPECT_EQ(f.builds["GameScene2"], 0);
    f.world.StepSeconds(0.5f); // the loader's scene is gone now: only look at the result
    EXPECT_EQ(f.builds["GameScene2"], 1);
}

TEST(DestroyAndReload, RemovesPersistentObjectsAndLoadsTheFirstScene)
{
    Fixture f;
    GameObject* keep = f.world.Create("Keeper");
    keep->AddComponent<lexiclaw::PersistentObjectMarker>();
    f.world.Step();
    EXPECT_EQ(&keep->scene(), &f.scenes().PersistentScene());
    // The raw pointer dangles once the object is destroyed; the Ref can still be tested and then
    // reads as false.
    Ref<GameObject> keepRef(keep);
    f.world.Create("Restart")->AddComponent<lexiclaw::DestroyAndReload>();
    f.world.Step(2);
    EXPECT_FALSE(keepRef);
    EXPECT_EQ(f.builds["MenuScene"], 1);
    EXPECT_EQ(f.scenes().ActiveScene().name(), "MenuScene");
}
