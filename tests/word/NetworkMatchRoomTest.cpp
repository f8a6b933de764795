#include "engine/net/Network.h"
#include "game/word/MatchSettingKeys.h"
#include "game/word/NetworkMatchRoom.h"
#include "tests/word/WordTestSupport.h"

#include <gtest/gtest.h>

using namespace lexiclaw;

// A story match through the networking service's offline room, where property
// changes come back a frame later: the first deal, a refresh, and no second deal
// published while the first is on its way back.
TEST(GameController, DealsThroughTheOfflineNetworkRoom)
{
    testing_support::HeadlessWorld world;
    auto& net = engine::net::Network::Install(world.engine());
    net.SetOfflineMode(true);
    ASSERT_TRUE(net.CreateRoom("story"));
    world.Step();
    ASSERT_TRUE(net.inRoom());

    world.Create("JumbleSolver")->AddComponent<JumbleSolver>(word_tests::ShippedDictionary());
    auto* gc = world.Create("GameController")->AddComponent<GameController>();
    gc->SetupLevel(nullptr, nullptr, word_tests::LevelFromJson(R"({"id": "s", "NumTiles": 5, "TileRefreshTime": 3})"), true);
    EXPECT_TRUE(gc->room().IsOffline());
    EXPECT_EQ(net.GetRoomProperty(RoomKeys::NumTiles).AsInt(), 5); // the settings are in the service's room
    world.Step(); // the setup's own changes arrive before play starts
    gc->bGameInProgress = true;
    gc->StartLevel();
    ASSERT_EQ(gc->currentLetterList.size(), 5u);

    int published = 0;
    std::string last = net.GetRoomProperty(RoomKeys::Letters).AsString();
    float lastStart = net.GetRoomProperty(RoomKeys::StartOfLetterSet).AsFloat();
    for (int frame = 0; frame < 60 * 10; ++frame)
    {
        world.Step();
        const float start = net.GetRoomProperty(RoomKeys::StartOfLetterSet).AsFloat();
        if (start != lastStart)
        {
            ++published;
            EXPECT_GE(start - lastStart, 3.f) << "a deal published before the refresh time";
            lastStart = start;
        }
        last = net.GetRoomProperty(RoomKeys::Letters).AsString();
    }
    EXPECT_GE(published, 2);
    EXPECT_LE(published, 3);
    EXPECT_EQ(gc->numRoundsOfTiles, published); // every published deal was received once
    EXPECT_EQ(gc->currentLetterList.size(), 5u);
}

TEST(NetworkMatchRoom, ValuesRoundTripAndOtherKindsReadAsAbsent)
{
    const RoomValue values[] = {RoomValue(true), RoomValue(int32_t(-3)), RoomValue(2.5f), RoomValue(1.25), RoomValue(std::string("1,2")),
                                RoomValue(std::vector<bool>{true, false})};
    for (const auto& v : values) EXPECT_EQ(NetworkMatchRoom::FromNet(NetworkMatchRoom::ToNet(v)), std::optional<RoomValue>(v));
    EXPECT_FALSE(NetworkMatchRoom::FromNet(engine::net::Value()).has_value());
    EXPECT_FALSE(NetworkMatchRoom::FromNet(engine::net::Value(std::vector<int32_t>{1})).has_value());
}
