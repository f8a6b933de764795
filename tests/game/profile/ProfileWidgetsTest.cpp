// The profile's widgets, headless: customization buttons and tabs, the level track
// bar animation, the statistics card and lines.
#include "game/profile/ProfileWidgets.h"
#include "engine/ui/UiFactory.h"
#include "tests/game/profile/ProfileTestSupport.h"

#include <gtest/gtest.h>

using namespace profile_test;
using Category = PlayerStats::Category;
using testing_support::TempDir;

namespace
{

// A run with a loaded profile and a filled avatar tab on a canvas. The profile is loaded before
// the tab is built, so the buttons start from loaded data. Tests change stats or the chosen
// customization on the profile, refresh a button or the page, and then read the marks.
struct TabRun : GameRun
{
    explicit TabRun(const fs::path& dir) : GameRun(dir)
    {
        profile->LoadSave();
        engine::GameObject* canvas = engine::ui::CreateCanvas(world.scene(), "Canvas");
        tab = CreateProfileCustomizationTab(canvas->transform(), CustomizationType::Avatar);
        FillCustomizationTab(*tab);
    }
    // Compares names exactly and throws when nothing matches, so a renamed catalogue entry fails
    // the test with its name instead of leading to a null dereference.
    AvatarButton& Button(const std::string& name)
    {
        for (AvatarButton* b : tab->Buttons())
            if (b->customizationName == name) return *b;
        throw std::runtime_error("no button " + name);
    }
    // A missing object counts as off. Expecting true therefore also proves that the object exists,
    // while expecting false does not.
    static bool On(const engine::Ref<engine::GameObject>& o) { return o && o->activeSelf(); }
    ProfileCustomizationTab* tab = nullptr;
};

} // namespace

TEST(AvatarButton, MarksShowLockedUnlockedAndSelected)
{
    TempDir dir;
    TabRun run(dir.path());
    ASSERT_EQ(run.tab->Buttons().size(), run.data->customizationDataManager()->avatars.size());
    run.profile->SetCustomization(CustomizationType::Avatar, "Ginger");
    struct Case
    {
        const char* name;
        int wins;
        bool locked, selected;
    };
    // The two Calico rows differ only in the win count, which shows that the lock follows the
    // achievement's statistic. Golden stays locked even at 50 wins, because its unlock type can't
    // be met by playing.
    const Case cases[] = {
        {"Ginger", 0, false, true},  {"Tabby", 0, false, false},
        {"Calico", 0, true, false},                               // needs its achievement
        {"Calico", 1, false, false}, {"Golden", 50, true, false}, // never
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " wins " + std::to_string(c.wins));
        run.profile->Stats().Set(Category::MP_MM_Wins, c.wins);
        AvatarButton& b = run.Button(c.name);
        // The statistic was changed behind the button's back, so the marks are read only after a
        // refresh.
        b.Refresh();
        EXPECT_EQ(b.isLocked, c.locked);
        EXPECT_EQ(TabRun::On(b.lockedOverlay), c.locked);
        EXPECT_EQ(TabRun::On(b.lockedIcon), c.locked);
        EXPECT_EQ(TabRun::On(b.selectedIcon), c.selected);
    }
    // The selected mark compares names exactly, though lookups ignore case.
    run.profile->SetCustomization(CustomizationType::Avatar, "ginger");
    run.Button("Ginger").Refresh();
    EXPECT_FALSE(TabRun::On(run.Button("Ginger").selectedIcon));
}

// The rows build on each other: the choice stays Tabby through the two refused presses, moves to
// Calico once a win is recorded, then to Tuxedo. Reordering the rows changes what each one should
// expect.
TEST(AvatarButton, PressSelectsOnlyUnlockedEntriesButAlwaysPreviews)
{
    TempDir dir;
    TabRun run(dir.path());
    run.profile->SetCustomization(CustomizationType::Avatar, "Tabby");
    run.tab->UpdateCustomizationList();
    struct Case
    {
        const char* press;
        int wins;
        const char* chosen;
        bool owned, lockedBadge;
    };
    const Case cases[] = {
        {"Calico", 0, "Tabby", false, true},  // locked: previewed with the locked badge only
        {"Golden", 0, "Tabby", false, false}, // never: neither badge
        {"Calico", 1, "Calico", true, false}, // unlocked by the first win
        {"Tuxedo", 1, "Tuxedo", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.press);
        run.profile->Stats().Set(Category::MP_MM_Wins, c.wins);
        // Brings the lock states up to date with the new win count before the press, which decides
        // between selecting and only previewing.
        run.tab->RefreshPage();
        auto* button = run.Button(c.press).gameObject().GetComponent<engine::ui::Button>();
        ASSERT_NE(button, nullptr);
        // Goes through the UI button rather than calling the avatar button directly, so the wiring
        // between the two is covered as well.
        button->Press();
        EXPECT_EQ(run.profile->GetCurrentCustomization(CustomizationType::Avatar), c.chosen);
        EXPECT_EQ(run.tab->nameText->text(), c.press);
        EXPECT_EQ(run.tab->previewingCustomization.Get(), &run.Button(c.press));
        EXPECT_EQ(TabRun::On(run.tab->ownedBadge), c.owned);
        EXPECT_EQ(TabRun::On(run.tab->lockedBadge), c.lockedBadge);
        // Looks at all the buttons, since a new choice must also take the mark off the old one.
        for (AvatarButton* b : run.tab->Buttons())
            EXPECT_EQ(TabRun::On(b->selectedIcon), b->customizationName == c.chosen) << b->customizationName;
    }
    // The choice is part of the profile: it reaches the save file.
    run.store->SaveAll(false);
    // The search text has no space after the colon because the store writes compact JSON.
    EXPECT_NE(Slurp(run.store->MainPath()).find(R"("avatar":"Tuxedo")"), std::string::npos);
}

// Tabby has numbered pictures starting at "-1" and gets a sequence of at least two; Ginger has a
// single picture without a number, which must come out as a sequence of one.
TEST(AvatarButton, PreviewPlaysTheEntrysPictureSequence)
{
    TempDir dir;
    TabRun run(dir.path());
    AvatarButton& tabby = run.Button("Tabby");
    ASSERT_TRUE(tabby.animSeqHandler);
    EXPECT_GE(tabby.animSeqHandler->images.size(), 2u);
    EXPECT_EQ(tabby.animSeqHandler->images[0], "customizations/avatar-tabby-1");
    EXPECT_EQ(run.Button("Ginger").animSeqHandler->images,
              std::vector<std::string>{"customizations/avatar-ginger"});
}

namespace
{

// A progression widget on a small track of its own, so the expected numbers don't depend on the
// shipped levels. Level 1 runs from 0 to 100 points, which makes 90 points a fill of 0.9; level 2
// starts at 100 and is the last, so its bar is shown full.
struct WidgetRun
{
    WidgetRun()
    {
        engine::GameObject* canvas = engine::ui::CreateCanvas(world.scene(), "Canvas");
        w = CreateProgressionWidget(canvas->transform());
        w->config =
            QV::PlayerLevelProgression({{1, 0, 100, 100, 50, "Level 1", "Kitten", "badges/badge-01"},
                                        {2, 100, -1, 100, 50, "Level 2", "Top Cat", "badges/badge-02"}});
        w->changeRate = 60.f; // a point a frame
        w->fxLifeTime = 1.f;
    }
    bool FxOn() const { return w->levelupFX && w->levelupFX->activeSelf(); }
    testing_support::HeadlessWorld world;
    ProgressionWidget* w = nullptr;
};

// Packs a progress value into the form the widget's calls take. The level comes first here, while
// QV::Progress takes the points first.
int64_t P(int level, int points)
{
    return QV::Progress{points, level}.Packed();
}

} // namespace

// Rises from 90 to 105 points, crossing into level 2 at 100. The shadow bar shows the target at
// once, while the real bar waits half a second and then climbs a point a frame: ten points to the
// crossing, five more to the target.
TEST(ProgressionWidget, RiseAnimatesThroughTheLevelUpAndSettlesOnTheTarget)
{
    WidgetRun run;
    run.w->SetBaseProgress(P(1, 90));
    EXPECT_EQ(run.w->BadgeTitle->text(), "Kitten");
    EXPECT_FLOAT_EQ(run.w->ProgressBar->fillAmount, 0.9f);
    run.w->AnimateProgress(P(2, 105), 0.5f, true);
    EXPECT_FLOAT_EQ(run.w->ProgressBarShadow->fillAmount, 1.f); // the target lies in the last level
    run.world.StepSeconds(0.4f);
    EXPECT_EQ(run.w->currProg.points, 90); // still waiting out the delay
    EXPECT_TRUE(run.world.StepUntil([&] { return run.w->currProg.points >= 100; }, 60));
    EXPECT_TRUE(run.FxOn());
    EXPECT_EQ(run.w->BadgeTitle->text(), "Top Cat"); // the crossing shows the new level
    EXPECT_TRUE(run.world.StepUntil([&] { return !run.w->isAnimating(); }, 60));
    EXPECT_EQ(run.w->currProg, (QV::Progress{105, 2}));
    EXPECT_EQ(run.w->lastDisplayProg, (QV::Progress{105, 2}));
    EXPECT_EQ(run.w->LevelTitle->text(), "Level 2");
    EXPECT_FLOAT_EQ(run.w->ProgressBar->fillAmount, 1.f);
    EXPECT_TRUE(run.FxOn()); // stays a moment after the bar stops
    // Just past the one-second fxLifeTime set in the fixture.
    run.world.StepSeconds(1.1f);
    EXPECT_FALSE(run.FxOn());
}

TEST(ProgressionWidget, FallSameTargetHiddenWidget)
{
    WidgetRun run;
    run.w->SetBaseProgress(P(1, 60));
    // A fall inside level 1 ends at 40 of 100 points, a fill of 0.4. No level is gained, so the
    // effect must stay off.
    run.w->AnimateProgress(P(1, 40), 0.f, false);
    EXPECT_TRUE(run.world.StepUntil([&] { return !run.w->isAnimating(); }, 60));
    EXPECT_EQ(run.w->currProg, (QV::Progress{40, 1}));
    EXPECT_FLOAT_EQ(run.w->ProgressBar->fillAmount, 0.4f);
    EXPECT_FALSE(run.FxOn());

    // The same target again changes nothing.
    run.w->currProg = QV::Progress{10, 1};
    // The points were set to 10 by hand to make a skipped animation visible: if the widget didn't
    // recognise its last target, it would start moving from 10 back to 40.
    run.w->AnimateProgress(P(1, 40), 0.f, false);
    EXPECT_FALSE(run.w->isAnimating());
    EXPECT_EQ(run.w->currProg.points, 10);

    // A hidden widget jumps straight to the target.
    run.w->gameObject().SetActive(false);
    // The one-second delay must not hold up a hidden widget, so the result is checked without
    // stepping the world.
    run.w->AnimateProgress(P(2, 150), 1.f, false);
    EXPECT_FALSE(run.w->isAnimating());
    EXPECT_EQ(run.w->currProg, (QV::Progress{150, 2}));
    EXPECT_EQ(run.w->lastDisplayProg, (QV::Progress{150, 2}));

    // Hiding mid-animation leaves it showing the target next time.
    run.w->gameObject().SetActive(true);
    run.w->AnimateProgress(P(2, 400), 0.f, false);
    // Three frames at a point a frame leave the bar far short of 400, so finding 400 after hiding
    // proves the jump.
    run.world.Step(3);
    run.w->gameObject().SetActive(false);
    EXPECT_EQ(run.w->currProg, (QV::Progress{400, 2}));
    EXPECT_FALSE(run.FxOn());
}

// A word score of 0 means no best word yet and shows dashes. The statistics are set before the
// panel is created and the texts are read without a step in between, so the panel has to fill
// itself on creation.
TEST(ProfileStatPanel, ShowsBestWordArcadeScoreAndRecord)
{
    struct Case
    {
        int wordScore;
        const char* word;
        const char* bestLine;
    };
    const Case cases[] = {{0, "", "---"}, {31, "QUIZ", "QUIZ (31 points)"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bestLine);
        testing_support::HeadlessWorld w;
        auto* profile = w.Create()->AddComponent<PlayerLocalData>();
        // The word travels with its score as the third argument; the panel joins them as "QUIZ (31
        // points)".
        profile->Stats().Set(Category::WordScore, c.wordScore, c.word);
        profile->Stats().Set(Category::ArcadeScore, 1234);
        profile->Stats().Set(Category::MP_MM_Wins, 7);
        profile->Stats().Set(Category::MP_MM_Losts, 2);
        ProfileStatPanel* panel =
            CreateProfileStatPanel(engine::ui::CreateCanvas(w.scene(), "c")->transform());
        EXPECT_EQ(panel->bestWordText->text(), c.bestLine);
        EXPECT_EQ(panel->arcadeScoreText->text(), "1234");
        EXPECT_EQ(panel->winsLossesText->text(),
                  "Wins: <color=#C5293E>7</color>\nLosses: <color=#C5293E>2</color>");
    }
}

TEST(StatLineScript, StartClearsPlaceholdersButKeepsAValueSetFirst)
{
    testing_support::HeadlessWorld w;
    engine::GameObject* canvas = engine::ui::CreateCanvas(w.scene(), "c");
    StatLineScript* blank = CreateStatLine(canvas->transform());
    StatLineScript* filled = CreateStatLine(canvas->transform());
    // Set before the first step, because Start runs in that step and must not wipe a value that is
    // already there.
    filled->SetStatAndValue("Arcade matches", "12");
    w.Step();
    EXPECT_EQ(blank->statText->text(), "");
    EXPECT_EQ(blank->valueText->text(), "");
    EXPECT_EQ(filled->statText->text(), "Arcade matches");
    EXPECT_EQ(filled->valueText->text(), "12");
}
