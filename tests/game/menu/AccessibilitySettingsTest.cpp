// The settings screen's accessibility block as a player uses it: opened from
// Settings, each switch applied at once, and all of them back after a restart
// through the real save file.
#include "MenuFixture.h"

#include "engine/core/GameObject.h"
#include "engine/core/Tween.h"
#include "engine/ui/Selectable.h"
#include "game/menu/AccessibilityScreen.h"
#include "game/ui/Accessibility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

using namespace lexiclaw;
using namespace menu_test;

namespace
{

// Drives the accessibility options through the real menu and then checks how their JSON is read.
// The menu test presses its way from Settings to the accessibility screen, changes each option and
// reads the result from the shared settings, the tween system and the button labels. A second
// device on the same directory then has to come up with the same choices. The last test needs no
// menu and feeds damaged and complete JSON straight to the settings type.
class AccessibilitySettingsMenu : public FreshMenuTest
{
};

// Searches depth first below root, without testing root itself. An object with the right name but
// no T does not end the search, which goes on into its children and siblings.
template <typename T> T* Named(engine::Transform& root, std::string_view name)
{
    for (engine::Transform* child : root.children())
    {
        if (child->gameObject().name() == name)
            if (T* c = child->gameObject().GetComponent<T>()) return c;
        if (T* c = Named<T>(*child, name)) return c;
    }
    return nullptr;
}

engine::Transform& ScreenRoot(MenuDevice& d, const std::string& id)
{
    // The object name is the id behind a fixed prefix, so "settings_screen" is found as
    // "screen_settings_screen".
    engine::GameObject* s = d.world.engine().scenes().Find("screen_" + id);
    EXPECT_NE(s, nullptr) << id;
    return s->transform();
}

TEST_F(AccessibilitySettingsMenu, ChosenOnTheSettingsScreenTheyApplyAtOnceAndStickAcrossARestart)
{
    // Declared outside the block so that the directory outlives the first device and the second
    // can load from it.
    testing_support::TempDir dir;
    {
        MenuDevice d(1234, nullptr, "A", {}, dir.path());
        engine::ui::ScreenManager::Instance()->Show("settings_screen");
        d.world.Step();
        engine::Transform& settings = ScreenRoot(d, "settings_screen");
        auto* open = Named<engine::ui::Button>(settings, "Accessibility");
        ASSERT_NE(open, nullptr) << "Settings has an Accessibility button";
        open->Press();
        d.world.Step();
        ASSERT_EQ(d.screen(), "accessibility");
        engine::Transform& screen = ScreenRoot(d, "accessibility");
        auto* colourBlind = Named<engine::ui::Toggle>(screen, "ColourBlindSides");
        auto* motion = Named<engine::ui::Toggle>(screen, "ReducedMotion");
        auto* contrast = Named<engine::ui::Toggle>(screen, "HighContrastWheel");
        auto* textSize = Named<engine::ui::Button>(screen, "TextSize");
        ASSERT_TRUE(colourBlind && motion && contrast && textSize);
        EXPECT_FALSE(colourBlind->isOn());
        EXPECT_EQ(textSize->label->text(), "Text size: Normal");

        // No Step runs between these changes and the reads below, which is what proves that they
        // apply at once.
        colourBlind->SetIsOn(true);
        motion->SetIsOn(true);
        contrast->SetIsOn(true);
        // Each press moves one size on, from Normal to Large to Larger, and the label follows
        // within the same call.
        textSize->Press();
        EXPECT_EQ(textSize->label->text(), "Text size: Large");
        textSize->Press();
        EXPECT_EQ(textSize->label->text(), "Text size: Larger");
        const AccessibilitySettings& now = Accessibility::Of(d.world.engine()).settings();
        EXPECT_TRUE(now.colourBlindSides);
        EXPECT_TRUE(now.reducedMotion);
        EXPECT_TRUE(now.highContrastWheel);
        EXPECT_EQ(now.textSize, TextSize::Larger);
        EXPECT_TRUE(d.world.engine().tweens().reducedMotion) << "reduced motion applies at once";
        d.world.Step(2);
        // Button labels grow with the size, the one just pressed too, and stay on their buttons.
        const std::pair<engine::Transform*, const char*> buttons[] = {{&screen, "TextSize"},
                                                                      {&screen, "Back"},
                                                                      {&settings, "Privacy"},
                                                                      {&settings, "Support"},
                                                                      {&settings, "Accessibility"}};
        // Three of the buttons are on the Settings screen, which is not the current one, so the
        // new size has to reach screens in the background too.
        for (const auto& [root, name] : buttons)
        {
            SCOPED_TRACE(name);
            auto* b = Named<engine::ui::Button>(*root, name);
            ASSERT_NE(b, nullptr);
            const float height = engine::ui::RectOf(b->gameObject()).sizeDelta.y;
            // The normal size is 42% of the button height, capped at 52, and Larger multiplies it
            // by 1.3. A height of 100 gives 42 and then 54.6; from about 124 upwards the result
            // stays at 67.6.
            EXPECT_FLOAT_EQ(b->label->fontSize(), std::min(52.f, height * 0.42f) * 1.3f);
            // The text must leave 30 units of the width free, so a button 400 wide allows a label
            // of at most 370.
            EXPECT_LE(b->label->layout().blockSize().x,
                      engine::ui::RectOf(b->gameObject()).sizeDelta.x - 30.f);
        }
    }
    MenuDevice again(1234, nullptr, "A", {}, dir.path());
    const AccessibilitySettings& loaded = Accessibility::Of(again.world.engine()).settings();
    EXPECT_TRUE(loaded.colourBlindSides);
    EXPECT_TRUE(loaded.reducedMotion);
    EXPECT_TRUE(loaded.highContrastWheel);
    EXPECT_EQ(loaded.textSize, TextSize::Larger);
    // Read before the accessibility screen is shown, so the loaded setting must reach the tweens
    // without it.
    EXPECT_TRUE(again.world.engine().tweens().reducedMotion);
    engine::ui::ScreenManager::Instance()->Show("accessibility");
    again.world.Step();
    engine::Transform& screen = ScreenRoot(again, "accessibility");
    EXPECT_TRUE(Named<engine::ui::Toggle>(screen, "ColourBlindSides")->isOn());
    EXPECT_TRUE(Named<engine::ui::Toggle>(screen, "ReducedMotion")->isOn());
    EXPECT_TRUE(Named<engine::ui::Toggle>(screen, "HighContrastWheel")->isOn());
    EXPECT_EQ(Named<engine::ui::Button>(screen, "TextSize")->label->text(), "Text size: Larger");

    // Back leaves for Settings; the choices there are unchanged.
    Named<engine::ui::Button>(screen, "Back")->Press();
    again.world.Step();
    EXPECT_NE(again.screen(), "accessibility");
}

TEST(AccessibilitySettings, ABrokenSectionKeepsTheDefaultsForWhatItCannotRead)
{
    struct Case
    {
        const char* json;
        AccessibilitySettings expected;
    };
    AccessibilitySettings onlyMotion;
    onlyMotion.reducedMotion = true;
    AccessibilitySettings large;
    large.textSize = TextSize::Large;
    // A value of the wrong type or out of range costs only its own field: in the second case 9 is
    // no text size and "yes" is no boolean, but reducedMotion is still taken. In the third, 1
    // reads as Large.
    const Case cases[] = {
        {R"("not an object")", {}},
        {R"({"reducedMotion":true,"textSize":9,"colourBlindSides":"yes"})", onlyMotion},
        {R"({"textSize":1,"highContrastWheel":0})", large},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(AccessibilitySettings::FromJson(nlohmann::json::parse(c.json)), c.expected);
    }
    // With the switches on and the size at Larger, a field dropped on the way out or back would
    // return as its default and break the equality.
    AccessibilitySettings all{true, TextSize::Larger, true, true};
    EXPECT_EQ(AccessibilitySettings::FromJson(all.ToJson()), all);
}

} // namespace
