/*
 * Checks that network messages survive being turned into bytes and back, and that damaged bytes
 * are refused. Client messages are encoded, decoded and encoded again, so equal bytes stand in for
 * comparing each field. A server message is instead decoded once and checked through selected
 * fields. The refusal test starts from valid encodings and cuts, extends or alters them, expecting
 * an empty result each time.
 */
#include "engine/net/MessageCodec.h"

#include <gtest/gtest.h>

using namespace engine::net;

TEST(MessageCodec, MessagesSurviveTheirWireForm)
{
    RoomOptions options;
    options.maxPlayers = 2;
    options.customProperties = {{"C0", Value(1000)},
                                {"ItemsEnabledList", Value(std::vector<bool>{true, false})}};
    options.lobbyProperties = {"C0"};
    JoinRandomOptions search;
    search.lobby = {"mmlobby", LobbyType::SqlFiltered};
    search.sqlFilter = "C0 BETWEEN 930 AND 1070";
    const ClientMessage client[] = {
        msg::Connect{"Ada"},
        msg::CreateRoom{"", options, {"mmlobby", LobbyType::SqlFiltered}},
        msg::JoinRandomRoom{search},
        msg::SetRoomFlags{false, std::nullopt},
        msg::Rpc{
            5, "RPC_LogPlayerPlayedWord", RpcTarget::All, {Value(1), Value("CAT"), Value(7), Value(5)}, 12.5},
        msg::Instantiate{
            1000001, true, "BaseItemObject", {1.5f, -2.f}, 90.f, {Value(2), Value(0.5f), Value(1)}, 3.0},
        msg::Disconnect{},
    };
    for (const auto& m : client)
    {
        // Adds the message kind's index to a failure report, since the loop body is the same for
        // each kind.
        SCOPED_TRACE(m.index());
        std::string bytes = EncodeMessage(m);
        auto back = DecodeClientMessage(bytes);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->index(), m.index());
        EXPECT_EQ(EncodeMessage(*back), bytes);
    }
    ev::JoinedRoom joined{
        "ABCD",
        2,
        1,
        2,
        false,
        true,
        {{"Letters", Value("1,2,3")}},
        {"C0"},
        {PlayerInfo{1, "Ada", {{"mmr", Value(1000)}}, false}, PlayerInfo{2, "Bo", {}, true}}};
    auto back = DecodeServerMessage(EncodeMessage(ServerMessage(joined)));
    ASSERT_TRUE(back.has_value());
    const auto& j = std::get<ev::JoinedRoom>(*back);
    EXPECT_EQ(j.players.size(), 2u);
    EXPECT_EQ(j.players[0].properties.at("mmr").AsInt(), 1000);
    EXPECT_TRUE(j.players[1].isInactive);
    EXPECT_FALSE(j.isOpen);
    EXPECT_EQ(j.properties.at("Letters").AsString(), "1,2,3");
}

TEST(MessageCodec, MalformedBytesNeverDecode)
{
    const std::string good =
        EncodeMessage(ClientMessage(msg::SetPlayerProperties{2, {{"loaded", Value(true)}}}));
    // Each shorter prefix must fail, the empty one included, so a cut message cannot pass for a
    // complete one.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(DecodeClientMessage(std::string_view(good.data(), n)).has_value()) << n << " bytes";
    EXPECT_FALSE(DecodeClientMessage(good + "x").has_value());                // trailing bytes
    EXPECT_FALSE(DecodeClientMessage(std::string(1, char(200))).has_value()); // unknown kind
    // An RPC target outside the enum.
    std::string rpc = EncodeMessage(ClientMessage(msg::Rpc{1, "RPC_Hit", RpcTarget::All, {}, 0}));
    std::string forged = rpc;
    // The codec itself encodes both the real and the bad target, so the test need not repeat the
    // byte format of a value.
    const std::string allTarget = []
    {
        std::string s;
        EncodeValue(Value(int32_t(RpcTarget::All)), s);
        return s;
    }();
    std::string badTarget;
    EncodeValue(Value(int32_t(9)), badTarget);
    // The search starts at offset 12, so a matching byte sequence nearer the start of the message
    // is not replaced by mistake.
    forged.replace(forged.find(allTarget, 1 + 2 + 9), allTarget.size(), badTarget);
    // The unaltered message must decode, which pins the refusal below on the target alone.
    EXPECT_TRUE(DecodeClientMessage(rpc).has_value());
    EXPECT_FALSE(DecodeClientMessage(forged).has_value());
}
