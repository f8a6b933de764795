// The accessibility settings as a player meets them in a match on the real match
// screen: the high-contrast wheel, reduced motion, larger text, and colour-blind
// safe sides that still differ once the screen is turned to grey.
#include "engine/core/GameObject.h"
#include "engine/core/Tween.h"
#include "engine/gfx/Renderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BoardView.h"
#include "game/match/GameUIManager.h"
#include "game/match/MessageGamePanel.h"
#include "game/match/WordSubmission.h"
#include "game/ui/Accessibility.h"
#include "game/word/LetterUI.h"
#include "game/word/LetterWheel.h"
#include "game/word/SelectedLetters.h"
#include "tests/match/QuietMatch.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

namespace
{

using namespace lexiclaw;

float Grey(engine::Color c)
{
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

TEST(AccessibilityMatch, EverySettingShowsInTheMatch)
{
    testing_support::HeadlessWorld world(52);
    AccessibilitySettings all;
    all.colourBlindSides = true;
    all.textSize = TextSize::Larger;
    all.reducedMotion = true;
    all.highContrastWheel = true;
    Accessibility::Of(world.engine()).Set(all);
    ASSERT_TRUE(matchscreen_test::StartQuietMatch(world, OfflineMode::Fallback));
    world.Step(2);

    // Dark tiles with a thick light outline and light letters.
    LetterWheel* wheel = world.scene().FindObjectOfType<LetterWheel>();
    ASSERT_NE(wheel, nullptr);
    ASSERT_FALSE(wheel->letterUIs.empty());
    for (const auto& ref : wheel->letterUIs)
    {
        LetterUI* tile = ref.Get();
        ASSERT_NE(tile, nullptr);
        engine::ui::Image* bg = tile->letterBG.Get();
        ASSERT_NE(bg, nullptr);
        EXPECT_TRUE(bg->sprite.empty());
        EXPECT_LT(Grey(bg->color), 0.15f);
        // A thick outline as drawn: a good share of the tile's width on screen.
        const float drawn = LetterUI::kTileSize * bg->transform().lossyScale().x;
        EXPECT_GE(bg->outlineWidth, 4.f);
        EXPECT_GE(bg->outlineWidth, drawn * 0.05f);
        EXPECT_GT(Grey(tile->letterText->color), 0.9f);
    }

    // A refused word no longer shakes the selected letters.
    SelectedLetters* letters = world.scene().FindObjectOfType<SelectedLetters>();
    ASSERT_NE(letters, nullptr);
    ASSERT_TRUE(letters->container);
    const engine::Vec2 rest = engine::ui::RectOf(*letters->container.Get()).anchoredPosition;
    WordSubmission::Instance()->OnWordSelected("qqxz", 4, 4);
    for (int i = 0; i < 30; ++i)
    {
        world.Step();
        EXPECT_EQ(engine::ui::RectOf(*letters->container.Get()).anchoredPosition, rest) << i;
    }
    EXPECT_TRUE(world.engine().tweens().reducedMotion);

    // The pop-up message is a text that can grow.
    GameUIManager* ui = GameUIManager::Instance();
    MessageGamePanel* message = ui->components.messageGamePanel.Get();
    ASSERT_NE(message, nullptr);
    EXPECT_FLOAT_EQ(message->msgText->fontSize(), 46.f * 1.3f);
    // Back to normal, it shrinks back without a new scene.
    Accessibility::Of(world.engine()).Set({});
    world.Step();
    EXPECT_FLOAT_EQ(message->msgText->fontSize(), 46.f);
}

TEST(AccessibilityMatch, ColourBlindSidesDifferInGreyOnTheRenderedBoard)
{
    std::shared_ptr<engine::Renderer> renderer = engine::Renderer::CreateOffscreen(1080, 1920);
    if (!renderer) GTEST_SKIP() << "no offscreen renderer here";
    testing_support::HeadlessWorld world(52);
    world.engine().SetService(renderer);
    renderer->Attach(world.engine());
    AccessibilitySettings s;
    s.colourBlindSides = true;
    Accessibility::Of(world.engine()).Set(s);
    ASSERT_TRUE(matchscreen_test::StartQuietMatch(world, OfflineMode::Fallback));
    world.Step(3);
    BoardView* board = world.scene().FindObjectOfType<BoardView>();
    ASSERT_NE(board, nullptr);
    // Inside each badge, off its centre mark.
    const engine::Vec2 mine = renderer->WorldToCanvas(board->SideBadgeWorld(true));
    const engine::Vec2 theirs = renderer->WorldToCanvas(board->SideBadgeWorld(false));
    const float r = 20.f * renderer->cameraZoom;
    EXPECT_LT(Grey(renderer->ReadPixel(mine + engine::Vec2{0.f, r})), 0.45f)
        << "the player's badge is the dark one";
    EXPECT_GT(Grey(renderer->ReadPixel(theirs + engine::Vec2{r, r})), 0.55f)
        << "the opponent's badge is the light one";
    renderer->Detach();

    // The palettes themselves: red and blue are near in grey; the safe pair is far apart.
    const SideColors normal = Accessibility::Sides({});
    AccessibilitySettings cb;
    cb.colourBlindSides = true;
    const SideColors safe = Accessibility::Sides(cb);
    EXPECT_LT(std::abs(Grey(normal.player) - Grey(normal.opponent)), 0.15f);
    EXPECT_GT(std::abs(Grey(safe.player) - Grey(safe.opponent)), 0.35f);
}

} // namespace
