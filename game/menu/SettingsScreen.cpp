// The settings: music, sound effects, vibration, privacy, support and accessibility.
#include "game/menu/MenuScreens.h"

#include "game/match/ui/SoundSettingsLabels.h"
#include "game/menu/AccessibilityScreen.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/MainMenuNetwork.h"
#include "game/menu/MenuScreenKit.h"
#include "game/menu/UIController.h"
#include "game/ui/Accessibility.h"

namespace lexiclaw
{

using namespace engine;
using namespace engine::ui;
using namespace menukit;

// Lays out the sound card and the buttons below it, then wires each control to the controller or
// the manager. No stored volume or vibration value is read here; the controls are kept in the
// menu's components.
void BuildSettingsScreen(const MenuScreenContext& ctx)
{
    Transform& sroot = ctx.screens;
    MainMenuComponents& mc = ctx.menu->components;
    const Ref<MainMenuManager> m(ctx.menu);
    const Ref<UIController> u(ctx.ui);
    Transform& s = NewScreen(sroot, "settings_screen");
    Title(s, "Settings");
    GameObject* card = Card(s, "SoundCard", {900.f, 700.f}, {0.f, 260.f});
    // Builds one icon, label and slider around the height y: for y = 200 the label sits at 270 and
    // the slider at 190. It captures locals by reference, so it may only be used while this
    // function runs.
    auto row = [&](const std::string& name, const std::string& text, const std::string& icon, float y)
    {
        At(CreateImage(card->transform(), name + "Icon", icon, {110.f, 110.f}, S().ink), {-340.f, y});
        Text* label =
            Label(card->transform(), name + "Label", text, 44.f, S().ink, {60.f, y + 70.f}, {600.f, 60.f});
        label->wrap = false;
        MakeGrowable(*label, 600.f);
        Slider* sl = CreateSlider(card->transform(), name + "Slider", {600.f, 70.f});
        At(sl, {60.f, y - 10.f});
        return sl;
    };
    mc.musicSlider = row("Music", soundlabels::kMusic, "icons/music", 200.f);
    mc.soundEffectSlider = row("Sounds", soundlabels::kSoundEffects, "icons/sound", 0.f);
    At(CreateImage(card->transform(), "VibrationIcon", "icons/vibration", {110.f, 110.f}, S().ink),
       {-340.f, -200.f});
    // The toggle takes its text itself, so this row needs no separate label.
    Toggle* vibrate = CreateToggle(card->transform(), "Vibrate", soundlabels::kVibration, {600.f, 90.f});
    At(vibrate, {60.f, -200.f});
    mc.vibrateToggle = vibrate;
    // This callback outlives the function, so it holds its own copy of the reference and tests it
    // on every change.
    mc.musicSlider->onValueChanged.Add(
        [u](float v)
        {
            if (u) u->SetMusicVolume(v);
        });
    mc.soundEffectSlider->onValueChanged.Add(
        [u](float v)
        {
            if (u) u->SetSoundEffectVolume(v);
        });
    vibrate->onValueChanged.Add(
        [u](bool on)
        {
            // The setting is passed as a number: 1 for on, 0 for off.
            if (u) u->SetVibrateSetting(on ? 1.f : 0.f);
        });
    // Three equal buttons on an even step under the card, the accessibility one last.
    const Vec2 choice{760.f, 130.f};
    Btn(
        s, "Privacy", "Privacy Choices", ButtonKind::Secondary, {0.f, -250.f},
        [m]
        {
            if (m) m->OnClick_AskConsentPanel();
        },
        choice);
    // One step of 160 below the button before it, which leaves a gap of 30 between heights of 130.
    Btn(s, "Support", "Help & Support", ButtonKind::Secondary, {0.f, -410.f}, ShowScreen("support"), choice);
    Btn(s, "Back", "Back", ButtonKind::Secondary, {0.f, -780.f},
        [u]
        {
            if (u) u->GameOptionsScreenBack();
        },
        {400.f, 140.f});
    // The height -570 is the next step of 160 after -410.
    BuildAccessibilityScreen(sroot, s, {0.f, -570.f});
}

} // namespace lexiclaw
