/*
 * Drives the letter wheel with local pointer positions and checks what comes out: the selected
 * text, the submitted words, the tile positions, the line's points and the sounds. The first two
 * tests take the ring geometry alone; the others use a fixture that deals tiles and records
 * selection updates and finished words. A word takes one path through all of them: a press starts
 * a selection, drags extend it or step back, and the lift submits it and clears the wheel. Time
 * moves only when a test steps the world, so buffs and animations are checked by stepping just
 * short of or past their end.
 */
#include "engine/core/Random.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/word/GameController.h"
#include "tests/game/word/WheelFixture.h"

#include <algorithm>
#include <cmath>

using engine::Vec2;
using lexiclaw::LetterWheel;
using lexiclaw::TileBuffType;
using wheel_test::WheelFixture;

// The empty subclass gives the suite its short name. GoogleTest builds a new fixture for each
// TEST_F, so no tiles, buffs or recorded words pass from one test to the next.
class Wheel : public WheelFixture
{
};

namespace
{
// The comparison is strict, so a position that came out as NaN fails too. Checks made after an
// animation or a canvas conversion pass a wider eps.
bool Near(Vec2 a, Vec2 b, float eps = 1e-3f)
{
    return Vec2::Distance(a, b) < eps;
}
} // namespace

TEST(LetterWheelPlacement, RingSpotsStartUpAndTurnCounterClockwise)
{
    // With four tiles the spots go up, left, down, right: spot i lies at 90 degrees plus i * 360 /
    // n, measured counter-clockwise. Zero tiles must give an empty list, not a division by zero.
    struct Case
    {
        int n;
        std::vector<Vec2> expected;
    };
    const Case cases[] = {
        {0, {}},
        {1, {{0, 100}}},
        {2, {{0, 100}, {0, -100}}},
        {4, {{0, 100}, {-100, 0}, {0, -100}, {100, 0}}},
    };
    for (const Case& c : cases)
    {
        auto spots = lexiclaw::RingPositions(c.n, 100.f);
        ASSERT_EQ(spots.size(), c.expected.size()) << c.n;
        for (size_t i = 0; i < spots.size(); ++i)
            EXPECT_TRUE(Near(spots[i], c.expected[i])) << c.n << " spot " << i;
    }
    // Nine spots do not fall on round coordinates, so only their distance from the centre is
    // checked.
    for (Vec2 p : lexiclaw::RingPositions(9, 370.f))
        EXPECT_NEAR(p.Length(), 370.f, 1e-2f);
}

TEST(LetterWheelPlacement, FirstTileAlwaysMovesAndEverySpotIsUsedOnce)
{
    // A fixed seed makes the 300 trials per size repeat exactly, so a failing trial number can be
    // found again.
    engine::Random random(77);
    for (int n : {2, 3, 6, 9})
    {
        auto ring = lexiclaw::RingPositions(n, 300.f);
        for (int trial = 0; trial < 300; ++trial)
        {
            // Going round the ring with trial % n lets the first tile start from every spot, not
            // just from the top.
            Vec2 firstNow = ring[size_t(trial % n)];
            auto picked = lexiclaw::PickRandomPositions(ring, firstNow, random);
            ASSERT_GE(Vec2::Distance(picked[0], firstNow), 1.f) << "n=" << n << " trial " << trial;
            // Each ring spot must match exactly one picked position, which rules out two tiles
            // sharing a spot and a spot left empty.
            for (Vec2 spot : ring)
                EXPECT_EQ(std::count_if(picked.begin(), picked.end(), [&](Vec2 p) { return Near(p, spot); }),
                          1);
        }
    }
    // With a single spot there is nowhere else to go, so the rule that the first tile moves gives
    // way and it keeps its place.
    auto single = lexiclaw::RingPositions(1, 300.f);
    EXPECT_TRUE(Near(lexiclaw::PickRandomPositions(single, single[0], random)[0], single[0]));
}

TEST_F(Wheel, ShuffleOfADealMovesTheFirstTileEveryTime)
{
    Deal("abcdef");
    for (int i = 0; i < 40; ++i)
    {
        // The old position is copied before the shuffle, because At(0) reads where the tile is
        // now.
        Vec2 before = At(0);
        wheel->ResetAndShuffleTiles(false);
        EXPECT_GE(Vec2::Distance(At(0), before), 1.f) << "shuffle " << i;
        EXPECT_NEAR(At(0).Length(), 330.f, 0.01f); // on the ring of the 6-tile wheel
    }
}

TEST_F(Wheel, DraggingBackOntoThePreviousTileStepsBack)
{
    Deal("abcd");
    DragThrough({0, 1});
    EXPECT_EQ(Selected(), "ab");
    // Tile 0 is the one before the last in "ab", so touching it removes "b" and does not add "a" a
    // second time.
    wheel->DragAtLocal(At(0));
    EXPECT_EQ(Selected(), "a");

    // The pointer was not lifted, so this path starts on tile 0 while "a" is still selected. That
    // is why the list of updates below goes from "a" straight to "ab" with no second "a".
    DragThrough({0, 1, 2});
    EXPECT_EQ(Selected(), "abc");
    wheel->DragAtLocal(At(1));
    EXPECT_EQ(Selected(), "ab");
    // Going back over an earlier tile that is not the one before does nothing.
    wheel->DragAtLocal(At(2));
    // In "abc" the tile before the last is 1, so tile 0 is neither new nor a step back.
    wheel->DragAtLocal(At(0));
    EXPECT_EQ(Selected(), "abc");

    std::vector<std::string> letters;
    for (auto& u : updates)
        letters.push_back(u.first);
    // Each change is reported once, in order, step backs included. The ignored move over tile 0
    // leaves no entry.
    EXPECT_EQ(letters, (std::vector<std::string>{"a", "ab", "a", "ab", "abc", "ab", "abc"}));
    EXPECT_FALSE(Tile(3).indicatorShown());
    EXPECT_TRUE(Tile(2).indicatorShown());
}

TEST_F(Wheel, SelectionIsForgivingUpToTheThreshold)
{
    Deal("abc");
    Vec2 centre = At(1);
    // Moving outward along the tile's own radius keeps the point away from the other tiles, so
    // only the distance to tile 1 decides.
    Vec2 outward = centre.Normalized();
    // A press 2 units beyond the threshold selects nothing but still begins the gesture, so the
    // drag that follows can pick up "b" without a new press.
    wheel->PointerDownAtLocal(centre + outward * (wheel->selectThreshold + 2.f));
    EXPECT_EQ(Selected(), "");
    wheel->DragAtLocal(centre + outward * (wheel->selectThreshold - 0.01f));
    EXPECT_EQ(Selected(), "b");
    // The tiles are big enough for a thumb and the zones of neighbours never overlap.
    Deal("abcdefghi");
    // The nearest neighbour of tile 0 is searched among all the others, so the check does not
    // depend on index order following ring order. More than twice the threshold between two
    // centres means no point can be within reach of both.
    float spacing = Vec2::Distance(At(0), At(1));
    for (size_t i = 1; i < 9; ++i)
        spacing = std::min(spacing, Vec2::Distance(At(0), At(i)));
    EXPECT_GT(spacing, 2.f * wheel->selectThreshold);
    EXPECT_GE(lexiclaw::LetterUI::kTileSize * LetterWheel::kDealtTileScale, 140.f);
}

TEST_F(Wheel, FrozenTileCannotBeSelectedNorUsedToStepBack)
{
    Deal("abc");
    // The last argument is the duration in seconds. The drag passes over the frozen tile and goes
    // on, so "b" is missing from the word but the selection is not broken off.
    Tile(1).tileBuffs->ChangeBuff(TileBuffType::Frozen, 1, false, 15);
    DragThrough({0, 1, 2});
    EXPECT_EQ(Selected(), "ac");

    wheel->PointerUp();
    DragThrough({0, 2});
    // Tile 0 freezes after it was selected. It stays in the word, but as a frozen tile it cannot
    // take the step back that would have left "a".
    Tile(0).tileBuffs->ChangeBuff(TileBuffType::Frozen, 1, false, 15);
    wheel->DragAtLocal(At(0));
    EXPECT_EQ(Selected(), "ac");

    // It thaws after 15 s and can be used again.
    wheel->PointerUp();
    world.StepSeconds(15.1f);
    DragThrough({0, 1});
    EXPECT_EQ(Selected(), "ab");
}

TEST_F(Wheel, AllTilesBonusOnlyWhenEveryTileIsUsedAndNeverInTheBaseScore)
{
    Deal("planet", {2, 1, 1, 3, 1, 1});
    Tile(3).tileBuffs->ChangeBuff(TileBuffType::ScoreUp, 3, false, 20);
    struct Case
    {
        std::vector<size_t> path;
        int score;
        int base;
    };
    // The letters add up to 2+1+1+3+1+1 = 9. The buff on "n" adds 3 and the full path adds the
    // bonus, yet the base stays 9. Leaving out "t" gives 8 and loses the bonus; "la" avoids the
    // buffed tile, so score and base are both 2.
    const Case cases[] = {
        {{0, 1, 2, 3, 4, 5}, 9 + 3 + lexiclaw::GameController::m_scoreAllLettersBonus, 9},
        {{0, 1, 2, 3, 4}, 8 + 3, 8},
        {{1, 2}, 2, 2},
    };
    for (const Case& c : cases)
    {
        DragThrough(c.path);
        wheel->PointerUp();
        ASSERT_FALSE(words.empty());
        EXPECT_EQ(words.back().score, c.score) << words.back().word;
        EXPECT_EQ(words.back().baseScore, c.base) << words.back().word;
    }
    EXPECT_EQ(words.front().word, "planet");
}

TEST_F(Wheel, ScoreUpShowsOnTheTileUntilItExpires)
{
    Deal("c", {3}); // one tile, so the random pick is this one
    wheel->AddBuff_TileScoreUp(2);
    ASSERT_EQ(Tile(0).tileBuffs->GetBuffValue(TileBuffType::ScoreUp), 2);
    // The letter's own 3 plus the buff's 2 makes 5, in the computed score and in the text on the
    // tile alike.
    EXPECT_EQ(wheel->GetTileScore(Tile(0)), 5);
    EXPECT_EQ(Tile(0).letterScore->text(), "5");
    world.StepSeconds(19.9f);
    EXPECT_EQ(Tile(0).letterScore->text(), "5");
    // The steps add up to 20.1 s, just past the end of the buff. The text must go back by itself,
    // since nothing touches the tile here.
    world.StepSeconds(0.2f);
    EXPECT_EQ(wheel->GetTileScore(Tile(0)), 3);
    EXPECT_EQ(Tile(0).letterScore->text(), "3");
}

TEST_F(Wheel, LiftingTheFingerHandsOnTheWordAndClearsTheWheel)
{
    Deal("dog", {2, 1, 2});
    // The centre is out of reach of every tile, so the lift ends a gesture with no letters and
    // must not submit an empty word.
    wheel->PointerDownAtLocal({0, 0}); // between the tiles
    wheel->PointerUp();
    EXPECT_TRUE(words.empty());

    DragThrough({0, 1, 2});
    EXPECT_EQ(wheel->state, LetterWheel::State::Selecting);
    EXPECT_EQ(Tile(1).letterText->color, wheel->selectedTextColor);
    wheel->PointerUp();
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].word, "dog");
    // 2+1+2 = 5 for the letters and 5 more because all three tiles were used; the base score
    // leaves the second part out.
    EXPECT_EQ(words[0].score, 5 + 5);
    EXPECT_EQ(words[0].baseScore, 5);
    EXPECT_EQ(wheel->state, LetterWheel::State::Idle);
    EXPECT_TRUE(wheel->selectedLetterUIs.empty());
    EXPECT_TRUE(wheel->uiLine->points.empty());
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(Tile(i).indicatorShown());
        EXPECT_EQ(Tile(i).letterText->color, wheel->normalTextColor);
    }
}

TEST_F(Wheel, LineRunsThroughRaisedTileCentresAndOnToAFarFinger)
{
    Deal("abcd");
    DragThrough({2, 0});
    // A reference, so the later size checks see the line as each drag leaves it.
    const auto& pts = wheel->uiLine->points;
    ASSERT_EQ(pts.size(), 2u);
    // A selected tile is drawn 10 units higher and the line joins the raised centres, while At
    // gives the position without the lift.
    EXPECT_TRUE(Near(pts[0], At(2) + Vec2{0, 10}));
    EXPECT_TRUE(Near(pts[1], At(0) + Vec2{0, 10}));

    // Half a threshold from the last line point is too close for a segment of its own, so the line
    // still ends on the tile.
    Vec2 near = At(0) + Vec2{0, 10} + Vec2{wheel->selectThreshold * 0.5f, 0};
    wheel->DragAtLocal(near);
    EXPECT_EQ(pts.size(), 2u);
    Vec2 far = Vec2{0, 0};
    wheel->DragAtLocal(far);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_TRUE(Near(pts[2], far));

    // With following switched off a drag that changes no selection leaves the line alone, so the
    // old finger point is still there.
    wheel->lineFollowsFinger = false;
    wheel->DragAtLocal(far);
    EXPECT_EQ(wheel->uiLine->points.size(), 3u); // not redrawn without a change
}

TEST_F(Wheel, EachSelectionChangeTicksWithARisingPitch)
{
    Deal("abc");
    int ticks = 0;
    Sound().hapticTicked.Add([&] { ++ticks; });
    DragThrough({0, 1, 2});
    std::vector<float> pitches;
    for (const auto& p : Sound().history())
        if (p.cue == LetterWheel::kSelectSound) pitches.push_back(p.pitch);
    ASSERT_EQ(pitches.size(), 3u);
    // The pitch depends on how far the selection has come: 0.95 for the first letter and 1.05 for
    // the third.
    EXPECT_FLOAT_EQ(pitches[0], 0.95f);
    EXPECT_FLOAT_EQ(pitches[2], 1.05f);
    EXPECT_EQ(ticks, 3);

    Sound().SetVibrate(false);
    // Vibration is off, so the step back plays the fourth sound while the tick count stays at 3.
    wheel->DragAtLocal(At(1)); // step back: a change too
    EXPECT_EQ(CountSound(LetterWheel::kSelectSound), 4u);
    EXPECT_EQ(ticks, 3);
}

TEST_F(Wheel, DealEndsAtHalfScaleWhateverTheScaleInfoUnlessPlacedAtOnce)
{
    // For three tiles the entry sets scale 0.8 and a wheel 500 wide, hence the ring radius of 250
    // checked below.
    wheel->scaleInfos = {{3, 0.8f, 500.f}};
    std::vector<lexiclaw::AlphabetScore> tiles = {{"a", 1, 0, 1}, {"b", 1, 1, 1}, {"c", 1, 2, 1}};
    wheel->Setup(tiles, engine::Color::White());
    EXPECT_NEAR(Tile(0).scale(), 0.8f, 1e-5f);
    EXPECT_EQ(engine::ui::RectOf(wheel->gameObject()).size(), (Vec2{500, 500}));
    wheel->ResetAndShuffle();
    EXPECT_TRUE(wheel->isAnimatingLetters);
    // Long enough for the whole deal animation, which must leave the wheel unrotated and the tiles
    // at 0.5 instead of the 0.8 that Setup gave them.
    world.StepSeconds(1.3f);
    EXPECT_FALSE(wheel->isAnimatingLetters);
    EXPECT_EQ(wheel->wheelRotation(), 0.f);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(Tile(i).scale(), 0.5f, 1e-4f);
        EXPECT_NEAR(At(i).Length(), 250.f, 0.05f);
    }
    EXPECT_EQ(CountSound(LetterWheel::kShuffleSound), 1u);

    // An inactive wheel places the tiles at once and keeps the ScaleInfo's scale.
    wheel->gameObject().SetActive(false);
    wheel->Setup(tiles, engine::Color::White());
    wheel->ResetAndShuffle();
    EXPECT_FALSE(wheel->isAnimatingLetters);
    EXPECT_NEAR(Tile(0).scale(), 0.8f, 1e-5f);
    EXPECT_NEAR(At(0).Length(), 250.f, 0.05f);
}

TEST_F(Wheel, DragIsIgnoredWhileTilesAnimateButThePressStillCounts)
{
    Deal("abc");
    wheel->ResetAndShuffle();
    world.Step(2);
    // The press falls in the middle of the animation: the state changes, but no tile is taken.
    // Once the tiles rest, a drag selects without a second press.
    wheel->PointerDownAtLocal(At(0));
    EXPECT_EQ(wheel->state, LetterWheel::State::Selecting);
    EXPECT_EQ(Selected(), "");
    world.StepSeconds(1.3f);
    wheel->DragAtLocal(At(0));
    EXPECT_EQ(Selected(), "a");
}

TEST_F(Wheel, ScrambleAndPullDoNothingDuringADrag)
{
    Deal("abcde");
    std::vector<Vec2> before;
    for (size_t i = 0; i < 5; ++i)
        before.push_back(At(i));
    DragThrough({0});
    // Counted after the deal, so the comparisons below concern only the calls made in this test.
    size_t shuffles = CountSound(LetterWheel::kShuffleSound);
    wheel->Scramble();
    wheel->PullTiles();
    world.StepSeconds(0.5f);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_TRUE(Near(At(i), before[i]));
    EXPECT_EQ(CountSound(LetterWheel::kShuffleSound), shuffles);
    EXPECT_FALSE(wheel->isAnimatingLetters);

    wheel->PointerUp();
    // Once the finger is up the same call works: the tiles gather at the centre within 0.4 s.
    // Scramble then sends them back to the five-tile ring of radius 310.
    wheel->PullTiles();
    EXPECT_TRUE(wheel->isAnimatingLetters);
    world.StepSeconds(0.4f);
    EXPECT_FALSE(wheel->isAnimatingLetters);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_TRUE(Near(At(i), {0, 0}, 0.01f));
    wheel->Scramble();
    world.StepSeconds(0.4f);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(At(i).Length(), 310.f, 0.05f);
    // Only the Scramble after the lift is heard; the refused one and both pulls add no shuffle
    // sound.
    EXPECT_EQ(CountSound(LetterWheel::kShuffleSound), shuffles + 1);
}

TEST_F(Wheel, DealDuringADragClearsTheSelectionAndSubmitsNothing)
{
    Deal("abc");
    DragThrough({0, 1});
    Deal("xyzw");
    EXPECT_TRUE(wheel->selectedLetterUIs.empty());
    EXPECT_TRUE(wheel->uiLine->points.empty());
    // The lift belongs to a drag whose tiles are gone, so it must not hand on "ab" or any letter
    // of the new deal.
    wheel->PointerUp();
    EXPECT_TRUE(words.empty());
    EXPECT_EQ(wheel->letterUIs.size(), 4u);
    // Pooled tiles come back clean.
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FALSE(Tile(i).indicatorShown());
        EXPECT_EQ(Tile(i).letterText->color, wheel->normalTextColor);
    }
}

TEST_F(Wheel, PointerSystemDrivesTheWheelFromTheFirstPixel)
{
    Deal("cat", {1, 1, 1});
    // A tight threshold shows whether a move too small to start a drag is followed.
    wheel->selectThreshold = 4.f;
    auto& events = engine::ui::EventSystem::Of(world.engine());
    world.Step(1);
    // The pointer system works in canvas coordinates, the wheel in its own, so the tile centres
    // are converted first.
    Vec2 c = wheel->LocalToCanvas(At(0));
    Vec2 a = wheel->LocalToCanvas(At(1));
    Vec2 t = wheel->LocalToCanvas(At(2));
    events.ProcessDown(c);
    EXPECT_EQ(Selected(), "c");
    // Below the pointer system's drag threshold the wheel still follows the finger.
    Vec2 nudge = c + (a - c).Normalized() * 5.f;
    events.ProcessMove(nudge);
    world.Step(1);
    // The 5-unit nudge is beyond the threshold of 4, so the finger gets its own line point after
    // the tile's, though no drag has started.
    ASSERT_EQ(wheel->uiLine->points.size(), 2u);
    EXPECT_TRUE(Near(wheel->uiLine->points[1], At(0) + (At(1) - At(0)).Normalized() * 5.f, 0.01f));
    // No frame passes between these moves and the lift, so each event must reach the wheel as it
    // is processed, or letters would be missing from the word.
    events.ProcessMove(a);
    events.ProcessMove(t);
    events.ProcessUp(t);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].word, "cat");
    EXPECT_EQ(words[0].score, 3 + 5);
}
