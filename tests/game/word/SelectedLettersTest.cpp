/*
 * Checks how the panel shows a selection, refuses a word and accepts one. The fixture builds the
 * panel on a canvas in a headless world, and the tests read its position, scale, alpha and texts
 * directly. A selection is set first, then an outcome is triggered, and the animation is followed
 * by stepping the world, so the checks depend on the simulated time passed so far.
 */
#include "game/word/SelectedLetters.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <algorithm>

using lexiclaw::SelectedLetters;

namespace
{
class SelectedLettersPanel : public ::testing::Test
{
  protected:
    testing_support::HeadlessWorld world;
    SelectedLetters* panel = nullptr;

    void SetUp() override
    {
        engine::GameObject* canvas = world.Create("canvas");
        canvas->AddComponent<engine::ui::Canvas>();
        engine::GameObject* go = world.scene().CreateObject("SelectedLetters", &canvas->transform());
        engine::ui::RectOf(*go).SetFixed({0.5f, 0.5f}, {700.f, 160.f}, {0.f, 500.f});
        panel = SelectedLetters::Create(*go);
        world.Step(1);
    }
    float X() { return engine::ui::RectOf(*panel->container).anchoredPosition.x; }
    float Scale() { return panel->container->transform().localScale().x; }
};
} // namespace

TEST_F(SelectedLettersPanel, ShowsLettersAndScoreAtOnce)
{
    EXPECT_EQ(panel->alpha(), 0.f);
    panel->SetSelectedLetters("cat", engine::Color::White(), 7);
    EXPECT_EQ(panel->alpha(), 1.f);
    EXPECT_EQ(panel->selectedLettersText->text(), "cat");
    EXPECT_EQ(panel->selectedLettersScoreText->text(), "+7");
}

TEST_F(SelectedLettersPanel, RefusedWordTurnsRedShakesHoldsThenFades)
{
    panel->SetSelectedLetters("xq", engine::Color::White(), 3);
    panel->SetWrong();
    // Both start at the rest position 0 and are updated after each frame, since a check at the end
    // of the shake would miss the swing to either side.
    float minX = 0, maxX = 0;
    for (int i = 0; i < 15; ++i) // 0.25 s of shaking
    {
        world.Step(1);
        minX = std::min(minX, X());
        maxX = std::max(maxX, X());
    }
    EXPECT_NEAR(minX, -SelectedLetters::ShakeAmount, 1.f);
    EXPECT_NEAR(maxX, SelectedLetters::ShakeAmount, 1.f);
    // Still readable after the shake, red and with no score to read as gained.
    EXPECT_EQ(panel->alpha(), 1.f);
    EXPECT_TRUE(panel->showsRefused());
    EXPECT_EQ(panel->selectedLettersScoreText->text(), "");
    EXPECT_NE(panel->backgroundImage->color, engine::Color::White());
    // With the 0.25 s already stepped, this reaches 0.6 s plus the hold after the refusal, when
    // the fade is over.
    world.StepSeconds(0.35f + SelectedLetters::WrongHoldDuration);
    EXPECT_NEAR(X(), 0.f, 1e-3f);
    EXPECT_NEAR(panel->alpha(), 0.f, 1e-3f);

    // A new selection mid-shake stops it and shows the panel at rest.
    panel->SetWrong();
    // Four of the 15 shaking frames, so the shake is still running when the new selection arrives.
    world.Step(4);
    panel->SetSelectedLetters("ab", engine::Color::White(), 2);
    // Waits as long as a full refusal takes, so a shake or fade left running would show as a
    // shifted or faded panel.
    world.StepSeconds(0.6f + SelectedLetters::WrongHoldDuration);
    EXPECT_EQ(X(), 0.f);
    EXPECT_EQ(panel->alpha(), 1.f);
    EXPECT_FALSE(panel->showsRefused()) << "a new selection looks like a live word again";
    EXPECT_EQ(panel->backgroundImage->color, engine::Color::White());
}

TEST_F(SelectedLettersPanel, AcceptedWordSwellsThenFadesBackToSize)
{
    panel->SetSelectedLetters("dog", engine::Color::White(), 5);
    panel->SetExtraWord();
    float peak = 0.f;
    // Alpha is checked on frames 0 to 12; the last three frames count only for the peak.
    for (int i = 0; i < 16; ++i)
    {
        world.Step(1);
        peak = std::max(peak, Scale());
        if (i < 13)
        {
            EXPECT_EQ(panel->alpha(), 1.f) << "frame " << i; // no fading while it swells
        }
    }
    EXPECT_NEAR(peak, 1.5f, 0.02f);
    world.StepSeconds(0.3f);
    EXPECT_NEAR(Scale(), 1.f, 1e-3f);
    EXPECT_NEAR(panel->alpha(), 0.f, 1e-3f);
}
