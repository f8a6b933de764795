// The board under the troops is drawn once and copied while it stays the same; what
// changes it (here the colour-blind sides, switched on mid-match) shows on the very
// next frame.
#include "engine/gfx/Renderer.h"
#include "game/battle/BoardView.h"
#include "game/ui/Accessibility.h"
#include "tests/game/match/QuietMatch.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

namespace
{

using namespace lexiclaw;

float Grey(engine::Color c)
{
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

TEST(BoardLayer, TheBoardIsCopiedWhileUnchangedAndRedrawnWhenItChanges)
{
    std::shared_ptr<engine::Renderer> renderer = engine::Renderer::CreateOffscreen(1080, 1920);
    if (!renderer) GTEST_SKIP() << "no offscreen renderer here";
    testing_support::HeadlessWorld world(52);
    world.engine().SetService(renderer);
    renderer->Attach(world.engine());
    ASSERT_TRUE(matchscreen_test::StartQuietMatch(world, OfflineMode::Fallback));
    world.Step(3);
    // The counter tells of the last frame and is no running total: it reads 1 here, 0 after the
    // change and 1 again on the frame after that.
    EXPECT_EQ(renderer->stats().layersReplayed, 1) << "a steady board is copied, not drawn";

    BoardView* board = world.scene().FindObjectOfType<BoardView>();
    ASSERT_NE(board, nullptr);
    const engine::Vec2 badge =
        renderer->WorldToCanvas(board->SideBadgeWorld(true)) + engine::Vec2{0.f, 20.f * renderer->cameraZoom};
    // Read before the setting is switched on. Had this spot been dark already, the dark pixel
    // found later would not prove that a badge was drawn.
    const float ground = Grey(renderer->ReadPixel(badge));

    AccessibilitySettings s;
    s.colourBlindSides = true;
    Accessibility::Of(world.engine()).Set(s);
    // Exactly one frame, as a second one would hide a board that shows the change late.
    world.Step();
    EXPECT_EQ(renderer->stats().layersReplayed, 0) << "the changed board is drawn again";
    EXPECT_LT(Grey(renderer->ReadPixel(badge)), 0.45f) << "the player's badge shows at once";
    EXPECT_GT(ground, 0.45f) << "where there was only ground before";
    // This frame is a copy again, so the dark pixel below shows that the stored board was renewed
    // and not just drawn over once.
    world.Step();
    EXPECT_EQ(renderer->stats().layersReplayed, 1);
    EXPECT_LT(Grey(renderer->ReadPixel(badge)), 0.45f) << "and stays in the copies";
    renderer->Detach();
}

} // namespace
