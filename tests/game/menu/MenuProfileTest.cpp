// The player's own choices and settings as the menu keeps them: the cat chosen in
// "My Cat" on the home screen and in the match, the settings sliders across a
// restart, and a damaged save told to the player.
#include "MenuFixture.h"

#include "engine/core/FileUtil.h"
#include "engine/gfx/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollList.h"
#include "engine/ui/TextField.h"
#include "game/menu/HomeCustomizationView.h"
#include "game/menu/InputSanitizer.h"
#include "game/profile/AvatarButton.h"
#include "game/profile/DataManager.h"
#include "game/profile/ProfileCustomizationTab.h"
#include "game/profile/SaveStore.h"
#include "game/ui/DialogPanel.h"

#include <gtest/gtest.h>

using namespace lexiclaw;
using namespace menu_test;
using Category = PlayerStats::Category;

namespace
{

// A restart is played by destroying one MenuDevice and building another on the same TempDir, so
// what the second one knows has come from disk. Tests without a restart leave the folder out.
class MenuProfile : public FreshMenuTest
{
};

// Presses the entry `name` in a customization tab, as the player would.
bool Choose(ProfileCustomizationTab* tab, const std::string& name)
{
    // A missing tab or list gives false, so the caller's assertion reports it instead of the test
    // crashing.
    if (!tab || !tab->listParent) return false;
    // Looks at direct children and skips those without an AvatarButton. The first entry with the
    // name is selected directly, without the pointer, so an entry scrolled out of view can be
    // chosen as well.
    for (engine::Transform* child : tab->listParent->transform().children())
        if (auto* b = child->gameObject().GetComponent<AvatarButton>(); b && b->customizationName == name)
        {
            b->SelectCustomization();
            return true;
        }
    return false;
}

// A press and release on `go` through the pointer; false when something else is on top.
bool ClickOn(testing_support::HeadlessWorld& w, engine::GameObject& go)
{
    // A frame lets pending layout settle before the position is read; otherwise the click could
    // land where the object used to be.
    w.Step();
    const engine::Vec2 at = engine::ui::RectOf(go).WorldRect().Center();
    engine::ui::EventSystem* es = engine::ui::EventSystem::Current();
    engine::GameObject* hit = es ? es->RaycastUi(at) : nullptr;
    bool within = false;
    // The topmost hit may be a part of the target, such as the label on a button, so the search
    // climbs from the hit towards the root until it meets `go`. With no event system or no hit the
    // loop does not run and the click is reported as blocked.
    for (engine::Transform* t = hit ? &hit->transform() : nullptr; t && !within; t = t->parent())
        within = &t->gameObject() == &go;
    if (!within) return false;
    engine::Input& in = engine::Input::Of(w.engine());
    // Move and press share a frame, and the release comes in the next, so the interface sees a
    // press followed by a release on the same spot.
    in.PointerMove(at);
    in.PointerDown(at);
    w.Step();
    in.PointerUp(at);
    w.Step();
    return true;
}

std::string Property(const engine::net::PlayerInfo* p, const std::string& key)
{
    // An unknown player and a missing key both read as empty. The names expected in these tests
    // are not empty, so either case fails the comparison.
    if (!p) return {};
    auto it = p->properties.find(key);
    return it == p->properties.end() ? std::string() : it->second.AsString();
}

} // namespace

TEST_F(MenuProfile, ChosenCatShowsOnTheHomeScreenAndInArcadeAndTheFallback)
{
    enum class Start
    {
        Arcade,
        Story,
        Fallback
    };
    struct Case
    {
        const char* name;
        Start start;
    };
    for (Case c : {Case{"arcade", Start::Arcade}, Case{"story level", Start::Story},
                   Case{"matchmaking fallback", Start::Fallback}})
    {
        SCOPED_TRACE(c.name);
        // A new device for each way into a match, so a choice left from the previous case cannot
        // make this one pass.
        MenuDevice d;
        // The ninja skin unlocks with its achievement.
        PlayerLocalData::Instance()->Stats().Set(Category::UsedAllLetters, 1);
        engine::ui::ScreenManager::Instance()->Show("avatar_select");
        d.world.Step();
        MainMenuManager* m = d.menu();
        ASSERT_TRUE(Choose(m->components.avatarPanel.Get(), "Tuxedo"));
        ASSERT_TRUE(Choose(m->components.troopPanel.Get(), "Ninja"));
        ASSERT_TRUE(Choose(m->components.housePanel.Get(), "Lighthouse"));
        // Leaves the screen as a player would; the home view is checked after two more frames,
        // when it has had time to take up the new choices.
        engine::ui::ScreenManager::Instance()->Back();
        d.world.Step(2);

        auto* home = d.world.scene().FindObjectOfType<HomeCustomizationView>(true);
        ASSERT_NE(home, nullptr);
        EXPECT_EQ(home->avatarImage->sprite, "customizations/avatar-tuxedo");
        EXPECT_EQ(home->houseImage->sprite, "customizations/house-lighthouse");
        // The troop is shown with a battle sprite, whereas the avatar and house come from the
        // customizations folder.
        EXPECT_EQ(home->troopImage->sprite, "battle/cat-ninja-0");

        switch (c.start)
        {
        case Start::Arcade:
            m->OnClick_StartOfflineBotGame();
            break;
        case Start::Story:
            m->OnClick_StartSPGame();
            break;
        case Start::Fallback:
            m->OnClick_StartMatchmakingMP();
            // This device has no hub, so the search finds nobody. The 31 game seconds carry it
            // past the end of the search, where the match against the computer takes over.
            d.world.StepSeconds(31.f);
            break;
        }
        // Waiting for the room as well as the scene matters, because the checks below read the
        // properties the local player carries in the room.
        ASSERT_TRUE(d.world.StepUntil([&] { return d.sceneName() == "GameScene2" && d.net->inRoom(); }, 600));
        // What the match screen shows for the local player (its own tests cover that).
        const engine::net::PlayerInfo* me = d.net->localPlayer();
        EXPECT_EQ(Property(me, "Avatar"), "Tuxedo");
        EXPECT_EQ(Property(me, "Troops"), "Ninja");
        EXPECT_EQ(Property(me, "House"), "Lighthouse");
    }
}

TEST_F(MenuProfile, SettingsSlidersAreKeptAcrossARestart)
{
    // Declared outside the inner scope so that the folder outlives the first device and is still
    // there for the second.
    testing_support::TempDir dir;
    {
        MenuDevice d(1234, nullptr, "A", {}, dir.path());
        engine::ui::ScreenManager::Instance()->Show("settings_screen");
        d.world.Step();
        d.menu()->components.musicSlider->SetValue(0.2f);
        d.menu()->components.soundEffectSlider->SetValue(0.9f);
        d.menu()->components.vibrateToggle->SetIsOn(false);
        // No save is requested here: the values have to reach the disk through the menu's own
        // handling or the closing of the device at the end of this scope.
        d.world.Step(2);
    }
    MenuDevice again(1234, nullptr, "A", {}, dir.path());
    engine::ui::ScreenManager::Instance()->Show("settings_screen");
    again.world.Step();
    // The small tolerance allows for rounding when a float is written out and read back.
    EXPECT_NEAR(again.menu()->components.musicSlider->value(), 0.2f, 1e-4);
    EXPECT_NEAR(again.menu()->components.soundEffectSlider->value(), 0.9f, 1e-4);
    EXPECT_FALSE(again.menu()->components.vibrateToggle->isOn());
}

TEST_F(MenuProfile, DamagedSaveIsToldOnceAndItsCopyKept)
{
    testing_support::TempDir dir;
    // Must be in place before the device is built, since the save is read during start-up.
    ASSERT_TRUE(engine::WriteFileAtomic(dir.path() / "save.json", "garbage, not a save"));
    {
        MenuDevice d(1234, nullptr, "A", {}, dir.path());
        DialogPanel* dialog = DialogPanel::Instance();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isShown());
        ASSERT_TRUE(dialog->contentText);
        // The message has to name the copy, so the player knows where the old file went.
        EXPECT_NE(dialog->contentText->text().find("save.json.discarded"), std::string::npos);
        EXPECT_TRUE(d.world.log().Contains("[SaveStore.Read] Save file load error:"));
        auto kept = engine::ReadFile(dir.path() / "save.json.discarded");
        ASSERT_TRUE(kept);
        // The copy must hold the damaged bytes unchanged; a rewritten or repaired version would
        // lose what might still be recovered.
        EXPECT_EQ(*kept, "garbage, not a save");
        dialog->ClosePanel();
        d.world.Step(2);
        PlayerLocalData::Instance()->SetMMR(1200);
        // Writes a valid file where the damaged one was. The rating of 1200 marks it, so the next
        // start can show that it read this save and not the defaults.
        SaveStore::Instance()->SaveAll(false);
    }
    // The next start reads the new save and has nothing to tell.
    MenuDevice again(1234, nullptr, "A", {}, dir.path());
    // Having no dialog at all is as good as a hidden one, so a null instance passes.
    EXPECT_FALSE(DialogPanel::Instance() && DialogPanel::Instance()->isShown());
    EXPECT_EQ(PlayerLocalData::Instance()->MMR(), 1200);
}

TEST_F(MenuProfile, ChoicesLeftWithEscapeAreSaved)
{
    // My Cat and Settings, each left with the Escape key as a player leaves them.
    for (const char* screen : {"avatar_select", "settings_screen"})
    {
        SCOPED_TRACE(screen);
        // A folder for each screen, so the second round cannot read what the first one saved.
        testing_support::TempDir dir;
        {
            MenuDevice d(1234, nullptr, "A", {}, dir.path());
            d.world.Step(2);
            auto* sm = engine::ui::ScreenManager::Instance();
            ASSERT_TRUE(sm->Show(screen));
            d.world.Step();
            if (std::string(screen) == "avatar_select")
                ASSERT_TRUE(Choose(d.menu()->components.avatarPanel.Get(), "Tuxedo"));
            else
                d.menu()->components.musicSlider->SetValue(0.3f);
            d.world.Step();
            engine::Input& in = engine::Input::Of(d.world.engine());
            in.KeyDown(engine::Key::Escape);
            d.world.Step();
            // The release gets its own frame, so Escape is seen as one complete key press.
            in.KeyUp(engine::Key::Escape);
            d.world.Step();
            EXPECT_EQ(sm->current(), "home");
        }
        // A restart reads what was left on disk.
        MenuDevice again(1234, nullptr, "A", {}, dir.path());
        // The avatar is read straight from the player's data, while the music level is read
        // through the slider, which needs its screen opened first.
        if (std::string(screen) == "avatar_select")
            EXPECT_EQ(PlayerLocalData::Instance()->GetCurrentCustomization(CustomizationType::Avatar),
                      "Tuxedo");
        else
        {
            engine::ui::ScreenManager::Instance()->Show("settings_screen");
            again.world.Step();
            EXPECT_NEAR(again.menu()->components.musicSlider->value(), 0.3f, 1e-4);
        }
    }
}

TEST_F(MenuProfile, ANewPlayersNameIsKeptAndATypedOneSurvivesQuittingFromTheMenu)
{
    testing_support::TempDir dir;
    std::string first;
    {
        MenuDevice d(1234, nullptr, "A", {}, dir.path());
        first = PlayerLocalData::Instance()->LocalName();
        // The name a new player is given must be there without anything having been typed, and
        // have at least two characters.
        ASSERT_GT(first.size(), 1u);
    }
    {
        // Another launch, another seed: the same name.
        MenuDevice d(99, nullptr, "A", {}, dir.path());
        // The seed changes from 1234 to 99, so a name drawn afresh would be likely to differ. The
        // same name therefore points to the saved one.
        EXPECT_EQ(PlayerLocalData::Instance()->LocalName(), first);
        // The player types a new name and quits with the menu's Quit button.
        d.menu()->components.consentPanel->SetActive(false); // answered another time
        engine::ui::TextField* field = d.menu()->components.nicknameField->inputField.Get();
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(ClickOn(d.world, field->gameObject()));
        // Cleared first because typed text is added to what the field holds; otherwise the result
        // would be the old name followed by the new one.
        field->SetText("");
        engine::Input::Of(d.world.engine()).TextInput("Captain Whiskers");
        d.world.Step();
        // The button is found from the field's grandparent, so the test depends on the field and
        // Quit keeping this place in the hierarchy.
        engine::Transform* quit = field->transform().parent()->parent()->Find("Quit");
        ASSERT_NE(quit, nullptr);
        // Editing is not ended by hand: the field is still in use when Quit is pressed, so that
        // click has to store the name before the game closes.
        ASSERT_TRUE(ClickOn(d.world, quit->gameObject()));
        EXPECT_TRUE(d.world.engine().quitRequested());
    }
    MenuDevice again(5, nullptr, "A", {}, dir.path());
    EXPECT_EQ(PlayerLocalData::Instance()->LocalName(), "Captain Whiskers");
    // Both the stored name and the field are checked, as the field could show an old name even
    // when the data is right.
    EXPECT_EQ(again.menu()->components.nicknameField->inputField->text(), "Captain Whiskers");
}

TEST_F(MenuProfile, AClearedNameGoesBackToTheLastOne)
{
    MenuDevice d;
    const std::string name = PlayerLocalData::Instance()->LocalName();
    engine::ui::TextField* field = d.menu()->components.nicknameField->inputField.Get();
    // Three spaces are not an empty string, so this case needs the name to be judged by its
    // visible characters and not by its length.
    for (const char* typed : {"", "   "})
    {
        SCOPED_TRACE(std::string("'") + typed + "'");
        field->Focus();
        field->SetText(typed);
        // Ending the edit is what hands the text over; setting it alone leaves the stored name as
        // it was.
        field->EndEdit();
        d.world.Step();
        EXPECT_EQ(PlayerLocalData::Instance()->LocalName(), name);
        EXPECT_EQ(PlayerLocalData::Instance()->NickName(), name);
        EXPECT_EQ(field->text(), name);
    }
}

TEST_F(MenuProfile, ASaveThatCannotBeOpenedIsKeptToldAndNeverWrittenOver)
{
    testing_support::TempDir dir;
    {
        MenuDevice d(1234, nullptr, "A", {}, dir.path());
        PlayerLocalData::Instance()->SetMMR(1400);
        SaveStore::Instance()->SaveAll(false);
    }
    // The exact bytes are kept for comparing with the file after the unreadable session.
    const auto saved = engine::ReadFile(dir.path() / "save.json");
    ASSERT_TRUE(saved);
    // The tests run as root, for whom no access right stops a read: a folder in the
    // save's place cannot be read either. The save goes inside it for later.
    std::filesystem::rename(dir.path() / "save.json", dir.path() / "kept");
    // The order is forced: a folder cannot be created while a file has its name, and the save
    // cannot go inside before the folder exists.
    std::filesystem::create_directory(dir.path() / "save.json");
    std::filesystem::rename(dir.path() / "kept", dir.path() / "save.json" / "kept");
    {
        MenuDevice d(1234, nullptr, "A", {}, dir.path());
        DialogPanel* dialog = DialogPanel::Instance();
        ASSERT_TRUE(dialog && dialog->isShown());
        EXPECT_EQ(dialog->contentText->text(), SaveStore::kUnreadableText);
        // This state is apart from a damaged save: the contents could not be looked at, so nothing
        // is known to be wrong with them and nothing may replace them.
        EXPECT_TRUE(SaveStore::Instance()->saveUnreadable());
        // The game goes on; saves leave the file alone and the player is told once.
        dialog->ClosePanel();
        // 900 differs from the stored 1400, so a save that did go through, or a later reload that
        // did not, would show.
        PlayerLocalData::Instance()->SetMMR(900);
        SaveStore::Instance()->SaveAll(true);
        engine::ui::ScreenManager::Instance()->Show("settings_screen");
        d.world.Step();
        engine::ui::ScreenManager::Instance()->Back();
        d.world.Step(3);
        EXPECT_FALSE(dialog->isShown());
        EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "save.json"));
        // The whole results are compared, so a file that has gone missing fails here just as a
        // changed one does.
        EXPECT_EQ(engine::ReadFile(dir.path() / "save.json" / "kept"), saved);

        // Readable again (the player fixed it): the stored progress comes back.
        std::filesystem::rename(dir.path() / "save.json" / "kept", dir.path() / "kept");
        // This call removes a folder only when it is empty, so the save has to be moved out first.
        std::filesystem::remove(dir.path() / "save.json");
        std::filesystem::rename(dir.path() / "kept", dir.path() / "save.json");
        SaveStore::Instance()->SaveAll(false);
        // Memory held 900 when SaveAll was called. Getting 1400 shows that the store read the file
        // again and let it win instead of writing over it.
        EXPECT_EQ(PlayerLocalData::Instance()->MMR(), 1400);
    }
}

TEST_F(MenuProfile, ASaveThatCannotBeWrittenIsToldOnceAndTriedAgain)
{
    testing_support::TempDir dir;
    // A folder where the save's next copy is written stops every write, even as root.
    std::filesystem::create_directories(dir.path() / "save.json.new.tmp" / "blocker");
    MenuDevice d(1234, nullptr, "A", {}, dir.path());
    SaveStore* store = SaveStore::Instance();
    store->SaveAll(false);
    // The failure has to be remembered as well as shown, so that later saves can try again.
    EXPECT_TRUE(store->lastWriteFailed());
    DialogPanel* dialog = DialogPanel::Instance();
    ASSERT_TRUE(dialog && dialog->isShown());
    EXPECT_EQ(dialog->contentText->text(), SaveStore::kUnwritableText);
    dialog->ClosePanel();
    PlayerLocalData::Instance()->SetMMR(1234);
    // The second save fails for the same reason as the first, but the dialog the player has closed
    // must stay closed.
    store->SaveAll(false);
    d.world.Step(3);
    EXPECT_FALSE(dialog->isShown()) << "told once";

    // The folder holds another one, so it has to be removed with its contents before the path is
    // free for writing.
    std::filesystem::remove_all(dir.path() / "save.json.new.tmp");
    PlayerLocalData::Instance()->SetMMR(1250);
    store->SaveAll(false);
    EXPECT_FALSE(store->lastWriteFailed());
    const auto text = engine::ReadFile(dir.path() / "save.json");
    ASSERT_TRUE(text);
    // 1250 was set after the obstacle went away, so finding it shows that this last save reached
    // the file. The rating set during the failure was 1234 and would not match.
    EXPECT_NE(text->find("1250"), std::string::npos);
}

TEST_F(MenuProfile, TheMouseWheelScrollsTheMyCatGrid)
{
    MenuDevice d;
    // Hidden so that the consent panel does not lie over the grid and take the wheel in its place.
    d.menu()->components.consentPanel->SetActive(false);
    engine::ui::ScreenManager::Instance()->Show("avatar_select");
    d.world.Step(3);
    ProfileCustomizationTab* tab = d.menu()->components.avatarPanel.Get();
    ASSERT_TRUE(tab && tab->listParent);
    auto* content = &engine::ui::RectOf(*tab->listParent);
    engine::ui::ScrollList* list = nullptr;
    // Climbs from the list's parent to the nearest ancestor that scrolls, so the test does not
    // depend on how many layers lie between.
    for (engine::Transform* t = tab->listParent->transform().parent(); t && !list; t = t->parent())
        list = t->gameObject().GetComponent<engine::ui::ScrollList>();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->ScrollRange().y, 0.f) << "more cats than fit, so there is something to scroll";
    const float before = content->anchoredPosition.y;
    // Over a cat of the grid, as the player's mouse would be.
    const engine::Vec2 at = engine::ui::RectOf(list->gameObject()).WorldRect().Center();
    engine::Input& in = engine::Input::Of(d.world.engine());
    in.PointerMove(at);
    // The pointer's new place gets a frame to register before the wheel turns, since the wheel
    // acts on what lies under the pointer.
    d.world.Step();
    in.Scroll({0.f, -120.f}); // the window's three notches of the wheel turned down
    d.world.Step(2);
    EXPECT_GT(content->anchoredPosition.y, before) << "the cats further down come up";
    const float down = content->anchoredPosition.y;
    // One notch the other way: three notches were 120, so one is 40. The content must move back,
    // whatever the exact distance.
    in.Scroll({0.f, 40.f});
    d.world.Step(2);
    EXPECT_LT(content->anchoredPosition.y, down);
}
