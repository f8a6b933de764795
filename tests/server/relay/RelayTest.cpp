// Two game clients through a real lexiclaw-relay on loopback: the room service's
// whole exchange over the wire, the handshake, the clock and the shutdown.
#include "tests/server/relay/RawPeer.h"
#include "tests/server/relay/RelayDevice.h"
#include "tests/support/NetTestSupport.h"
#include "tests/support/RelayProcess.h"

#include "engine/net/RelayTransport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace relaytest
{

using namespace engine::net;
using nettest::Probe;
using nettest::Recorder;

TEST(Relay, TwoClientsPlayThroughTheRelay)
{
    RelayProcess relay;
    ASSERT_NE(relay.port(), 0) << relay.process().Output();
    RelayDevice a(relay.port(), "Alice", 1), b(relay.port(), "Bob", 2);

    ASSERT_TRUE(a.net->Connect());
    ASSERT_TRUE(b.net->Connect());
    ASSERT_TRUE(
        StepUntil(a, b, [&] { return a.net->IsConnectedAndReady() && b.net->IsConnectedAndReady(); }));

    RoomOptions options;
    options.maxPlayers = 2;
    options.isVisible = false;
    options.customProperties["NumTiles"] = Value(int32_t(9));
    a.net->CreateRoom("KLMN", options);
    ASSERT_TRUE(StepUntil(a, b, [&] { return a.net->inRoom(); }));
    b.net->JoinRoom("KLMN");
    ASSERT_TRUE(StepUntil(a, b, [&] { return b.net->inRoom() && a.net->playerCount() == 2; }));
    EXPECT_EQ(b.net->GetRoomProperty("NumTiles").AsInt(), 9);
    EXPECT_EQ(b.net->masterClient()->nickname, "Alice");

    // Properties, an instantiated object, its RPCs in order and its serialisation.
    a.net->SetRoomProperties({{"Letters", Value("1,2,3")}});
    auto* go = a.net->Instantiate("TroopMaster", {0, 0}, 0, {Value(int32_t(0)), Value(int32_t(15))});
    ASSERT_NE(go, nullptr);
    Probe* mine = go->GetComponent<Probe>();
    mine->health = 42;
    const int32_t viewId = mine->view->viewId();
    for (int i = 0; i < 3; ++i)
        a.net->Rpc(*mine->view, "RPC_Log", RpcTarget::Others,
                   {Value(int32_t(i)), Value("w" + std::to_string(i))});
    ASSERT_TRUE(StepUntil(a, b,
                          [&]
                          {
                              Probe* theirs = b.ProbeOf(viewId);
                              return theirs && theirs->received.size() == 3 && theirs->health == 42;
                          }));
    Probe* theirs = b.ProbeOf(viewId);
    EXPECT_EQ(theirs->dataAtAwake.size(), 2u);
    EXPECT_EQ(theirs->received[0], "RPC_Log 0 w0 from 1");
    EXPECT_EQ(theirs->received[2], "RPC_Log 2 w2 from 1");
    EXPECT_EQ(b.net->GetRoomProperty("Letters").AsString(), "1,2,3");

    // Both devices read the relay's clock alike.
    StepUntil(
        a, b, [] { return false; }, 0.5);
    const double gap = a.net->time() - b.net->time();
    EXPECT_LT(std::abs(gap), 0.005) << "a " << a.net->time() << " b " << b.net->time();
    EXPECT_GT(a.net->time(), 0.0);

    // A goodbye reaches the other at once, without the timeout.
    b.net->Disconnect();
    ASSERT_TRUE(StepUntil(
        a, b, [&] { return a.events.Has("playerLeft 2"); }, 3));
    EXPECT_EQ(relay.process().Stop(SIGTERM), 0);
}

TEST(Relay, ShutdownTellsClientsTheServerClosed)
{
    RelayProcess relay;
    ASSERT_NE(relay.port(), 0);
    RelayDevice a(relay.port(), "Alice", 1), b(relay.port(), "Bob", 2);
    a.net->Connect();
    ASSERT_TRUE(StepUntil(a, b, [&] { return a.net->IsConnectedAndReady(); }));
    kill(relay.process().pid(), SIGINT);
    ASSERT_TRUE(StepUntil(
        a, b, [&] { return a.events.Has("disconnected by server"); }, 5));
    EXPECT_FALSE(a.net->IsConnected());
    EXPECT_EQ(relay.process().WaitExit(5), 0);
    EXPECT_NE(relay.process().Output().find("stopped"), std::string::npos);
}

TEST(Relay, ConnectionFailuresArriveAsDisconnects)
{
    // An old game: refused with the notice the menu shows, never left hanging.
    RelayProcess relay;
    ASSERT_NE(relay.port(), 0);
    RelayTransportConfig old;
    old.port = relay.port();
    old.protocolVersion = wire::kProtocolVersion - 1;
    std::string error;
    auto t = RelayTransport::Open(old, error);
    ASSERT_TRUE(t) << error;
    std::vector<ServerMessagePtr> got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < 2 && std::chrono::steady_clock::now() < until)
    {
        t->Poll(got);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(got.size(), 2u);
    auto* refusal = std::get_if<ev::Error>(got[0].get());
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->code, ErrorCode::VersionMismatch);
    EXPECT_EQ(refusal->message, wire::kUpdateNotice);
    EXPECT_TRUE(std::holds_alternative<ev::Disconnected>(*got[1]));

    // Nobody at the address: Connect returns at once, the loss arrives as a timeout.
    const uint16_t deadPort = relay.port();
    relay.process().Stop(SIGTERM);
    RelayTransportConfig nobody;
    nobody.port = deadPort;
    nobody.connectTimeout = 0.5;
    auto lonely = RelayTransport::Open(nobody, error);
    ASSERT_TRUE(lonely);
    got.clear();
    const auto until2 = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (got.empty() && std::chrono::steady_clock::now() < until2)
    {
        lonely->Poll(got);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(got.size(), 1u);
    auto* lost = std::get_if<ev::Disconnected>(got[0].get());
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->cause, DisconnectCause::Timeout);
}

} // namespace relaytest

namespace relaytest
{

// Over one ENet host's 4095 peers the relay opens more hosts on the same port. The
// kernel spreads clients over their sockets; rooms work across them all the same,
// with fewer threads than hosts, as on a machine of two cores.
TEST(Relay, ClientsOnSeveralHostsOfOnePortShareRooms)
{
    RelayProcess relay({"--max-clients", "9000", "--threads", "2"});
    ASSERT_NE(relay.port(), 0) << relay.process().Output();
    EXPECT_NE(relay.process().Output().find("up to 9000 clients on 5 hosts (2 network threads)"),
              std::string::npos)
        << relay.process().Output();

    constexpr int kPairs = 12;
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (int i = 0; i < 2 * kPairs; ++i)
    {
        peers.push_back(std::make_unique<RawPeer>(relay.port()));
        ASSERT_TRUE(peers.back()->Greet("p" + std::to_string(i))) << i;
    }
    for (int r = 0; r < kPairs; ++r)
    {
        RawPeer& host = *peers[size_t(2 * r)];
        RawPeer& guest = *peers[size_t(2 * r + 1)];
        const std::string room = "R" + std::to_string(r);
        host.Send({msg::CreateRoom{room, {}, {}}});
        ASSERT_TRUE(host.Pump(3, [&] { return host.Has<ev::JoinedRoom>(); }));
        guest.Send({msg::JoinRoom{room}});
        ASSERT_TRUE(guest.Pump(3, [&] { return guest.Has<ev::JoinedRoom>(); }));
        guest.Send({msg::Rpc{1, "RPC_Hello" + room, RpcTarget::Others, {}, 0}});
    }
    for (int r = 0; r < kPairs; ++r)
    {
        RawPeer& host = *peers[size_t(2 * r)];
        const std::string expected = "RPC_HelloR" + std::to_string(r);
        EXPECT_TRUE(host.Pump(3,
                              [&]
                              {
                                  for (auto& e : host.events)
                                      if (auto* x = std::get_if<ev::Rpc>(&e); x && x->name == expected)
                                          return true;
                                  return false;
                              }))
            << r;
    }
    EXPECT_EQ(relay.process().Stop(SIGTERM), 0);
}

// The hosts together have room to spare, so the kernel's uneven spread of clients
// over them never turns one away early; the limit asked for is the relay's own.
TEST(Relay, AConnectionPastMaxClientsIsTurnedAwayAndItsPlaceComesBack)
{
    RelayProcess relay({"--max-clients", "2"});
    ASSERT_NE(relay.port(), 0) << relay.process().Output();
    auto first = std::make_unique<RawPeer>(relay.port());
    RawPeer second(relay.port());
    ASSERT_TRUE(first->Greet("one"));
    ASSERT_TRUE(second.Greet("two"));
    RawPeer third(relay.port());
    EXPECT_TRUE(third.Pump(3, [&] { return third.disconnected(); }));

    first.reset(); // a goodbye frees its place
    second.Pump(0.3);
    RawPeer fourth(relay.port());
    EXPECT_TRUE(fourth.Greet("four"));
    EXPECT_TRUE(second.connected());
}

} // namespace relaytest

namespace relaytest
{

// A game from before the rejoin counts sends a shorter Hello; it must still get the
// update notice, not be taken for garbage.
TEST(Relay, AnOlderHelloStillGetsTheUpdateNotice)
{
    RelayProcess relay;
    ASSERT_NE(relay.port(), 0) << relay.process().Output();
    RawPeer old(relay.port());
    ASSERT_TRUE(old.connected());
    std::string hello(1, char(1)); // the Hello kind, then protocol 1's three fields
    EncodeValue(Value(int32_t(1)), hello);
    EncodeValue(Value(std::string("0.0.9")), hello);
    EncodeValue(Value(std::string()), hello);
    old.SendRaw(hello);
    EXPECT_TRUE(old.Pump(3, [&] { return old.disconnected(); }));
    ASSERT_EQ(old.refusals.size(), 1u);
    EXPECT_EQ(old.refusals[0].code, ErrorCode::VersionMismatch);
    EXPECT_EQ(old.refusals[0].reason, wire::kUpdateNotice);
}

} // namespace relaytest
