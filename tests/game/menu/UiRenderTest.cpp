// Renders known screens offscreen and checks the pixels where their widgets must be.
#include "engine/gfx/Renderer.h"
#include "game/menu/LoadingScreen.h"
#include "game/ui/DialogPanel.h"
#include "tests/support/UiTestKit.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::ui;

namespace
{
// The renderer may be null where no offscreen one can be made, so each test checks it and skips
// itself before reading pixels.
struct Fixture
{
    testing_support::HeadlessWorld world;
    std::shared_ptr<Renderer> renderer;
    Fixture()
    {
        renderer = Renderer::CreateOffscreen(1080, 1920);
        if (renderer)
        {
            world.engine().SetService(renderer);
            renderer->Attach(world.engine());
        }
    }
    // The body runs before the members are destroyed, so the renderer detaches while the world's
    // engine still exists.
    ~Fixture()
    {
        if (renderer) renderer->Detach();
    }
};

// Sums the differences of red, green and blue and ignores alpha. With channels in 0..1 the result
// runs from 0 to 3, so a limit of 0.25 allows about 0.08 per channel.
float Distance(Color a, Color b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}
} // namespace

TEST(UiRender, DialogOverAButtonShowsItsCardButtonsAndDimmedBackdrop)
{
    Fixture f;
    if (!f.renderer) GTEST_SKIP() << "no offscreen renderer here";
    const UiStyle& s = UiStyle::Default();
    GameObject* canvas = CreateCanvas(f.world.scene(), "Canvas");
    Button* behind = CreateButton(canvas->transform(), "Behind", "Play", ButtonKind::Primary, {600, 160});
    RectOf(behind->gameObject()).anchoredPosition = {0, -750};
    f.world.Step(2);
    // The button is 600 wide around x = 0, so x = -200 lies 100 units inside its left edge.
    Vec2 buttonFace{-200, -750};
    Color bright = f.renderer->ReadPixel(buttonFace);
    EXPECT_LT(Distance(bright, s.primary), 0.25f) << bright.r << " " << bright.g << " " << bright.b;

    lexiclaw::DialogPanel* dialog = lexiclaw::CreateDialogPanel(*canvas);
    f.world.Step();
    dialog->Show("Quit?", "Leave now?", lexiclaw::DialogButton("Yes", nullptr),
                 lexiclaw::DialogButton("No", nullptr));
    f.world.Step(2);
    // The card is cream where no text is, the main button tangerine, the second sky blue.
    Color card = f.renderer->ReadPixel({-330, 230});
    EXPECT_LT(Distance(card, s.cream), 0.15f);
    Rect primary = RectOf(dialog->primaryButton->gameObject()).WorldRect();
    Color yes = f.renderer->ReadPixel({primary.x + 40, primary.Center().y});
    EXPECT_LT(Distance(yes, s.primary), 0.25f);
    Rect second = RectOf(dialog->closeButton->gameObject()).WorldRect();
    Color no = f.renderer->ReadPixel({second.x + 40, second.Center().y});
    EXPECT_LT(Distance(no, s.secondary), 0.3f);
    // The button behind is dimmed by the backdrop.
    Color dimmed = f.renderer->ReadPixel(buttonFace);
    // Compares the pixel with its own earlier reading, so the test does not depend on the exact
    // button colour: a sum of 1.5 must fall below 0.9.
    EXPECT_LT(dimmed.r + dimmed.g + dimmed.b, 0.6f * (bright.r + bright.g + bright.b));
}

TEST(UiRender, LoadingOverlayFillsItsBarToTheProgress)
{
    Fixture f;
    if (!f.renderer) GTEST_SKIP() << "no offscreen renderer here";
    lexiclaw::LoadingScreen* overlay = lexiclaw::CreateLoadingScreen(f.world.scene());
    auto op = std::make_shared<AsyncOperation>();
    overlay->Show(op);
    op->progress = 0.4f;
    // Enough steps for the overlay to reach full opacity; while it is still fading in, the colours
    // would be blended with what lies behind.
    f.world.Step(12);
    Rect bar = RectOf(overlay->fillBar->gameObject()).WorldRect();
    // At 40% progress the fill ends at 0.4 of the width, so 0.2 falls inside it and 0.7 beyond it.
    Color filled = f.renderer->ReadPixel({bar.x + bar.w * 0.2f, bar.Center().y - 10});
    Color empty = f.renderer->ReadPixel({bar.x + bar.w * 0.7f, bar.Center().y - 10});
    EXPECT_LT(Distance(filled, UiStyle::Default().accent), 0.3f);
    EXPECT_GT(Distance(filled, empty), 0.5f);
    EXPECT_EQ(overlay->percentLoadedText->text(), "40%");
}
