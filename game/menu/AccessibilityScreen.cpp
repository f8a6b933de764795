/*
 * Builds the accessibility screen in code and keeps its controls in step with the stored settings.
 * The switches and the size button write through Change, which replaces the whole settings value
 * after a single edit, and OnEnable goes the other way, from the settings to the controls. The
 * panel component sits on the screen object and reaches the controls through references that the
 * builder fills in last.
 */
#include "game/menu/AccessibilityScreen.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/ScreenManager.h"
#include "engine/ui/UiFactory.h"
#include "game/profile/SaveStore.h"
#include "game/ui/Accessibility.h"

#include <functional>

namespace lexiclaw
{

using namespace engine;
using namespace engine::ui;

namespace
{

// Edits a copy, so the fields an edit does not touch keep their current values and Set receives a
// complete result. With no current engine the edit is not run and nothing is stored.
void Change(const std::function<void(AccessibilitySettings&)>& edit)
{
    Engine* e = Engine::Current();
    if (!e) return;
    AccessibilitySettings s = Accessibility::Of(*e).settings();
    edit(s);
    Accessibility::Of(*e).Set(s);
}

// The box is 760 by 90 and the text wraps inside it. The text is returned so that a caller can
// override these defaults, as the sample line below does.
Text* Caption(Transform& parent, const std::string& text, Vec2 pos)
{
    const UiStyle& style = UiStyle::Default();
    Text* t = CreateText(parent, "Caption", text, 32.f, style.ink);
    t->SetAlign(TextAlign::Left);
    t->wrap = true;
    RectOf(t->gameObject()).sizeDelta = {760.f, 90.f};
    RectOf(t->gameObject()).anchoredPosition = pos;
    return t;
}

} // namespace

std::string AccessibilityPanel::TextSizeLabel()
{
    switch (Accessibility::Current().textSize)
    {
    case TextSize::Large:
        return "Text size: Large";
    case TextSize::Larger:
        return "Text size: Larger";
    // Normal leaves the switch for the last return, which also catches a value outside the three
    // names, so there is a label for every input.
    case TextSize::Normal:
        break;
    }
    return "Text size: Normal";
}

void AccessibilityPanel::OnEnable()
{
    const AccessibilitySettings& s = Accessibility::Current();
    // Passing false keeps the switch's handler out of this, which would otherwise write the value
    // just read back through Change. The references are empty until the builder assigns them,
    // hence the test on each.
    if (Toggle* t = colourBlindToggle.Get()) t->SetIsOn(s.colourBlindSides, false);
    if (Toggle* t = reducedMotionToggle.Get()) t->SetIsOn(s.reducedMotion, false);
    if (Toggle* t = highContrastToggle.Get()) t->SetIsOn(s.highContrastWheel, false);
    if (Button* b = textSizeButton.Get())
        if (Text* label = b->label.Get()) label->SetText(TextSizeLabel());
}

void AccessibilityPanel::NextTextSize()
{
    // The arithmetic needs the sizes numbered 0, 1, 2 in the order they cycle: (2 + 1) % 3 = 0
    // goes from the last back to the first. A further size would need a larger divisor here and
    // its own case in TextSizeLabel.
    Change([](AccessibilitySettings& s) { s.textSize = TextSize((int(s.textSize) + 1) % 3); });
    // Has to follow Change, because TextSizeLabel reads the current settings and is not told the
    // new size.
    if (Button* b = textSizeButton.Get())
        if (Text* label = b->label.Get()) label->SetText(TextSizeLabel());
}

void BuildAccessibilityScreen(Transform& screens, Transform& settingsScreen, Vec2 buttonPos)
{
    const UiStyle& style = UiStyle::Default();
    Button* open =
        CreateButton(settingsScreen, "Accessibility", "Accessibility", ButtonKind::Secondary, {760.f, 130.f});
    RectOf(open->gameObject()).anchoredPosition = buttonPos;
    if (Text* label = open->label.Get()) MakeGrowable(*label, 760.f - 36.f);
    open->onClick.Add(
        []
        {
            if (auto* sm = ScreenManager::Instance()) sm->Show("accessibility");
        });

    GameObject* screen = CreateElement(screens, "screen_accessibility");
    RectOf(*screen).Stretch();
    // This id must stay equal to the string the open button passes to Show, or the button finds no
    // such screen.
    screen->AddComponent<UiScreen>("accessibility");
    screen->AddComponent<CanvasGroup>();
    Transform& s = screen->transform();
    Text* title = CreateText(s, "Title", "<b>Accessibility</b>", 92.f, style.cream);
    title->SetRichText(true);
    title->SetAlign(TextAlign::Center);
    RectOf(title->gameObject()).sizeDelta = {1000.f, 150.f};
    RectOf(title->gameObject()).anchoredPosition = {0.f, 760.f};

    GameObject* card = CreatePanel(s, "Card", {940.f, 1240.f});
    RectOf(*card).anchoredPosition = {0.f, 40.f};
    Transform& c = card->transform();
    auto* panel = screen->AddComponent<AccessibilityPanel>();

    Toggle* colourBlind = CreateToggle(c, "ColourBlindSides", "Colour-blind safe sides", {800.f, 100.f});
    RectOf(colourBlind->gameObject()).anchoredPosition = {0.f, 500.f};
    // The captions keep their size: three lines at the largest would run into the switches.
    Caption(c, "Round badges and stripes for you, square badges and dots for them, in blue and orange",
            {0.f, 405.f});
    // The handler captures no widget or panel: the new state arrives as its argument and is copied
    // into the edit that Change runs.
    colourBlind->onValueChanged.Add([](bool on)
                                    { Change([on](AccessibilitySettings& a) { a.colourBlindSides = on; }); });

    Button* textSize = CreateButton(c, "TextSize", AccessibilityPanel::TextSizeLabel(), ButtonKind::Secondary,
                                    {800.f, 130.f});
    RectOf(textSize->gameObject()).anchoredPosition = {0.f, 250.f};
    // Its own label shows the size it names as soon as it is pressed.
    if (Text* label = textSize->label.Get()) MakeGrowable(*label, 800.f - 36.f);
    // The click handler outlives this function, so it holds a Ref and tests it at each press
    // instead of keeping the raw pointer.
    const Ref<AccessibilityPanel> ref(panel);
    textSize->onClick.Add(
        [ref]
        {
            if (ref) ref->NextTextSize();
        });
    // Unlike the other captions this one is made growable, so it previews the chosen size. It gets
    // a box of 800 by 110 in place of Caption's 760 by 90.
    Text* sample = Caption(c, "Words, messages and dialogs grow with this size.", {0.f, 140.f});
    sample->SetAlign(TextAlign::Center);
    RectOf(sample->gameObject()).sizeDelta = {800.f, 110.f};
    MakeGrowable(*sample);

    Toggle* motion = CreateToggle(c, "ReducedMotion", "Reduced motion", {800.f, 100.f});
    RectOf(motion->gameObject()).anchoredPosition = {0.f, -20.f};
    Caption(c, "No shaking, bouncing or page turns; fades are instant", {0.f, -115.f});
    motion->onValueChanged.Add([](bool on)
                               { Change([on](AccessibilitySettings& a) { a.reducedMotion = on; }); });

    Toggle* contrast = CreateToggle(c, "HighContrastWheel", "High-contrast wheel", {800.f, 100.f});
    RectOf(contrast->gameObject()).anchoredPosition = {0.f, -260.f};
    Caption(c, "Dark tiles, light letters and thick outlines on the letter wheel", {0.f, -355.f});
    contrast->onValueChanged.Add([](bool on)
                                 { Change([on](AccessibilitySettings& a) { a.highContrastWheel = on; }); });

    // The switches are created without a state, so they show the stored one only when OnEnable
    // runs with these links set. NextTextSize needs the button link to renew its label.
    panel->colourBlindToggle = colourBlind;
    panel->textSizeButton = textSize;
    panel->reducedMotionToggle = motion;
    panel->highContrastToggle = contrast;

    Button* back = CreateButton(s, "Back", "Back", ButtonKind::Secondary, {400.f, 140.f});
    RectOf(back->gameObject()).anchoredPosition = {0.f, -780.f};
    if (Text* label = back->label.Get()) MakeGrowable(*label, 400.f - 36.f);
    // The store and the screen manager are tested separately, so a missing store does not keep the
    // player on this screen.
    back->onClick.Add(
        []
        {
            // Saved on the way out too, as the settings screen does.
            if (SaveStore* store = SaveStore::Instance()) store->SaveAll(true);
            if (auto* sm = ScreenManager::Instance()) sm->Back();
        });
}

} // namespace lexiclaw
