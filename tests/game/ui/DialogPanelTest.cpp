/*
 * Opens a dialog panel on a headless canvas, presses its buttons and checks what is visible and
 * which handlers ran. The fixture builds the canvas and the panel and steps the world once before
 * a test body starts. Show replaces the texts and the button handlers of an earlier Show, and a
 * press closes the panel first and runs the handler after that. Tests that click by position step
 * the world after Show, while Press goes straight to a button.
 */
#include "game/ui/DialogPanel.h"
#include "tests/support/UiTestKit.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::ui;
using lexiclaw::DialogButton;
using lexiclaw::DialogPanel;

namespace
{
struct Fixture
{
    testing_support::HeadlessWorld world;
    GameObject* canvas = CreateCanvas(world.scene(), "Canvas");
    DialogPanel* dialog = lexiclaw::CreateDialogPanel(*canvas);
    Fixture() { world.Step(); }
    bool Visible(Button* b) { return b->gameObject().activeInHierarchy(); }
};
} // namespace

TEST(DialogPanel, StartsClosedAndIsFoundAsTheInstance)
{
    Fixture f;
    EXPECT_EQ(DialogPanel::Instance(), f.dialog);
    EXPECT_FALSE(f.dialog->isShown());
    EXPECT_EQ(f.dialog->primaryButtonText->text(), "OK");
}

TEST(DialogPanel, OnlyAMainButtonHidesTheSecondAndClosesBeforeTheHandlerRuns)
{
    Fixture f;
    // Starts as true so that the last check fails if the handler never runs; only a handler that
    // sees a closed panel turns it false.
    bool shownDuringHandler = true;
    // Passing nullopt means there is no second button, which hides closeButton; a DialogButton
    // with a null handler is a button that only closes.
    f.dialog->Show("Quit?", "Leave the match?",
                   DialogButton("Yes", [&] { shownDuringHandler = f.dialog->isShown(); }), std::nullopt);
    EXPECT_TRUE(f.dialog->isShown());
    EXPECT_EQ(f.dialog->titleText->text(), "Quit?");
    EXPECT_EQ(f.dialog->contentText->text(), "Leave the match?");
    EXPECT_EQ(f.dialog->primaryButtonText->text(), "Yes");
    EXPECT_TRUE(f.Visible(f.dialog->primaryButton.Get()));
    EXPECT_FALSE(f.Visible(f.dialog->closeButton.Get()));

    f.world.Step();
    Vec2 at = RectOf(f.dialog->primaryButton->gameObject()).WorldRect().Center();
    ui_test::Click(f.world, at);
    EXPECT_FALSE(f.dialog->isShown());
    EXPECT_FALSE(shownDuringHandler);
}

TEST(DialogPanel, ShowingTwiceLeavesOneCloseListenerAndAtMostOneHandler)
{
    Fixture f;
    int first = 0, second = 0;
    f.dialog->Show("A", "a", DialogButton("One", [&] { ++first; }), DialogButton("Two", nullptr));
    f.dialog->Show("B", "b", DialogButton("Uno", [&] { ++second; }), DialogButton("Dos", nullptr));
    // The two listeners are the close and the handler from the second Show. Had those of the first
    // Show stayed, the count would be 4 and the press would also raise first.
    EXPECT_EQ(f.dialog->primaryButton->onClick.Count(), 2u);
    EXPECT_EQ(f.dialog->closeButton->onClick.Count(), 1u); // no handler: only the close
    EXPECT_EQ(f.dialog->closeButtonText->text(), "Dos");
    f.dialog->primaryButton->Press();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(f.dialog->isShown());

    // A button without a handler only closes.
    f.dialog->Show("C", "c", std::nullopt, DialogButton("Close", nullptr));
    EXPECT_FALSE(f.Visible(f.dialog->primaryButton.Get()));
    f.dialog->closeButton->Press();
    EXPECT_FALSE(f.dialog->isShown());
}

TEST(DialogPanel, BackdropKeepsPressesFromWhatLiesBeneath)
{
    Fixture f;
    int under = 0;
    Button* behind = CreateButton(f.canvas->transform(), "Behind", "Behind", ButtonKind::Primary, {300, 120});
    RectOf(behind->gameObject()).anchoredPosition = {0, -700};
    // Puts the button before the dialog among the canvas children, so that it lies beneath; as the
    // later sibling it would be on top and take the click itself.
    behind->gameObject().transform().SetAsFirstSibling();
    behind->onClick.Add([&] { ++under; });
    f.dialog->Show("Hi", "there", DialogButton("OK", nullptr), std::nullopt);
    f.world.Step();
    ui_test::Click(f.world, {0, -700});
    EXPECT_EQ(under, 0);
    // The same click counts once the panel is closed, which shows that the first one was stopped
    // by the open panel and did not simply miss the button.
    f.dialog->ClosePanel();
    ui_test::Click(f.world, {0, -700});
    EXPECT_EQ(under, 1);
}

TEST(DialogPanel, WithoutChildrenThereIsNoPanelToShow)
{
    testing_support::HeadlessWorld world;
    GameObject* canvas = CreateCanvas(world.scene(), "Canvas");
    // The component goes on an element without children instead of through CreateDialogPanel, so
    // dialogPanelObject stays unset.
    GameObject* bare = CreateElement(canvas->transform(), "Bare");
    auto* dialog = bare->AddComponent<DialogPanel>();
    world.Step();
    EXPECT_FALSE(dialog->dialogPanelObject);
    dialog->Show("T", "C", DialogButton("OK", nullptr), std::nullopt); // nothing to show, no crash
    EXPECT_FALSE(dialog->isShown());
    dialog->ClosePanel();
    EXPECT_FALSE(dialog->isShown());
}
