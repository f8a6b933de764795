#include "engine/net/Network.h"
#include "game/word/MatchSettingKeys.h"
#include "tests/game/word/WordTestSupport.h"

#include <gtest/gtest.h>

using namespace lexiclaw;

namespace
{

// The smallest binding of MatchRoom to the networking service, enough to see the
// controller cope with changes that come back a frame later.
class ServiceRoom : public MatchRoom, engine::net::NetworkCallbacks
{
  public:
    explicit ServiceRoom(engine::net::Network& net) : m_net(net) { m_net.AddCallbackTarget(this); }
    ~ServiceRoom() override { m_net.RemoveCallbackTarget(this); }
    bool IsOffline() const override { return m_net.offlineMode(); }
    bool IsMasterClient() const override { return m_net.isMasterClient(); }
    double ServerTime() const override { return m_net.time(); }
    std::optional<RoomValue> Get(std::string_view key) const override
    {
        const engine::net::Value v = m_net.GetRoomProperty(key);
        if (auto* s = v.get<std::string>()) return RoomValue(*s);
        if (auto* f = v.get<float>()) return RoomValue(*f);
        if (auto* i = v.get<int32_t>()) return RoomValue(*i);
        if (auto* b = v.get<bool>()) return RoomValue(*b);
        return std::nullopt;
    }
    void Set(const RoomUpdate& update) override
    {
        engine::net::Properties props;
        // Not a structured binding: clang 14 cannot capture one in the lambda.
        for (const auto& entry : update)
        {
            const auto& k = entry.first;
            std::visit(
                [&](const auto& x)
                {
                    using T = std::decay_t<decltype(x)>;
                    if constexpr (std::is_same_v<T, std::monostate>)
                        props[k] = engine::net::Value();
                    else
                        props[k] = engine::net::Value(x);
                },
                entry.second);
        }
        m_net.SetRoomProperties(props);
    }

  private:
    void OnRoomPropertiesChanged(const engine::net::Properties& changed) override
    {
        std::vector<std::string> keys;
        for (const auto& [k, v] : changed)
            keys.push_back(k);
        propertiesChanged.Invoke(keys);
    }
    engine::net::Network& m_net;
};

} // namespace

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
    gc->SetRoom(std::make_shared<ServiceRoom>(net));
    gc->SetupLevel(nullptr, nullptr,
                   word_tests::LevelFromJson(R"({"id": "s", "NumTiles": 5, "TileRefreshTime": 3})"), true);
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
