// The quick ways and small tellings of the menu: the splash gives way to a click
// or a key, the way back from a match is a short page turn, My Cat says how a
// locked cat is unlocked and which tab is open, and the privacy card says what the
// player chose before.
#include "MenuFixture.h"

#include "engine/core/Time.h"
#include "engine/gfx/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/match/GameNetworkManager.h"
#include "game/menu/TransitionerPageTurn.h"
#include "game/profile/AvatarButton.h"
#include "game/profile/ProfileCustomizationTab.h"

namespace
{

using namespace lexiclaw;
using menu_test::MenuDevice;
using menu_test::RegisterMenuSceneWithoutSplash;

// Adds nothing of its own; it gives these tests a suite name and the reset of consent and
// blocked-word list from FreshMenuTest.
class MenuFeel : public menu_test::FreshMenuTest
{
};

// A null pointer reads as an empty string, so a missing label and a blank one look alike. A check
// against "" says something about the label when an earlier check has already found wording in it.
std::string TextOf(const engine::ui::Text* t)
{
    return t ? t->text() : std::string();
}

} // namespace

TEST_F(MenuFeel, TheSplashGivesWayToAClickOrAKey)
{
    for (int how = 0; how < 2; ++how)
    {
        SCOPED_TRACE(how == 0 ? "click" : "key");
        // Built by hand because MenuDevice turns the splash off. The world lives inside the loop,
        // so the splash dismissed by the click cannot carry over into the key pass.
        testing_support::HeadlessWorld world(8);
        testing_support::InstallDeviceNetwork(world, nullptr, "A");
        MenuSceneOptions options;
        options.splash = true;
        BuildMenuScene(world.scene(), options);
        world.Step(5);
        engine::GameObject* splash = world.scene().Find("Splash");
        ASSERT_NE(splash, nullptr);
        ASSERT_TRUE(splash->activeSelf()) << "the splash is up at the first menu";
        engine::Input& in = engine::Input::Of(world.engine());
        if (how == 0)
        {
            // The press gets a frame of its own before the release, as a real click would. The key
            // pass sends no release, so there the press alone has to dismiss the splash.
            in.PointerDown({0.f, 0.f});
            world.Step();
            in.PointerUp({0.f, 0.f});
        }
        else
            in.KeyDown(engine::Key::Space);
        world.StepSeconds(0.3f);
        EXPECT_FALSE(splash->activeSelf()) << "gone well before its own 1.9 s";
        // The input that dismisses the splash must be used up by it and not end the game as well.
        EXPECT_FALSE(world.engine().quitRequested());
    }
}

TEST_F(MenuFeel, TheWayBackFromAMatchTakesUnderOneAndAHalfSecondsOfPage)
{
    // Leaving the match loads the menu by scene name, so "MenuScene" has to be registered before
    // the device is built. The splashless version keeps the splash out of the measured time.
    MenuDevice d(1234, nullptr, "A", RegisterMenuSceneWithoutSplash);
    auto* t = engine::Singleton<TransitionerPageTurn>::Instance();
    ASSERT_NE(t, nullptr);
    d.menu()->OnClick_StartOfflineBotGame();
    // The scene name changes while the page may still be turning. Waiting for CanTransition too
    // starts the clock with the transitioner idle, so the way in is not counted in the way back.
    ASSERT_TRUE(d.world.StepUntil([&] { return d.sceneName() == "GameScene2" && t->CanTransition(); }, 600));
    const double start = engine::Time::timeAsDouble();
    GameNetworkManager::Instance()->ExitGame();
    ASSERT_TRUE(d.world.StepUntil([&] { return d.sceneName() == "MenuScene" && t->CanTransition(); }, 600))
        << d.sceneName() << " " << t->CanTransition();
    // Both readings come from the engine's clock, so the limit holds for game time and does not
    // depend on how fast the machine runs the test.
    const double took = engine::Time::timeAsDouble() - start;
    EXPECT_LT(took, 1.5) << "page out, menu in, page away";
    EXPECT_EQ(t->animator->pose(), PageTurnAnimator::Pose::Away);
}

TEST_F(MenuFeel, MyCatSaysHowALockedCatIsUnlockedAndMarksTheOpenTab)
{
    MenuDevice d;
    engine::ui::ScreenManager::Instance()->Show("avatar_select");
    d.world.Step(3);
    ProfileCustomizationTab* avatars = d.menu()->components.avatarPanel.Get();
    ASSERT_NE(avatars, nullptr);
    AvatarButton* calico = nullptr;
    AvatarButton* tabby = nullptr;
    for (AvatarButton* b : avatars->Buttons())
    {
        if (b->customizationName == "Calico") calico = b;
        if (b->customizationName == "Tabby") tabby = b;
    }
    ASSERT_TRUE(calico && tabby);
    // Calico is locked in a fresh profile while Tabby is owned. Selecting the locked cat first
    // proves that the hint label works before it is expected to be blank.
    calico->SelectCustomization();
    d.world.Step();
    EXPECT_EQ(TextOf(avatars->unlockHint.Get()), "To unlock: Win a matchmaking match.");
    tabby->SelectCustomization();
    d.world.Step();
    EXPECT_EQ(TextOf(avatars->unlockHint.Get()), "") << "nothing to unlock on a cat the player has";

    engine::GameObject* marker = d.world.scene().Find("ActiveTabMarker");
    engine::GameObject* housesTab = d.world.scene().Find("TabHouse");
    ASSERT_TRUE(marker && housesTab);
    // Kept so the later check can prove the marker moved; matching the tab's position alone would
    // also pass if the marker had stood there from the start.
    const float before = engine::ui::RectOf(*marker).anchoredPosition.x;
    housesTab->GetComponent<engine::ui::Button>()->Press();
    d.world.Step();
    EXPECT_FLOAT_EQ(engine::ui::RectOf(*marker).anchoredPosition.x,
                    engine::ui::RectOf(*housesTab).anchoredPosition.x);
    EXPECT_NE(engine::ui::RectOf(*marker).anchoredPosition.x, before);
    EXPECT_TRUE(d.menu()->components.housePanel.Get()->gameObject().activeSelf());
}

TEST_F(MenuFeel, ThePrivacyCardShowsTheChoiceInForce)
{
    MenuDevice d;
    d.menu()->OnClick_DenyConsent();
    // The card is opened again after the answer, because the test is about what it shows to a
    // player who comes back to it.
    d.menu()->OnClick_AskConsentPanel();
    d.world.Step();
    EXPECT_NE(TextOf(d.menu()->components.consentChoiceText.Get()).find("not sharing"), std::string::npos);
    d.menu()->OnClick_GiveConsent();
    d.menu()->OnClick_AskConsentPanel();
    d.world.Step();
    // The tags matter: plain "sharing" would also be found inside "not sharing", so the earlier
    // answer would pass this check too.
    EXPECT_NE(TextOf(d.menu()->components.consentChoiceText.Get()).find("<b>sharing</b>"), std::string::npos);
}
