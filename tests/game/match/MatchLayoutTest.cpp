// The final match layout at the phone sizes the game runs at: the item grid must be
// seen, and must leave the battle and the letters clear.
#include "engine/audio/SoundManager.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/Renderer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BattleDemo.h"
#include "game/battle/Troop.h"
#include "game/battle/TroopMaster.h"
#include "game/inventory/TslSlot.h"
#include "game/inventory/TslView.h"
#include "game/match/AIPlayer.h"
#include "game/match/GameManager.h"
#include "game/match/GameUIManager.h"
#include "game/match/MatchScene.h"
#include "game/match/ui/MatchScreenLayout.h"
#include "game/word/GameController.h"
#include "tests/game/match/QuietMatch.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

using namespace lexiclaw;
using G = MatchScreenGeometry;
using Tessel::TslSlot;
using Tessel::TslView;

namespace
{

// Ignores contact of up to half a unit on either axis, so neighbours that share an edge or differ
// by rounding count as apart: an intersection 0.4 wide and 100 high is no overlap.
bool Overlap(const engine::Rect& a, const engine::Rect& b)
{
    const engine::Rect i = engine::Rect::Intersect(a, b);
    return i.w > 0.5f && i.h > 0.5f;
}

// Edges may touch, so a rectangle is inside itself, but there is no tolerance for rounding as
// there is in Overlap.
bool Inside(const engine::Rect& inner, const engine::Rect& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.xMax() <= outer.xMax() &&
           inner.yMax() <= outer.yMax();
}

/// An offline match with the match screen drawn offscreen at a phone's size, past
/// its countdown, the computer quiet.
struct PhoneMatch
{
    // The renderer is made a service and attached before the match starts, so the match screen is
    // built with it in place. Without a renderer the constructor returns early and leaves started
    // false, which the tests must check before they read pixels or look for match objects.
    PhoneMatch(int w, int h, OfflineMode mode) : world(77), renderer(engine::Renderer::CreateOffscreen(w, h))
    {
        if (!renderer) return;
        world.engine().SetService(renderer);
        renderer->Attach(world.engine());
        started = matchscreen_test::StartQuietMatch(world, mode);
        world.Step(3);
    }

    testing_support::HeadlessWorld world;
    // Null when no offscreen renderer can be created.
    std::shared_ptr<engine::Renderer> renderer;
    bool started = false;
};

// The canvas rectangle shrunk by the board zoom about the point (0, kBoardCentreY), in canvas
// units. With a zoom of 0.5, for example, it would be half the canvas wide and start a quarter of
// the canvas width left of centre.
engine::Rect BoardOnScreen()
{
    const float zoom = G::kBoardZoom;
    return {-engine::kCanvasWidth * 0.5f * zoom, G::kBoardCentreY - engine::kCanvasHeight * 0.5f * zoom,
            engine::kCanvasWidth * zoom, engine::kCanvasHeight * zoom};
}

// Sum of the red, green and blue differences; alpha is left out. A change of 0.02 in each channel
// gives 0.06 and passes the 0.05 the tests ask for, while 0.01 in each gives 0.03 and does not.
float Distance(engine::Color a, engine::Color b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

} // namespace

// Combines geometry with pixels: rectangles show that each cell is clear of the board and the
// letters, and a colour read at its centre shows that it is really drawn there.
TEST(MatchLayout, ItemGridIsSeenAndLeavesTheBattleAndLettersClear)
{
    // Both sizes are 9:16, the second twice the first on each side, while the rectangles compared
    // below are in canvas units.
    for (auto [w, h] : {std::pair{540, 960}, std::pair{1080, 1920}})
    {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        PhoneMatch phone(w, h, OfflineMode::Fallback);
        ASSERT_TRUE(phone.started);
        testing_support::HeadlessWorld& world = phone.world;
        std::shared_ptr<engine::Renderer>& renderer = phone.renderer;

        TslView* grid = world.scene().FindObjectOfType<TslView>();
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(grid->gameObject().activeInHierarchy());
        ASSERT_FALSE(grid->Slots.empty());
        // The battlefield as the board camera shows it.
        const float zoom = G::kBoardZoom;
        const engine::Rect board{-engine::kCanvasWidth * 0.5f * zoom,
                                 G::kBoardCentreY - engine::kCanvasHeight * 0.5f * zoom,
                                 engine::kCanvasWidth * zoom, engine::kCanvasHeight * zoom};
        engine::GameObject* letters = world.scene().Find("SelectedLetters");
        ASSERT_NE(letters, nullptr);
        // WorldRect gives canvas units, the same space as the board rectangle and the cells, so
        // they can be compared directly.
        const engine::Rect lettersRect = engine::ui::RectOf(*letters).WorldRect();
        // Reference colour of the strip behind the grid, read once at the grid's own x; the centre
        // of each cell is compared with it.
        const engine::Color strip =
            renderer->ReadPixel({grid->transform().position().x, G::kPlayerStripY + 45.f});
        for (const auto& ref : grid->Slots)
        {
            const TslSlot* slot = ref.Get();
            ASSERT_NE(slot, nullptr);
            const engine::Vec2 c = slot->transform().position();
            // A slot's position is the centre of its cell, so the same point serves for the
            // rectangle and for the pixel read below.
            const engine::Rect cell = engine::Rect::FromCenter(c, slot->size);
            SCOPED_TRACE(testing::Message() << "cell at " << c.x << "," << c.y << " size " << slot->size.x
                                            << "x" << slot->size.y);
            EXPECT_GT(cell.w, 40.f);
            EXPECT_TRUE(Inside(cell, engine::kCanvasRect));
            EXPECT_FALSE(Overlap(cell, board)) << "covers the battle";
            EXPECT_FALSE(Overlap(cell, lettersRect)) << "covers the selected letters";
            // A cell that is placed correctly but not painted would show the strip's colour and
            // fail here.
            EXPECT_GT(Distance(renderer->ReadPixel(c), strip), 0.05f) << "the cell is drawn";
        }
    }
}

TEST(MatchLayout, RefreshIndicatorSitsBesideTheWheelClearOfEverythingElse)
{
    for (auto [w, h] : {std::pair{540, 960}, std::pair{1080, 1920}})
    {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        PhoneMatch phone(w, h, OfflineMode::Fallback);
        ASSERT_TRUE(phone.started);
        GameController* gc = GameController::Instance();
        const GameUIManager* ui = GameUIManager::Instance();
        ASSERT_TRUE(gc && ui);
        // Four seconds to the next deal; a second later the indicator is at full size.
        gc->m_timeBeforeTileReshuffle =
            float(gc->SmoothGameTime() + gc->smoothTimeStartOffset - gc->RefreshBaseTime()) + 4.f;
        // The reshuffle time counts from RefreshBaseTime, so setting it to the time already
        // elapsed plus 4 leaves exactly 4 seconds, whatever the match has used up before.
        phone.world.StepSeconds(1.2f);
        engine::GameObject* indicator = ui->components.refreshIndicator.Get();
        ASSERT_TRUE(indicator && indicator->activeInHierarchy());
        const engine::Rect ring = engine::ui::RectOf(*indicator).WorldRect();
        EXPECT_GE(ring.w, 150.f) << "read at a glance";
        EXPECT_TRUE(Inside(ring, engine::kCanvasRect));
        EXPECT_FALSE(Overlap(ring, BoardOnScreen()));
        engine::GameObject* letters = phone.world.scene().Find("SelectedLetters");
        ASSERT_NE(letters, nullptr);
        EXPECT_FALSE(Overlap(ring, engine::ui::RectOf(*letters).WorldRect()))
            << "covers the selected letters";
        // The grid is optional here, and empty slot references are skipped; the test above is the
        // one that insists on both.
        if (const TslView* grid = phone.world.scene().FindObjectOfType<TslView>())
        {
            for (const auto& ref : grid->Slots)
            {
                if (const TslSlot* slot = ref.Get())
                {
                    EXPECT_FALSE(
                        Overlap(ring, engine::Rect::FromCenter(slot->transform().position(), slot->size)))
                        << "covers the item grid";
                }
            }
        }
        // The ring is drawn, its seconds inside it.
        EXPECT_GT(Distance(phone.renderer->ReadPixel({ring.x + ring.w * 0.5f, ring.y + ring.h * 0.9f}),
                           phone.renderer->ReadPixel({ring.x - 30.f, ring.y + ring.h * 0.5f})),
                  0.05f);
        const engine::ui::Text* secs = ui->components.refreshSecondsText.Get();
        ASSERT_NE(secs, nullptr);
        // About 4 - 1.2 = 2.8 seconds remain, shown as 3. Changing the lead time or the stepped
        // time above changes this text.
        EXPECT_EQ(secs->text(), "3");
    }
}

TEST(MatchLayout, ActionLogTakesTheRoomTheCountersLeave)
{
    // Without counters the log runs the column's full height, level with the word
    // list; in arcade the score sits above it and the log starts below the score.
    for (OfflineMode mode : {OfflineMode::Fallback, OfflineMode::Arcade})
    {
        SCOPED_TRACE(mode == OfflineMode::Arcade ? "arcade" : "fallback");
        PhoneMatch phone(540, 960, mode);
        ASSERT_TRUE(phone.started);
        phone.world.Step(2);
        const GameUIManager* ui = GameUIManager::Instance();
        ASSERT_NE(ui, nullptr);
        engine::GameObject* log = ui->components.actionLogPanel.Get();
        engine::GameObject* words = phone.world.scene().Find("UsedWords");
        ASSERT_TRUE(log && words);
        const engine::Rect logRect = engine::ui::RectOf(*log).WorldRect();
        const engine::Rect wordsRect = engine::ui::RectOf(*words).WorldRect();
        // The y of a rectangle is its lower edge and yMax its upper one, so this compares the feet
        // of the two columns.
        EXPECT_NEAR(logRect.y, wordsRect.y, 1.f) << "both columns end at the foot of the board";
        engine::GameObject* score = ui->components.arcadeScorePanel.Get();
        // The score panel exists in both modes and only its active state differs, so a null
        // pointer is a failure in either branch.
        ASSERT_NE(score, nullptr);
        if (mode == OfflineMode::Arcade)
        {
            ASSERT_TRUE(score->activeInHierarchy());
            const engine::Rect scoreRect = engine::ui::RectOf(*score).WorldRect();
            EXPECT_FALSE(Overlap(scoreRect, logRect));
            // Measured from the top of the log to the foot of the score: 300 against 270 gives 30
            // and passes. This only limits the gap from above; the overlap check before it covers
            // the log running into the score.
            EXPECT_LT(scoreRect.y - logRect.yMax(), 40.f) << "no gap between the score and the log";
        }
        else
        {
            EXPECT_FALSE(score->activeInHierarchy());
            EXPECT_NEAR(logRect.yMax(), wordsRect.yMax(), 1.f) << "the log reaches up to the top bar";
        }
    }
}

// Places seven crowds on a live match board and checks their badges after every step, because the
// crowds walk and an arrangement that is clear in one frame may collide in the next.
TEST(MatchLayout, BadgesOfCrowdsSideBySideStayApartAndByTheirCrowds)
{
    PhoneMatch m(540, 960, OfflineMode::Fallback);
    // Must come before the check of started, which is also false without a renderer and would turn
    // the skip into a failure.
    if (!m.renderer) GTEST_SKIP() << "no offscreen renderer here";
    ASSERT_TRUE(m.started);
    BattleBoard* board = BattleBoard::Instance();
    ASSERT_NE(board, nullptr);
    // The most lanes a deal gives, where they lie closest together.
    GameController* gc = GameController::Instance();
    // Deals again until the board has at least seven lanes, with a step after each deal before the
    // count is read again. The limit of 100 makes a board that never gets there fail the assertion
    // below instead of looping forever.
    for (int deal = 0; deal < 100 && board->boardLaneCount() < 7; ++deal)
    {
        gc->SetNewLettersOnServer();
        m.world.Step();
    }
    ASSERT_GE(board->boardLaneCount(), 7);
    // Used only for its Spawn, so it is given the running match's board and players by hand and
    // the crowds join the match already in play.
    BattleDemo demo;
    demo.stage.board = board;
    demo.players[0] = board->GetPlayer(0);
    demo.players[1] = board->GetPlayer(1);
    struct Spawn
    {
        // The order of the fields matters to the braces below: {0, 15, 0, 0.40f} is player 0,
        // health 15, lane 0, travel 0.40.
        int player, health, lane;
        float travel;
    };
    // Level neighbours of one side, a row of three of the other, one close behind
    // another in its lane, and two of opposite sides in neighbouring lanes that walk
    // past each other.
    const Spawn spawns[] = {{0, 15, 0, 0.40f}, {0, 6, 1, 0.40f}, {1, 7, 2, 0.50f}, {1, 12, 3, 0.50f},
                            {1, 4, 4, 0.50f},  {0, 9, 1, 0.30f}, {1, 5, 2, 0.70f}};
    for (const Spawn& s : spawns)
        ASSERT_NE(demo.Spawn(s.player, s.health, s.lane, s.travel), nullptr);

    // Largest number of badges seen in a single frame, kept to prove at the end that the checks in
    // the loop had something to check.
    size_t mostShown = 0;
    for (int frame = 0; frame < 150; ++frame)
    {
        m.world.Step();
        // Built anew each frame, so the plain pointers are not kept over a step in which a crowd
        // may go. Only living groups that have a crowd and a badge of some width are taken.
        std::vector<std::pair<const Troop*, engine::Rect>> badges;
        for (TroopMaster* t : board->AllTroops())
            if (const Troop* crowd = t && t->Health() > 0 ? t->myTroop.Get() : nullptr;
                crowd && crowd->badgeRect().w > 0.f)
                badges.emplace_back(crowd, crowd->badgeRect());
        mostShown = std::max(mostShown, badges.size());
        for (size_t i = 0; i < badges.size(); ++i)
        {
            const engine::Rect& a = badges[i].second;
            EXPECT_NEAR(a.h, 48.f, 0.5f) << "badges keep their size, to read at phone size";
            // Still by its own crowd: at most three badges along the lane from it.
            const engine::Vec2 crowd = m.renderer->WorldToCanvas(badges[i].first->transform().position());
            // Both values are on the canvas: badgeRect is already there, and the crowd's
            // battlefield position is converted by WorldToCanvas first.
            EXPECT_LT(std::abs(a.Center().y - crowd.y), 240.f) << "frame " << frame;
            EXPECT_NEAR(a.Center().x, crowd.x, 12.f)
                << "frame " << frame << ": badges move only along the lane";
            // Starting at i + 1 tests each pair once and never a badge against itself; seven
            // badges make 21 pairs.
            for (size_t j = i + 1; j < badges.size(); ++j)
                EXPECT_FALSE(Overlap(a, badges[j].second))
                    << "frame " << frame << ": badges " << i << " and " << j;
        }
    }
    // All seven badges must have been up together in at least one frame. Without this, a match
    // that shows no badges would pass every check above.
    EXPECT_EQ(mostShown, std::size(spawns));
}
