// A seat kept after a drop, as the relay sees it from bare peers: the token that
// takes it back, what the returning player missed, and the tokens it refuses.
#include "tests/server/relay/RawPeer.h"
#include "tests/support/RelayProcess.h"

#include <gtest/gtest.h>

namespace relaytest
{

namespace
{

namespace msg = engine::net::msg;
namespace ev = engine::net::ev;
namespace wire = engine::net::wire;
using engine::net::ErrorCode;

// Alice and Bob say hello and meet in one room, Alice's.
void AliceHostsBob(RawPeer& a, RawPeer& b)
{
    ASSERT_TRUE(a.Greet("Alice"));
    ASSERT_TRUE(b.Greet("Bob"));
    a.Send({msg::CreateRoom{"ROOM", {}, {}}});
    ASSERT_TRUE(a.Pump(3, [&] { return a.Has<ev::JoinedRoom>(); }));
    b.Send({msg::JoinRoom{"ROOM"}});
    ASSERT_TRUE(b.Pump(3, [&] { return b.Has<ev::JoinedRoom>(); }));
}

// Messages of one kind that `p` has had, in order.
template <typename E> std::vector<E> All(const RawPeer& p)
{
    std::vector<E> out;
    for (auto& e : p.events)
        if (auto* x = std::get_if<E>(&e)) out.push_back(*x);
    return out;
}

std::vector<std::string> RpcNames(const RawPeer& p)
{
    std::vector<std::string> out;
    for (auto& r : All<ev::Rpc>(p))
        out.push_back(r.name);
    return out;
}

void SendsRpc(RawPeer& from, const std::string& name)
{
    from.Send({msg::Rpc{1, name, engine::net::RpcTarget::Others, {}, 0}});
}

} // namespace

TEST(RelayRejoin, TheTokenTakesTheSeatBackWithWhatWasMissedAndOnlyOnce)
{
    RelayProcess relay({"--player-ttl", "30"});
    ASSERT_NE(relay.port(), 0) << relay.process().Output();
    RawPeer a(relay.port()), b(relay.port());
    ASSERT_TRUE(a.Greet("Alice"));
    ASSERT_TRUE(b.Greet("Bob"));
    ASSERT_EQ(a.welcomes.size(), 1u);
    const std::string firstToken = a.welcomes[0].rejoinToken;
    EXPECT_EQ(firstToken.size(), 32u);
    EXPECT_NE(firstToken, b.welcomes.at(0).rejoinToken);
    a.Send({msg::CreateRoom{"ROOM", {}, {}}});
    ASSERT_TRUE(a.Pump(3, [&] { return a.Has<ev::JoinedRoom>(); }));
    b.Send({msg::JoinRoom{"ROOM"}});
    ASSERT_TRUE(b.Pump(3, [&] { return b.Has<ev::JoinedRoom>(); }));
    ASSERT_TRUE(a.Pump(3, [&] { return a.Has<ev::PlayerEntered>(); }));
    SendsRpc(b, "RPC_BeforeTheDrop");
    ASSERT_TRUE(a.Pump(3, [&] { return RpcNames(a).size() == 1; }));

    // Alice's device loses its network; Bob plays on and his RPCs wait for her.
    const size_t had = a.reliableReceived;
    a.Vanish();
    SendsRpc(b, "RPC_WhileAway1");
    SendsRpc(b, "RPC_WhileAway2");
    b.Pump(0.3);

    RawPeer back(relay.port());
    ASSERT_TRUE(back.connected());
    back.Send(wire::Hello{wire::kProtocolVersion, "raw", firstToken, double(had)});
    ASSERT_TRUE(back.Pump(3, [&] { return RpcNames(back).size() == 2; })) << relay.process().Output();
    ASSERT_EQ(back.welcomes.size(), 1u);
    EXPECT_TRUE(back.welcomes[0].resumed);
    EXPECT_NE(back.welcomes[0].rejoinToken, firstToken);
    EXPECT_EQ(RpcNames(back), (std::vector<std::string>{"RPC_WhileAway1", "RPC_WhileAway2"}));
    // Same seat: what she sends reaches Bob under her actor number, in her room.
    SendsRpc(back, "RPC_AfterTheReturn");
    ASSERT_TRUE(b.Pump(3, [&] { return RpcNames(b).size() == 1; }));
    EXPECT_EQ(All<ev::Rpc>(b).at(0).sender, All<ev::JoinedRoom>(a).at(0).localActor);
    // The new connection took over before the old one timed out: Bob never saw her go.
    EXPECT_TRUE(All<ev::PlayerLeft>(b).empty());

    // Tokens the relay never gave, the one the rejoin used up, and the good one with a
    // count of messages no connection could have had, take no seat.
    const std::string current = back.welcomes[0].rejoinToken;
    struct Try
    {
        const char* what;
        std::string token;
        double received;
    };
    const std::vector<Try> refused = {
        {"the used-up token", firstToken, 0},
        {"a forged token", std::string(32, 'a'), 0},
        {"a token one character off", current.substr(1) + "0", 0},
        {"the good token with a made-up count", current, 1e300},
        {"the good token with a negative count", current, -1},
    };
    for (const Try& t : refused)
    {
        SCOPED_TRACE(t.what);
        RawPeer thief(relay.port());
        thief.Send(wire::Hello{wire::kProtocolVersion, "raw", t.token, t.received});
        EXPECT_TRUE(thief.Pump(3, [&] { return thief.disconnected(); }));
        EXPECT_TRUE(thief.Refused(ErrorCode::SeatLost));
        EXPECT_TRUE(thief.welcomes.empty());
    }
    // The tokens never reach the relay's log.
    EXPECT_EQ(relay.process().Output().find(firstToken), std::string::npos);
    EXPECT_EQ(relay.process().Output().find(back.welcomes[0].rejoinToken), std::string::npos);
    SendsRpc(b, "RPC_StillTogether");
    EXPECT_TRUE(back.Pump(3, [&] { return RpcNames(back).size() == 3; }));
}

TEST(RelayRejoin, AWelcomeLostWithItsConnectionLeavesTheTokenGoodForTheNextTry)
{
    // Over a lossy wire the relay can take a rejoin and send its Welcome while the
    // device has already given that connection up: its next try still carries the
    // token it had, and must get the seat, not "the seat was given up".
    RelayProcess relay({"--player-ttl", "30"});
    ASSERT_NE(relay.port(), 0) << relay.process().Output();
    RawPeer a(relay.port()), b(relay.port());
    ASSERT_NO_FATAL_FAILURE(AliceHostsBob(a, b));
    ASSERT_TRUE(a.Pump(3, [&] { return a.Has<ev::PlayerEntered>(); }));
    const std::string token = a.welcomes.at(0).rejoinToken;
    const size_t had = a.reliableReceived;
    a.Vanish();

    // The first try reaches the relay, but its answer never reaches the device.
    RawPeer lost(relay.port());
    lost.Send(wire::Hello{wire::kProtocolVersion, "raw", token, double(had)});
    ASSERT_TRUE(lost.Pump(3, [&] { return !lost.welcomes.empty(); })) << relay.process().Output();
    lost.Vanish();
    SendsRpc(b, "RPC_BetweenTheTries");
    b.Pump(0.3);

    RawPeer again(relay.port());
    again.Send(wire::Hello{wire::kProtocolVersion, "raw", token, double(had)});
    ASSERT_TRUE(again.Pump(3, [&] { return RpcNames(again).size() == 1; })) << relay.process().Output();
    ASSERT_EQ(again.welcomes.size(), 1u);
    EXPECT_TRUE(again.welcomes[0].resumed);
    EXPECT_FALSE(again.Refused(ErrorCode::SeatLost));
    // Once the device speaks on its new connection, it has the new token: the old one is used up.
    SendsRpc(again, "RPC_Back");
    ASSERT_TRUE(b.Pump(3, [&] { return RpcNames(b).size() == 1; }));
    RawPeer thief(relay.port());
    thief.Send(wire::Hello{wire::kProtocolVersion, "raw", token, double(had)});
    EXPECT_TRUE(thief.Pump(3, [&] { return thief.disconnected(); }));
    EXPECT_TRUE(thief.Refused(ErrorCode::SeatLost));
    EXPECT_TRUE(b.Has<ev::Rpc>());
}

TEST(RelayRejoin, TheOthersHearOfTheDropAndOfTheSeatGivenUp)
{
    // A vanished device is found by the relay's own timeout, made short here so the
    // drop is noticed in a few seconds rather than after the default ten.
    RelayProcess relay({"--player-ttl", "2", "--peer-timeout", "3"});
    ASSERT_NE(relay.port(), 0) << relay.process().Output();
    RawPeer a(relay.port()), b(relay.port());
    ASSERT_NO_FATAL_FAILURE(AliceHostsBob(a, b));
    const std::string token = a.welcomes.at(0).rejoinToken;
    a.Vanish();

    // The seat is then kept for the TTL.
    ASSERT_TRUE(b.Pump(15, [&] { return b.Has<ev::PlayerConnection>(); }));
    const auto away = All<ev::PlayerConnection>(b).at(0);
    EXPECT_TRUE(away.away);
    EXPECT_DOUBLE_EQ(away.secondsLeft, 2.0);
    // The away master keeps the role: nobody's number changes while it is gone.
    EXPECT_FALSE(b.Has<ev::PlayerLeft>());
    EXPECT_FALSE(b.Has<ev::MasterSwitched>());
    ASSERT_TRUE(b.Pump(4, [&] { return b.Has<ev::PlayerLeft>(); }));
    EXPECT_FALSE(All<ev::PlayerLeft>(b).at(0).becameInactive);

    // Too late: the seat is gone and the token with it.
    RawPeer late(relay.port());
    late.Send(wire::Hello{wire::kProtocolVersion, "raw", token, double(a.reliableReceived)});
    EXPECT_TRUE(late.Pump(3, [&] { return late.disconnected(); }));
    EXPECT_TRUE(late.Refused(ErrorCode::SeatLost));
}

} // namespace relaytest
