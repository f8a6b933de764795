// The player's own choices and settings as the menu keeps them: the cat chosen in
// "My Cat" on the home screen and in the match, the settings sliders across a
// restart, and a damaged save told to the player.
#include "MenuFixture.h"

#include "engine/core/FileUtil.h"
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

class MenuProfile : public FreshMenuTest
{
};

// Presses the entry `name` in a customization tab, as the player would.
bool Choose(ProfileCustomizationTab* tab, const std::string& name)
{
    // A missing tab or list gives false, which fails the caller's assertion instead of crashing
    // the test.
    if (!tab || !tab->listParent) return false;
    // Looks at direct children of the list and presses the first button whose name matches
    // exactly; children without an AvatarButton are skipped.
    for (engine::Transform* child : tab->listParent->transform().children())
        if (auto* b = child->gameObject().GetComponent<AvatarButton>(); b && b->customizationName == name)
        {
            b->SelectCustomization();
            return true;
        }
    return false;
}

std::string Property(const engine::net::PlayerInfo* p, const std::string& key)
{
    // A missing player and a missing key both read as an empty string, so the comparisons below
    // fail with a readable message rather than a null access.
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
    // Each way into a match gets its own device, so the cat is chosen afresh every time and no
    // case leans on the one before it.
    for (Case c : {Case{"arcade", Start::Arcade}, Case{"story level", Start::Story},
                   Case{"matchmaking fallback", Start::Fallback}})
    {
        SCOPED_TRACE(c.name);
        MenuDevice d;
        // The ninja skin unlocks with its achievement.
        PlayerLocalData::Instance()->Stats().Set(Category::UsedAllLetters, 1);
        engine::ui::ScreenManager::Instance()->Show("avatar_select");
        d.world.Step();
        MainMenuManager* m = d.menu();
        ASSERT_TRUE(Choose(m->components.avatarPanel.Get(), "Tuxedo"));
        ASSERT_TRUE(Choose(m->components.troopPanel.Get(), "Ninja"));
        ASSERT_TRUE(Choose(m->components.housePanel.Get(), "Lighthouse"));
        // The choices were made on avatar_select; going back and stepping two frames comes before
        // the home view's pictures are read.
        engine::ui::ScreenManager::Instance()->Back();
        d.world.Step(2);

        auto* home = d.world.scene().FindObjectOfType<HomeCustomizationView>(true);
        ASSERT_NE(home, nullptr);
        EXPECT_EQ(home->avatarImage->sprite, "customizations/avatar-tuxedo");
        EXPECT_EQ(home->houseImage->sprite, "customizations/house-lighthouse");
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
            // Nobody else is on this device's network, so the search is left to run for 31 seconds
            // of game time to reach the fallback match.
            d.world.StepSeconds(31.f);
            break;
        }
        // Waits for the room as well as the scene, because the checks below read properties from
        // the local network player.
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
    // Outlives both devices, so the second one starts from the files the first one left.
    testing_support::TempDir dir;
    {
        // The inner scope destroys the first device before the second is built. Without it the two
        // would overlap and this would not be a restart.
        MenuDevice d(1234, nullptr, "A", {}, dir.path());
        engine::ui::ScreenManager::Instance()->Show("settings_screen");
        d.world.Step();
        d.menu()->components.musicSlider->SetValue(0.2f);
        d.menu()->components.soundEffectSlider->SetValue(0.9f);
        d.menu()->components.vibrateToggle->SetIsOn(false);
        d.world.Step(2);
    }
    MenuDevice again(1234, nullptr, "A", {}, dir.path());
    engine::ui::ScreenManager::Instance()->Show("settings_screen");
    again.world.Step();
    // The tolerance leaves room for rounding on the way through the save: 0.20005 would pass for
    // 0.2, but 0.2002 would not.
    EXPECT_NEAR(again.menu()->components.musicSlider->value(), 0.2f, 1e-4);
    EXPECT_NEAR(again.menu()->components.soundEffectSlider->value(), 0.9f, 1e-4);
    EXPECT_FALSE(again.menu()->components.vibrateToggle->isOn());
}

TEST_F(MenuProfile, DamagedSaveIsToldOnceAndItsCopyKept)
{
    testing_support::TempDir dir;
    // The damaged file has to be in place before the device is built, since the dialog is expected
    // as soon as construction ends.
    ASSERT_TRUE(engine::WriteFileAtomic(dir.path() / "save.json", "garbage, not a save"));
    {
        MenuDevice d(1234, nullptr, "A", {}, dir.path());
        DialogPanel* dialog = DialogPanel::Instance();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isShown());
        ASSERT_TRUE(dialog->contentText);
        // The message has to name the copy, so the player can find what was set aside.
        EXPECT_NE(dialog->contentText->text().find("save.json.discarded"), std::string::npos);
        EXPECT_TRUE(d.world.log().Contains("[SaveStore.Read] Save file load error:"));
        auto kept = engine::ReadFile(dir.path() / "save.json.discarded");
        ASSERT_TRUE(kept);
        // The copy must hold the damaged content unchanged, not a repaired or emptied version.
        EXPECT_EQ(*kept, "garbage, not a save");
        dialog->ClosePanel();
        d.world.Step(2);
        // A rating set here and saved gives the second start a value to recognise, written where
        // the garbage used to be.
        PlayerLocalData::Instance()->SetMMR(1200);
        SaveStore::Instance()->SaveAll(false);
    }
    // The next start reads the new save and has nothing to tell.
    MenuDevice again(1234, nullptr, "A", {}, dir.path());
    // Passes when there is no dialog panel at all as well as when there is one that isn't shown.
    EXPECT_FALSE(DialogPanel::Instance() && DialogPanel::Instance()->isShown());
    // Reading back 1200 shows that the new save was loaded; a quiet start alone could also mean
    // that the player's data began from nothing.
    EXPECT_EQ(PlayerLocalData::Instance()->MMR(), 1200);
}
