// The menu controller, the level list and the lobby on one device.
#include "MenuFixture.h"

#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/match/GameNetworkManager.h"
#include "game/menu/DestroyAndReload.h"
#include "game/menu/GameScenes.h"
#include "game/menu/InputSanitizer.h"
#include "game/menu/LevelItemUI.h"
#include "game/menu/LoadingScreen.h"
#include "game/menu/TransitionerPageTurn.h"
#include "game/profile/PlayerLocalData.h"
#include "game/profile/ProfileStatPanel.h"
#include "game/profile/SaveStore.h"
#include "game/profile/StatLineScript.h"
#include "game/story/StoryHooks.h"
#include "game/story/storycanvasui.h"
#include "game/ui/DialogPanel.h"
#include "game/word/LevelDataController.h"

#include <gtest/gtest.h>

using namespace lexiclaw;
using namespace menu_test;
using Category = PlayerStats::Category;

namespace
{

// Adds nothing to FreshMenuTest. Deriving from it gives the tests below the suite name Menu, and
// the unnamed namespace keeps that short name local to this source.
class Menu : public FreshMenuTest
{
};

} // namespace

TEST_F(Menu, NewPlayerIsAskedForConsentAndGetsACatName)
{
    MenuDevice d;
    EXPECT_EQ(d.screen(), "home");
    EXPECT_TRUE(d.menu()->components.consentPanel->activeSelf());
    // The name is made up at the first start, so the test fixes no text, only a length of at least
    // four characters and that the nickname and the input field both follow it.
    const std::string name = PlayerLocalData::Instance()->LocalName();
    EXPECT_GT(name.size(), 3u);
    EXPECT_EQ(PlayerLocalData::Instance()->NickName(), name);
    EXPECT_EQ(d.menu()->components.nicknameField->inputField->text(), name);
    // Analytics must stay off until the player agrees, so this is read before the consent button
    // is used and again after it.
    EXPECT_FALSE(QV::QVAnalyticsConsent::AnalyticsServiceInitialized);

    d.menu()->OnClick_GiveConsent();
    EXPECT_FALSE(d.menu()->components.consentPanel->activeSelf());
    EXPECT_TRUE(QV::QVAnalyticsConsent::AnalyticsServiceInitialized);
}

TEST_F(Menu, OneCharacterNameIsReplacedAtStart)
{
    // A stored one-letter name, as an old save may hold.
    MenuDevice d(1, nullptr, "A",
                 [](testing_support::HeadlessWorld& w)
                 {
                     // The bad name has to be in the save before the menu starts, which is why the
                     // profile services are made inside this callback instead of after the device
                     // is built.
                     EnsureProfileServices(w.scene(), true);
                     PlayerLocalData* p = PlayerLocalData::Instance();
                     p->LoadSave();
                     p->SetLocalName("X");
                     SaveStore::Instance()->SaveAll(false);
                 });
    // Only the length is checked, because the replacement is a generated name. The stored "X" has
    // length 1 and would fail.
    EXPECT_GT(PlayerLocalData::Instance()->LocalName().size(), 1u);
}

TEST_F(Menu, MultiplayerConfirmationOnlyForANewProfile)
{
    MenuDevice d;
    // A fresh profile has no matches on record, so the call asks first and does not change the
    // screen by itself.
    d.menu()->VerifyWantToPlayMultiplayer();
    DialogPanel* dialog = DialogPanel::Instance();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isShown());
    EXPECT_EQ(dialog->contentText->text(), MainMenuManager::kMultiplayerConfirmText);
    EXPECT_EQ(dialog->primaryButtonText->text(), "Multiplayer");
    EXPECT_EQ(dialog->closeButtonText->text(), "Single Player");
    // The close button is the "Single Player" choice here, not a plain dismissal: pressing it has
    // to lead to the single player screen.
    dialog->closeButton->Press();
    d.world.Step();
    EXPECT_EQ(d.screen(), "single");

    // One arcade match is enough for the profile to stop counting as new. The same call then goes
    // straight to the multiplayer screen with no dialog.
    PlayerLocalData::Instance()->Stats().Set(Category::ArcadeMatches, 1);
    d.menu()->VerifyWantToPlayMultiplayer();
    d.world.Step();
    EXPECT_FALSE(dialog->isShown());
    EXPECT_EQ(d.screen(), "mpselect");
}

TEST_F(Menu, MessageOfTheDayRules)
{
    MenuDevice d;
    PlayerLocalData* p = PlayerLocalData::Instance();
    p->SetMOTD_Version(3);
    // The message carries version 3 and the profile has already stored 3, so it counts as read.
    // The two seconds give a delayed panel time to appear before its absence is checked.
    d.menu()->PushMOTDInfo({3, "Same", "seen already", "", ""});
    d.world.StepSeconds(2.f);
    EXPECT_FALSE(d.menu()->isMotdShown());

    // Waits while the consent question is open on the home screen.
    ASSERT_TRUE(d.menu()->components.consentPanel->activeSelf());
    // Version 4 is above the stored 3, so this message is due, and only the open question holds it
    // back. It is pushed just once, so the panel seen after the answer proves the message was kept
    // and not dropped.
    d.menu()->PushMOTDInfo({4, "New", "fresh fish", "", ""});
    d.world.StepSeconds(2.f);
    EXPECT_FALSE(d.menu()->isMotdShown());
    // Denying closes the question just as agreeing does, so a refusal must release the waiting
    // message too.
    d.menu()->OnClick_DenyConsent();
    d.world.StepSeconds(1.f);
    ASSERT_TRUE(d.menu()->isMotdShown());
    EXPECT_EQ(d.menu()->components.motdPanel->contentText->text(), "fresh fish");
    d.menu()->OnClick_ShownMOTD();
    // Dismissing the panel is what stores the version. With 4 stored, the same message would fall
    // under the "already seen" rule checked above.
    EXPECT_EQ(p->MOTD_Version(), 4);
    EXPECT_FALSE(d.menu()->isMotdShown());

    // A negative version switches messages off.
    p->SetMOTD_Version(-1);
    // 9 is greater than -1, so a plain "newer than stored" comparison would show this message. The
    // negative value has to be tested as a case of its own.
    d.menu()->PushMOTDInfo({9, "Never", "never", "", ""});
    d.world.StepSeconds(2.f);
    EXPECT_FALSE(d.menu()->isMotdShown());
}

TEST_F(Menu, LevelListShowsDoneNextAndLockedLevels)
{
    MenuDevice d;
    // With 4 as the last completed level, levels 1 to 4 are done, 5 is next and 6 to 13 are
    // locked. The loop at the end checks exactly these borders.
    PlayerLocalData::Instance()->SetLastCompletedLevelNumber(4);
    LevelDataController* c = LevelDataController::Instance();
    ASSERT_NE(c, nullptr);
    UIController* ui = d.parts.ui;
    ASSERT_FALSE(c->packInfos.empty());
    // Plain values are collected instead of item pointers, since selecting the next category
    // changes what the list shows.
    std::vector<std::tuple<int, bool, bool, bool, bool>> seen; // number, done, next, locked, tappable
    for (auto& pack : c->packInfos)
        for (int i = 0; i < int(pack->categoryInfos.size()); ++i)
        {
            ui->OnCategorySelected(pack, i);
            for (LevelItemUI* item : ui->LevelItems())
                seen.emplace_back(item->index + 1, item->completedCheck->activeSelf(), item->isAnimating(),
                                  item->isLocked(), item->button->interactable);
        }
    // Without this count an empty list would pass, because the loop below would have nothing to
    // check.
    ASSERT_EQ(seen.size(), 13u);
    // The item index starts at zero and was raised by one when collected, so the numbers here are
    // level numbers as the player sees them. The next level is recognised by its animation.
    for (auto [number, done, next, locked, tappable] : seen)
    {
        SCOPED_TRACE("level " + std::to_string(number));
        EXPECT_EQ(done, number <= 4);
        EXPECT_EQ(next, number == 5);
        EXPECT_EQ(locked, number > 5);
        EXPECT_EQ(tappable, number <= 5);
    }
    // Selecting a category also opens the story screen; the test never asks for that screen
    // itself.
    EXPECT_EQ(d.screen(), "story");
}

TEST_F(Menu, TappingASecondLevelWhileTheFirstStartsDoesNothing)
{
    MenuDevice d;
    // With two levels done, levels 1 to 3 can all be tapped. The first item is therefore refused
    // later because a start is under way, not because it is locked.
    PlayerLocalData::Instance()->SetLastCompletedLevelNumber(2);
    UIController* ui = d.parts.ui;
    LevelDataController* c = LevelDataController::Instance();
    ui->OnCategorySelected(c->packInfos.front(), 0);
    auto items = ui->LevelItems();
    ASSERT_EQ(items.size(), 3u);
    // The press selects the level at once, while the scene change follows later. The checks up to
    // the wait look at this gap, in which the other items and the back button must be disabled.
    items[1]->button->Press();
    EXPECT_EQ(c->selectedLevelIndex, 1);
    EXPECT_FALSE(items[0]->button->interactable);
    EXPECT_FALSE(ui->storyBackButton->interactable);
    // Pressing the disabled item must leave the selection at 1. If it went through, the match
    // would open level index 0 instead.
    items[0]->button->Press();
    EXPECT_EQ(c->selectedLevelIndex, 1);
    ASSERT_TRUE(d.world.StepUntil([&] { return d.sceneName() == "GameScene2"; }, 400));
    // A story level also runs without an opponent from the network, but it must not be marked as a
    // bot match.
    EXPECT_FALSE(PlayerNetwork::Instance()->bPlayingAgainstBot);
    EXPECT_EQ(MatchLaunch::Of(d.world.engine()).selectedLevelIndex, 1);
}

TEST_F(Menu, StartingALevelTurnsThePageLoadsBehindItAndTurnsItBack)
{
    MenuDevice d;
    auto* t = engine::Singleton<TransitionerPageTurn>::Instance();
    auto* overlay = engine::Singleton<LoadingScreen>::Instance();
    ASSERT_NE(t, nullptr) << "the menu brings the page turn";
    ASSERT_NE(overlay, nullptr);
    int completed = 0;
    // Counts finished transitions, so the test can tell "the match scene is loaded" from "the page
    // has finished turning".
    t->OnTransitionComplete.Add([&] { ++completed; });

    // Two completed levels unlock the third, which is the item at index 2 pressed below.
    PlayerLocalData::Instance()->SetLastCompletedLevelNumber(2);
    UIController* ui = d.parts.ui;
    ui->OnCategorySelected(LevelDataController::Instance()->packInfos.front(), 0);
    const std::string menuScene = d.sceneName();
    ui->LevelItems()[2]->button->Press();
    // The offline room opens first, a frame or two later.
    ASSERT_TRUE(d.world.StepUntil([&] { return !t->CanTransition(); }, 10));
    d.world.Step(2);
    EXPECT_EQ(t->animator->pose(), PageTurnAnimator::Pose::TurningOver);
    // The menu stays while the page turns over it.
    d.world.StepSeconds(kGameTurnTime * 0.8f);
    EXPECT_EQ(d.sceneName(), menuScene);

    // The overlay is off again by the end, so its work can only be seen on the way. The wait
    // condition below doubles as a probe at each check and latches the flag once the overlay loads
    // while the menu is still the current scene.
    bool sawProgress = false;
    ASSERT_TRUE(d.world.StepUntil(
        [&]
        {
            sawProgress = sawProgress || (overlay->isLoading && d.sceneName() == menuScene);
            return d.sceneName() == "GameScene2";
        },
        400));
    EXPECT_TRUE(sawProgress) << "the loading overlay follows the load";
    // The match scene becomes current while the page still covers the screen, and the transition
    // does not count as complete at that point. Otherwise the player would see the swap.
    EXPECT_EQ(t->animator->pose(), PageTurnAnimator::Pose::Covering);
    EXPECT_EQ(completed, 0);

    ASSERT_TRUE(d.world.StepUntil([&] { return t->CanTransition(); }, 400));
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(d.sceneName(), "GameScene2");
    // The pointer taken in the menu must still be the live instance in the match: the page has to
    // survive the scene change that it hides.
    EXPECT_EQ(engine::Singleton<TransitionerPageTurn>::Instance(), t) << "one page for the whole run";
    EXPECT_FALSE(overlay->isLoading);
    // The transition may report that it is free before the page has gone from view, so the pose
    // gets a wait of its own.
    ASSERT_TRUE(d.world.StepUntil([&] { return t->animator->pose() == PageTurnAnimator::Pose::Away; }, 120));
    EXPECT_EQ(MatchLaunch::Of(d.world.engine()).selectedLevelIndex, 2);
}

TEST_F(Menu, TheFirstMenuOfARunOpensWithoutAPageFlash)
{
    // The world is stepped by hand here, so the pose can be watched from the menu's first steps.
    testing_support::HeadlessWorld world;
    RegisterMenuSceneWithoutSplash(world);
    ASSERT_TRUE(world.engine().scenes().LoadScene("MenuScene"));
    world.Step();
    auto* t = engine::Singleton<TransitionerPageTurn>::Instance();
    ASSERT_NE(t, nullptr);
    bool pageSeen = false;
    ASSERT_TRUE(world.StepUntil(
        [&]
        {
            // Remembers any pose other than Away while the arrival transition runs. A look at the
            // end alone would miss a short flash.
            pageSeen = pageSeen || t->animator->pose() != PageTurnAnimator::Pose::Away;
            return t->CanTransition();
        },
        400));
    EXPECT_FALSE(pageSeen);
}

TEST_F(Menu, ALevelPickedWhileThePageTurnsInStartsOnceItIsDone)
{
    testing_support::HeadlessWorld world;
    testing_support::InstallDeviceNetwork(world, nullptr, "A");
    RegisterMenuSceneWithoutSplash(world);
    ASSERT_TRUE(world.engine().scenes().LoadScene("MenuScene"));
    world.Step(2);
    auto* t = engine::Singleton<TransitionerPageTurn>::Instance();
    // Guards the premise of the test. If the arrival had already finished, the press below would
    // start at once and prove nothing about waiting.
    ASSERT_FALSE(t->CanTransition()) << "the arrival's page-in is still running";
    UIController* ui = UIController::Instance();
    ui->OnCategorySelected(LevelDataController::Instance()->packInfos.front(), 0);
    ui->LevelItems()[0]->button->Press();
    MainMenuManager::Instance()->OnClick_StartOfflineBotGame(); // a second start is dropped
    // The listener is added after the menu has loaded, so the menu's own load is not counted and
    // exactly one load, the match, is expected.
    int loads = 0;
    world.engine().scenes().sceneLoaded.Add([&](engine::Scene&, engine::LoadSceneMode) { ++loads; });
    ASSERT_TRUE(world.StepUntil([&] { return world.scene().name() == "GameScene2"; }, 900));
    ASSERT_TRUE(world.StepUntil([&] { return t->CanTransition(); }, 400));
    // Extra time after the page is free again: a second start that had been queued instead of
    // dropped would load its scene here and raise the count.
    world.StepSeconds(3.f);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(world.scene().name(), "GameScene2");
}

TEST_F(Menu, LeavingTheMatchAsItArrivesWaitsForThePageAndReturnsToTheMenu)
{
    MenuDevice d(1234, nullptr, "A", RegisterMenuSceneWithoutSplash);
    auto* t = engine::Singleton<TransitionerPageTurn>::Instance();
    d.menu()->OnClick_StartOfflineBotGame();
    // Waits for the manager as well as the scene name, because ExitGame is called on that manager
    // right afterwards.
    ASSERT_TRUE(d.world.StepUntil(
        [&] { return d.sceneName() == "GameScene2" && GameNetworkManager::Instance(); }, 400));
    // The page is still turning in: leaving now must not be lost.
    ASSERT_FALSE(t->CanTransition());
    GameNetworkManager::Instance()->ExitGame();
    d.world.StepSeconds(1.f);
    EXPECT_EQ(d.sceneName(), "GameScene2") << "the menu loads behind the page, not at once";
    // The exit request made during the page-in is carried out later, without a second call, once
    // the page can cover the screen again.
    ASSERT_TRUE(d.world.StepUntil([&] { return d.sceneName() == "MenuScene"; }, 900));
    ASSERT_TRUE(d.world.StepUntil([&] { return t->CanTransition(); }, 400));
    EXPECT_EQ(engine::Singleton<TransitionerPageTurn>::Instance(), t);
    EXPECT_EQ(t->animator->pose(), PageTurnAnimator::Pose::Away);
}

TEST_F(Menu, AStoryLevelsComicIsRevealedByThePageTurningAway)
{
    // The story hooks are not tied to one device, so they are reset before the test to drop
    // anything left over, and again at its end.
    story::ResetStoryHooks();
    MenuDevice d;
    // The comics are attached to the launch data of this engine, and this has to happen before the
    // level is pressed.
    story::UseStoryComics(MatchLaunch::Of(d.world.engine()));
    auto* t = engine::Singleton<TransitionerPageTurn>::Instance();
    UIController* ui = d.parts.ui;
    ui->OnCategorySelected(LevelDataController::Instance()->packInfos.front(), 0);
    ui->LevelItems()[0]->button->Press();
    ASSERT_TRUE(d.world.StepUntil([&] { return d.sceneName() == "GameScene2"; }, 400));
    // The comic is set up under the page, then the page turns away from it.
    ASSERT_TRUE(d.world.StepUntil([&] { return t->CanTransition(); }, 400));
    story::storycanvasui* comic = story::storycanvasui::Instance();
    // This is checked before the wait for the page to be Away, so the comic has to exist while the
    // page may still be in sight.
    ASSERT_NE(comic, nullptr);
    EXPECT_TRUE(comic->storyPanels);
    ASSERT_TRUE(d.world.StepUntil([&] { return t->animator->pose() == PageTurnAnimator::Pose::Away; }, 120));
    story::ResetStoryHooks();
}

TEST_F(Menu, ArcadeStartsAnOfflineBotMatch)
{
    MenuDevice d;
    d.menu()->OnClick_StartOfflineBotGame();
    // The scene name alone is not enough: the room checks below need the device to be in its room
    // too.
    ASSERT_TRUE(d.world.StepUntil([&] { return d.sceneName() == "GameScene2" && d.net->inRoom(); }, 400));
    EXPECT_TRUE(d.net->offlineMode());
    ASSERT_NE(d.net->room(), nullptr);
    EXPECT_EQ(d.net->room()->name, "local");
    // Arcade sets only the first of these two flags. The matchmaking fallback tested next sets
    // both, and that is how the two kinds of bot match are told apart.
    EXPECT_TRUE(PlayerNetwork::Instance()->bPlayingAgainstBot);
    EXPECT_FALSE(PlayerNetwork::Instance()->bPlayingMMBot);
}

TEST_F(Menu, SearchWithNoRelayEndsInTheFallbackAfterItsWindow)
{
    MenuDevice d;
    d.menu()->OnClick_StartMatchmakingMP();
    EXPECT_EQ(d.screen(), "searching");
    // Half a minute of search must not be cut short: after 29.5 seconds the screen is still the
    // searching one. The wait below then covers the end of the window and the load.
    d.world.StepSeconds(29.5f);
    EXPECT_NE(d.sceneName(), "GameScene2");
    EXPECT_EQ(d.screen(), "searching");
    ASSERT_TRUE(d.world.StepUntil([&] { return d.sceneName() == "GameScene2"; }, 400));
    EXPECT_TRUE(d.net->offlineMode());
    // A bot reached through matchmaking keeps its own mark besides the general bot flag, although
    // the match itself runs offline.
    EXPECT_TRUE(PlayerNetwork::Instance()->bPlayingMMBot);
    EXPECT_TRUE(PlayerNetwork::Instance()->bPlayingAgainstBot);
}

TEST_F(Menu, FriendFlowWithNoRelayGoesBackToItsScreen)
{
    MenuDevice d;
    d.menu()->components.friendroom_searchField->SetText("ABCD");
    // Joining and creating both fail here for lack of a relay, and both have to end on the friend
    // screen, not on the searching one.
    d.menu()->OnClick_JoinFriendMP();
    d.world.Step();
    EXPECT_EQ(d.screen(), "friendgame");
    d.menu()->OnClick_StartFriendMP();
    d.world.Step();
    EXPECT_EQ(d.screen(), "friendgame");
}

TEST_F(Menu, FriendRoomWithNoRelaySaysSoAndBackStillLeadsHome)
{
    struct Case
    {
        const char* name;
        std::function<void(MainMenuManager&)> press;
    };
    const std::vector<Case> cases = {
        {"join by code",
         [](MainMenuManager& m)
         {
             // Joining starts one screen deeper than creating. That extra screen must not stay in
             // the back history, since both cases share the same checks afterwards.
             engine::ui::ScreenManager::Instance()->Show("friendgame_join");
             m.components.friendroom_searchField->SetText("ABCD");
             m.OnClick_JoinFriendMP();
         }},
        {"create a room", [](MainMenuManager& m) { m.OnClick_StartFriendMP(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a new device, so the dialog and the screen history of the first cannot
        // affect the second.
        MenuDevice d;
        auto* sm = engine::ui::ScreenManager::Instance();
        ASSERT_NE(sm, nullptr);
        // These two calls build the history that Back walks through later: friendgame, then
        // mpselect, then home.
        sm->Show("mpselect");
        sm->Show("friendgame");
        c.press(*d.menu());
        d.world.Step();
        EXPECT_EQ(d.screen(), "friendgame");
        DialogPanel* dialog = DialogPanel::Instance();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isShown());
        EXPECT_EQ(dialog->contentText->text(), MainMenuManager::kServerUnreachableText);
        // The message is dismissed first, so that the Back calls act on the screens and not on an
        // open dialog.
        dialog->primaryButton->Press();
        d.world.Step();

        sm->Back();
        d.world.Step();
        EXPECT_EQ(d.screen(), "mpselect");
        sm->Back();
        d.world.Step();
        EXPECT_EQ(d.screen(), "home");
    }
}

TEST_F(Menu, SettingsSlidersShowTheSoundSettingsWithoutFiringChanges)
{
    MenuDevice d;
    auto& sound = engine::SoundManager::Of(d.world.engine());
    sound.SetMusicVolume(0.25f);
    sound.SetEffectVolume(0.75f);
    sound.SetVibrate(false);
    // The listener is added after the volumes are set and before the screen opens, so it would
    // catch changes fired by filling in the sliders.
    int changes = 0;
    d.menu()->components.musicSlider->onValueChanged.Add([&](float) { ++changes; });
    engine::ui::ScreenManager::Instance()->Show("settings_screen");
    d.world.Step();
    EXPECT_FLOAT_EQ(d.menu()->components.musicSlider->value(), 0.25f);
    EXPECT_FLOAT_EQ(d.menu()->components.soundEffectSlider->value(), 0.75f);
    EXPECT_FALSE(d.menu()->components.vibrateToggle->isOn())
        << "vibration is a switch, as in the pause panel";
    // The same words as the pause panel, for the same three settings.
    std::vector<std::string> texts;
    // The parent of the music slider is the card that holds all three settings, so the labels are
    // looked for there and not in the whole scene.
    engine::Transform* card = d.menu()->components.musicSlider->transform().parent();
    ASSERT_NE(card, nullptr);
    for (const auto* t : card->gameObject().GetComponentsInChildren<engine::ui::Text>(true))
        texts.push_back(t->text());
    for (const char* label : {"Music", "Sound effects", "Vibration"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), label), texts.end()) << label;
    // Has to come before the SetValue below, which is a real change and is expected to reach the
    // sound settings.
    EXPECT_EQ(changes, 0);
    d.menu()->components.musicSlider->SetValue(0.5f);
    EXPECT_FLOAT_EQ(sound.settings().musicVolume, 0.5f);
}

TEST(MenuLobby, RatingWindowsAndFilterTexts)
{
    struct Row
    {
        int rating, tries;
        const char* filter;
    };
    // The window is the rating plus and minus a half width that grows with each try: 70, 90, 110
    // and 125 at rating 1000. The width also depends on the rating, being 50 at 900 and 350 at
    // 99990 on the last try. Both ends are clamped: 30 - 50 gives 0, and 99990 + 350 gives 99999.
    const Row rows[] = {
        {1000, 0, "C0 BETWEEN 930 AND 1070"},     {1000, 1, "C0 BETWEEN 910 AND 1090"},
        {1000, 2, "C0 BETWEEN 890 AND 1110"},     {1000, 3, "C0 BETWEEN 875 AND 1125"},
        {900, 0, "C0 BETWEEN 850 AND 950"},       {30, 0, "C0 BETWEEN 0 AND 80"},
        {99990, 3, "C0 BETWEEN 99640 AND 99999"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(MainMenuNetwork::FilterText(row.rating, row.tries), row.filter);
}

TEST(MenuLobby, FriendCodesAreFourLettersWithoutZ)
{
    testing_support::HeadlessWorld world;
    std::set<char> letters;
    // 2000 codes give 8000 letters for 25 possible values. With an even draw the chance of missing
    // one is negligible, so the count at the end can be exact.
    for (int i = 0; i < 2000; ++i)
    {
        const std::string code = MainMenuNetwork::NewFriendCode();
        ASSERT_EQ(code.size(), 4u);
        for (char ch : code)
        {
            // The range A to Y leaves out Z and also rules out lower case letters and digits.
            ASSERT_GE(ch, 'A');
            ASSERT_LE(ch, 'Y');
            letters.insert(ch);
        }
    }
    EXPECT_EQ(letters.size(), 25u);
}

TEST(MenuVersion, NewerRemoteVersionComparesPartsAsNumbers)
{
    struct Row
    {
        const char* remote;
        const char* local;
        bool newer;
    };
    // "1.10.0" against "1.9.9" is the row that needs numbers, because as text "10" sorts before
    // "9". An empty string, a part that is not a number, or a count of parts other than three
    // gives false, so "1.4" is not newer than "1.3.9". Equal versions are not newer either.
    const Row rows[] = {
        {"1.4.0", "1.3.9", true},    {"1.3.9", "1.4.0", false}, {"2.0.0", "1.9.9", true},
        {"1.10.0", "1.9.9", true},   {"1.4", "1.3.9", false},   {"1.3.9", "1.3.9", false},
        {"", "1.0.0", false},        {"1.a.0", "1.0.0", false}, {"1.0.1", "1.0.0", true},
        {"1.2.3.4", "1.0.0", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(UIController::IsRemoteVersionNewer(row.remote, row.local), row.newer)
            << row.remote << " vs " << row.local;
}

TEST_F(Menu, TheMenuIsSceneZeroSoARestartBeginsThere)
{
    testing_support::HeadlessWorld world;
    testing_support::InstallDeviceNetwork(world, nullptr, "A");
    // Galleries named before "MenuScene" in the alphabet come after it all the same.
    RegisterGameScenes(
        world.engine().scenes(),
        [](engine::Scene& s)
        {
            // Turns the splash off, so the menu is built directly when its scene loads.
            MenuSceneOptions options;
            options.splash = false;
            BuildMenuScene(s, options);
        },
        BuildMatchScene);
    world.engine().scenes().Register("AAA-gallery", [](engine::Scene&) {});
    EXPECT_EQ(world.engine().scenes().RegisteredNames().front(), "MenuScene");
    // Index 1 is the match scene, so the run starts away from the menu and the restart has a real
    // change to make.
    ASSERT_TRUE(world.engine().scenes().LoadScene(1));
    ASSERT_TRUE(world.StepUntil([&] { return world.scene().name() == "GameScene2"; }, 60));
    world.Create("Restart")->AddComponent<DestroyAndReload>();
    ASSERT_TRUE(world.StepUntil([&] { return world.scene().name() == "MenuScene"; }, 60));
    // The scene name alone could match an empty scene. The manager shows that the menu was really
    // built again.
    EXPECT_NE(MainMenuManager::Instance(), nullptr);
}

TEST_F(Menu, ThePlayButtonAndTheTopBarFollowTheStory)
{
    MenuDevice d;
    UIController* ui = d.parts.ui;
    // These are pointers that the scene builder fills in, so they are checked before the test
    // reads through them.
    ASSERT_TRUE(ui->playButton && ui->playButtonText && ui->topBarLevelText);
    PlayerLocalData::Instance()->SetLastCompletedLevelNumber(4);
    ui->OnCategorySelected(LevelDataController::Instance()->packInfos.front(), 1);
    d.world.Step();
    EXPECT_EQ(d.screen(), "story");
    EXPECT_TRUE(ui->playButton->gameObject().activeInHierarchy());
    // The labels count from one and the launch data from zero: with 4 levels done the button says
    // 5 and the match receives index 4.
    EXPECT_EQ(ui->playButtonText->text(), "PLAY LEVEL 5");
    EXPECT_EQ(ui->topBarLevelText->text(), "LEVEL 5");
    ui->playButton->Press();
    ASSERT_TRUE(d.world.StepUntil([&] { return d.sceneName() == "GameScene2"; }, 400));
    EXPECT_EQ(MatchLaunch::Of(d.world.engine()).selectedLevelIndex, 4);
}

TEST_F(Menu, WithTheStoryDoneThePlayButtonIsGone)
{
    MenuDevice d;
    UIController* ui = d.parts.ui;
    // The story has 13 levels in all, as the level list test counts, so there is no next level
    // left for the button to offer.
    PlayerLocalData::Instance()->SetLastCompletedLevelNumber(13);
    ui->OnCategorySelected(LevelDataController::Instance()->packInfos.front(), 0);
    d.world.Step();
    // Reads the button's own state, so it must be switched off itself and not merely hidden by a
    // parent.
    EXPECT_FALSE(ui->playButton->gameObject().activeSelf());
    EXPECT_EQ(ui->topBarLevelText->text(), "STORY COMPLETE");
}

TEST_F(Menu, TheRecordScreenShowsTheBestWordAndTheMatchRecord)
{
    MenuDevice d;
    PlayerStats& st = PlayerLocalData::Instance()->Stats();
    // The best word is stored together with its score, and the panel joins the two as "MICE (31
    // points)".
    st.Set(Category::WordScore, 31, std::string("MICE"));
    st.Set(Category::MP_MM_Wins, 3);
    st.Set(Category::MP_MM_Losts, 2);
    st.Set(Category::ArcadeScore, 420);
    engine::GameObject* home = d.world.engine().scenes().Find("screen_home");
    ASSERT_NE(home, nullptr);
    // Goes through the home screen's own button instead of showing the screen directly, so the
    // wiring of that button is tested too.
    home->transform().Find("Record")->gameObject().GetComponent<engine::ui::Button>()->Press();
    d.world.Step(2);
    EXPECT_EQ(d.screen(), "stats");
    auto* panel = d.world.scene().FindObjectOfType<ProfileStatPanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->bestWordText->text(), "MICE (31 points)");
    EXPECT_EQ(panel->arcadeScoreText->text(), "420");
    EXPECT_EQ(panel->winsLossesText->text(),
              "Wins: <color=#C5293E>3</color>\nLosses: <color=#C5293E>2</color>");
    std::vector<std::string> lines;
    for (auto* line : d.world.scene().FindObjectsOfType<StatLineScript>())
        lines.push_back(line->statText->text() + "=" + line->valueText->text());
    // No rating was set above, so this line shows the value that a fresh profile starts with.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Rating=1000"), lines.end());
    // Every line stands whole inside its card's margins: the last one was cut by the card's edge.
    engine::GameObject* card = d.world.engine().scenes().Find("MoreStats");
    ASSERT_NE(card, nullptr);
    engine::Transform* column = card->transform().Find("Lines");
    ASSERT_NE(column, nullptr);
    // World rectangles are used because the lines and their column sit at different depths and
    // their local positions cannot be compared. Only the top and bottom edges are checked.
    const engine::Rect box = column->gameObject().GetComponent<engine::ui::RectTransform>()->WorldRect();
    for (auto* line : d.world.scene().FindObjectsOfType<StatLineScript>())
    {
        const engine::Rect r = line->gameObject().GetComponent<engine::ui::RectTransform>()->WorldRect();
        EXPECT_TRUE(r.y >= box.y && r.yMax() <= box.yMax()) << line->statText->text() << " overruns its card";
    }
}

TEST_F(Menu, NoLastArcadeScoreIsShownBeforeTheFirstRun)
{
    MenuDevice d;
    UIController* ui = d.parts.ui;
    engine::ui::ScreenManager::Instance()->Show("single");
    d.world.Step();
    const auto centreX = [](engine::GameObject& go) { return engine::ui::RectOf(go).WorldRect().Center().x; };
    // The middle of the card is the reference for both layouts, the single score and the pair.
    const float card = centreX(ui->arcadeHighScore->transform().parent()->gameObject());
    EXPECT_FALSE(ui->arcadePrevScore->gameObject().activeSelf());
    EXPECT_EQ(ui->arcadeHighScore->text(), "0");
    EXPECT_NEAR(centreX(ui->arcadeHighScore->gameObject()), card, 1.f)
        << "the best score alone stands in the middle";
    PlayerLocalData::Instance()->SetScore(310);
    // Leaving and reopening the screen makes it read the new score; the test does not expect an
    // open screen to follow the change.
    engine::ui::ScreenManager::Instance()->Show("home");
    engine::ui::ScreenManager::Instance()->Show("single");
    d.world.Step();
    EXPECT_TRUE(ui->arcadePrevScore->gameObject().activeSelf());
    EXPECT_EQ(ui->arcadePrevScore->text(), "310");
    // Side by side, as far either way from the middle.
    EXPECT_NEAR(card - centreX(ui->arcadeHighScore->gameObject()),
                centreX(ui->arcadePrevScore->gameObject()) - card, 1.f);
    // Equal distances would also hold if both scores lay on top of each other in the middle. This
    // demands a real gap, with the last score on the right.
    EXPECT_GT(centreX(ui->arcadePrevScore->gameObject()), card + 100.f);
}

TEST_F(Menu, ADialogWithoutATitleShowsNoEmptyRibbon)
{
    MenuDevice d;
    DialogPanel* dialog = DialogPanel::Instance();
    ASSERT_NE(dialog, nullptr);
    // A dialog with a title comes first, so the ribbon is known to be on. The second dialog uses
    // the same panel and has to switch it off, not just start without it.
    d.menu()->ShowServerUnreachable();
    // The ribbon is the parent of the title text. Clearing the text alone would leave the ribbon
    // visible, so the parent's state is what counts.
    engine::GameObject* ribbon = &dialog->titleText->transform().parent()->gameObject();
    EXPECT_TRUE(ribbon->activeInHierarchy());
    EXPECT_FALSE(dialog->titleText->text().empty());
    dialog->ClosePanel();
    dialog->Show("", "Just a line.", DialogButton("OK", {}), std::nullopt);
    EXPECT_FALSE(ribbon->activeSelf());
}
