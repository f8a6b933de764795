// The wheel wired to the match controller: a deal published in the room rebuilds
// the wheel, and the word of a drag scores with the deal's tile count.
#include "game/word/GameController.h"
#include "game/word/LevelCatalogue.h"
#include "game/word/MatchRoom.h"
#include "game/word/MatchSettingKeys.h"
#include "tests/game/word/WheelFixture.h"

#include <memory>

using lexiclaw::GameController;
using wheel_test::WheelFixture;

namespace
{
// Adds a controller with an offline room to the wheel fixture. Publish writes the letters to the
// room, the controller takes them from there, and the connected wheel rebuilds its tiles.
class WheelInMatch : public WheelFixture
{
  protected:
    GameController* gc = nullptr;
    std::shared_ptr<lexiclaw::LocalMatchRoom> room = std::make_shared<lexiclaw::LocalMatchRoom>();

    // The base SetUp goes first, as it creates the wheel that ConnectTo is called on.
    void SetUp() override
    {
        WheelFixture::SetUp();
        gc = world.Create("GameController")->AddComponent<GameController>();
        gc->SetRoom(room);
        wheel->ConnectTo(*gc);
    }
    /// Publishes a deal of alphabet indices, as the master does, and has the wheel rebuilt.
    void Publish(const std::string& letters)
    {
        // The room is written before UpdateLetters, so that the update finds the new letters
        // there.
        room->Set({{lexiclaw::RoomKeys::Letters, letters}});
        gc->UpdateLetters();
    }
};
} // namespace

TEST_F(WheelInMatch, PublishedDealRebuildsTheWheelAndRunsTheSetupHooks)
{
    std::vector<std::string> calls;
    // The hooks go in before Publish, so the calls of this first deal are recorded in order.
    wheel->setupHooks.dealReceived = [&](const std::vector<lexiclaw::AlphabetScore>& tiles)
    { calls.push_back("deal " + std::to_string(tiles.size())); };
    wheel->setupHooks.clearUsedWords = [&] { calls.push_back("clear"); };
    wheel->setupHooks.moveOntoRemainingLanes = [&] { calls.push_back("lanes"); };
    wheel->setupHooks.recomputePowerupLanes = [&] { calls.push_back("powerups"); };

    ASSERT_FALSE(gc->alphabetFull.empty());
    Publish("2,0,19"); // c, a, t
    ASSERT_EQ(wheel->letterUIs.size(), 3u);
    EXPECT_EQ(Tile(0).letter, gc->alphabetFull[2].letter);
    EXPECT_EQ(Tile(0).baseScore, gc->alphabetFull[2].score);
    EXPECT_EQ(wheel->totalNumTiles(), 3);
    EXPECT_TRUE(wheel->isAnimatingLetters); // the reset-and-shuffle of the new deal
    // The lanes hook is not in the list yet: it comes later, within the next 0.3 s.
    EXPECT_EQ(calls, (std::vector<std::string>{"deal 3", "clear", "powerups"}));
    world.StepSeconds(0.3f);
    EXPECT_EQ(calls.back(), "lanes");

    // Leaves the shuffle time to settle, since the drag uses the tiles' current positions.
    world.StepSeconds(1.2f);
    DragThrough({0, 1, 2});
    wheel->PointerUp();
    ASSERT_EQ(words.size(), 1u);
    int tiles = gc->alphabetFull[2].score + gc->alphabetFull[0].score + gc->alphabetFull[19].score;
    EXPECT_EQ(words[0].baseScore, tiles);
    // The drag used all three dealt tiles, which earns the bonus on top of the tile sum.
    EXPECT_EQ(words[0].score, tiles + GameController::m_scoreAllLettersBonus);
}

TEST_F(WheelInMatch, SelectionTakesThePackColourAndFallsBackWithoutALevel)
{
    Publish("1,0,13");
    // Without a level there are two separate fallbacks: white for the pack colour and
    // noPackSelectColor for a tile's indicator.
    EXPECT_EQ(wheel->packColor(), engine::Color::White());
    EXPECT_EQ(Tile(0).selectedIndicator->color, wheel->noPackSelectColor);

    auto pack = std::make_shared<lexiclaw::PackInfo>();
    pack->color = engine::Color::FromHex("#5BB6E8");
    auto level = std::make_shared<lexiclaw::ActiveLevel>();
    level->packInfo = pack;
    // No new deal follows, so this shows that a level recolours tiles already on the wheel.
    wheel->Setup(level);
    EXPECT_EQ(wheel->uiLine->color, pack->color);
    EXPECT_EQ(Tile(0).selectedIndicator->color, pack->color);
}
