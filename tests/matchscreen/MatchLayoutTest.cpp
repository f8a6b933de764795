// The final match layout at the phone sizes the game runs at: the item grid must be
// seen, and must leave the battle and the letters clear.
#include "engine/audio/SoundManager.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/Renderer.h"
#include "engine/ui/RectTransform.h"
#include "game/battle/BattleBoard.h"
#include "game/inventory/TslSlot.h"
#include "game/inventory/TslView.h"
#include "game/match/AIPlayer.h"
#include "game/match/GameManager.h"
#include "game/match/MatchScene.h"
#include "game/match/ui/MatchScreenLayout.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

using namespace lexiclaw;
using G = MatchScreenGeometry;
using Tessel::TslSlot;
using Tessel::TslView;

namespace {

// Allows half a unit of slack on each axis, so neighbours that touch or share a sliver don't
// count. An intersection 100 wide and 0.3 high is no overlap, while one 100 wide and 0.6 high is.
bool Overlap(const engine::Rect& a, const engine::Rect& b)
{
    const engine::Rect i = engine::Rect::Intersect(a, b);
    return i.w > 0.5f && i.h > 0.5f;
}

// Shared edges count as inside, so a cell flush with the outer border passes.
bool Inside(const engine::Rect& inner, const engine::Rect& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.xMax() <= outer.xMax() && inner.yMax() <= outer.yMax();
}

// Sums the red, green and blue differences and ignores alpha. A cell that differs from the strip
// by 0.03 in red and 0.03 in green scores 0.06 and passes the 0.05 limit used below.
float Distance(engine::Color a, engine::Color b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

} // namespace

TEST(MatchLayout, ItemGridIsSeenAndLeavesTheBattleAndLettersClear)
{
    for (auto [w, h] : {std::pair{540, 960}, std::pair{1080, 1920}})
    {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        testing_support::HeadlessWorld world(77);
        std::shared_ptr<engine::Renderer> renderer = engine::Renderer::CreateOffscreen(w, h);
        ASSERT_TRUE(renderer);
        world.engine().SetService(renderer);
        renderer->Attach(world.engine());
        engine::SoundManager::Install(world.engine(), false);
        MatchLaunch& launch = MatchLaunch::Of(world.engine());
        launch.dictionary = SharedShippedDictionary(world.engine());
        launch.decorate = [](engine::Scene& s) { BuildMatchScreen(s); };
        StartOfflineMatch(world.engine(), OfflineMode::Fallback, 1);
        ASSERT_TRUE(world.StepUntil([] { return GameManager::Instance() && GameManager::Instance()->isGameActive; }));
        // With the AI players switched off, they make no moves in the frames stepped before the
        // layout is measured and pixels are read.
        for (AIPlayer* ai : world.scene().FindObjectsOfType<AIPlayer>()) ai->SetEnabled(false);
        world.Step(3);

        TslView* grid = world.scene().FindObjectOfType<TslView>();
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(grid->gameObject().activeInHierarchy());
        // Without this check an empty grid would pass, because the loop over the slots would have
        // nothing to test.
        ASSERT_FALSE(grid->Slots.empty());
        // The battlefield as the board camera shows it.
        const float zoom = G::kBoardZoom;
        // The full canvas shrunk by the zoom and centred on x = 0 and kBoardCentreY, so the corner
        // lies half the scaled size from that centre. A canvas 1000 wide at zoom 0.5, for example,
        // would span x from -250 to 250.
        const engine::Rect board{-engine::kCanvasWidth * 0.5f * zoom, G::kBoardCentreY - engine::kCanvasHeight * 0.5f * zoom,
                                 engine::kCanvasWidth * zoom, engine::kCanvasHeight * zoom};
        engine::GameObject* letters = world.scene().Find("SelectedLetters");
        ASSERT_NE(letters, nullptr);
        const engine::Rect lettersRect = engine::ui::RectOf(*letters).WorldRect();
        // One sample of the strip, at the grid's own x and 45 units off the strip's y, is the
        // background colour that the centre of each cell is compared with.
        const engine::Color strip = renderer->ReadPixel({grid->transform().position().x, G::kPlayerStripY + 45.f});
        for (const auto& ref : grid->Slots)
        {
            const TslSlot* slot = ref.Get();
            ASSERT_NE(slot, nullptr);
            const engine::Vec2 c = slot->transform().position();
            const engine::Rect cell = engine::Rect::FromCenter(c, slot->size);
            SCOPED_TRACE(testing::Message() << "cell at " << c.x << "," << c.y << " size " << slot->size.x << "x" << slot->size.y);
            EXPECT_GT(cell.w, 40.f);
            EXPECT_TRUE(Inside(cell, engine::kCanvasRect));
            EXPECT_FALSE(Overlap(cell, board)) << "covers the battle";
            EXPECT_FALSE(Overlap(cell, lettersRect)) << "covers the selected letters";
            EXPECT_GT(Distance(renderer->ReadPixel(c), strip), 0.05f) << "the cell is drawn";
        }
    }
}
