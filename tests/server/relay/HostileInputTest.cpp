// What a hostile client gets from the relay: each attack earns its limit or error,
// and a match in another room goes on untouched throughout.
#include "tests/server/relay/RawPeer.h"
#include "tests/server/relay/RelayDevice.h"
#include "tests/support/RelayProcess.h"

#include <gtest/gtest.h>

namespace relaytest
{

namespace
{

// A linear congruential generator, so the same seed gives the same bytes and a failing run can be
// repeated. The multiplication wraps at 32 bits by design, and the cast keeps bits 16 to 23 of the
// new seed: seed 1 becomes 1103527590, whose first byte is 0xC6.
std::string Garbage(size_t n, uint32_t seed)
{
    std::string s(n, '\0');
    for (auto& c : s)
        c = char((seed = seed * 1103515245u + 12345u) >> 16);
    return s;
}

// run sends the attack, and earned is then polled again and again, so earned must only look at
// what has arrived and send nothing.
struct Attack
{
    const char* name;
    std::function<void(RawPeer&)> run;
    std::function<bool(RawPeer&)> earned;
};

} // namespace

TEST(RelayHostileInput, EachAttackEarnsItsLimitWhileAnotherRoomPlaysOn)
{
    RelayProcess relay;
    ASSERT_NE(relay.port(), 0) << relay.process().Output();
    RelayDevice a(relay.port(), "Alice", 1), b(relay.port(), "Bob", 2);
    a.net->Connect();
    b.net->Connect();
    ASSERT_TRUE(
        StepUntil(a, b, [&] { return a.net->IsConnectedAndReady() && b.net->IsConnectedAndReady(); }));
    RoomOptions options;
    // Alice and Bob take two seats. The third is for the attackers that join GOOD themselves, one
    // at a time: each peer says goodbye when it is destroyed, which leaves the seat to the next.
    options.maxPlayers = 3;
    options.customProperties["C0"] = Value(int32_t(1000));
    a.net->CreateRoom("GOOD", options);
    ASSERT_TRUE(StepUntil(a, b, [&] { return a.net->inRoom(); }));
    b.net->JoinRoom("GOOD");
    ASSERT_TRUE(StepUntil(a, b, [&] { return b.net->inRoom() && a.net->playerCount() == 2; }));
    auto* go = a.net->Instantiate("TroopMaster", {0, 0}, 0);
    ASSERT_NE(go, nullptr);
    Probe* probe = go->GetComponent<Probe>();
    const int32_t viewId = probe->view->viewId();
    // matchGoesOn dereferences ProbeOf(viewId) on Bob's side without a check, so his copy has to
    // exist before the first call.
    ASSERT_TRUE(StepUntil(a, b, [&] { return b.ProbeOf(viewId) != nullptr; }));

    // The match in room GOOD: one RPC each way, answered promptly.
    int rpcs = 0;
    // rpcs counts over the whole test and is compared with ==. After the third attack Bob must
    // hold exactly 3 pings, so a lost one and a doubled one both fail.
    auto matchGoesOn = [&]
    {
        a.net->Rpc(*probe->view, "RPC_Ping", RpcTarget::Others);
        ++rpcs;
        return StepUntil(
            a, b, [&] { return int(b.ProbeOf(viewId)->received.size()) == rpcs; }, 3);
    };

    using engine::net::ErrorCode;
    namespace msg = engine::net::msg;
    const std::vector<Attack> attacks = {
        {"garbage before the handshake",
         [](RawPeer& p)
         {
             for (uint32_t i = 0; i < 25; ++i)
                 p.SendRaw(Garbage(40, i));
         },
         [](RawPeer& p) { return p.Refused(ErrorCode::InvalidArgument) && p.disconnected(); }},
        {"garbage and truncated messages after the handshake",
         [](RawPeer& p)
         {
             // The raw garbage tests the frame decoder. The cut messages travel in a well-formed
             // Batch, so they get past it and reach the message decoder. The encoded RPC must be
             // longer than 11 bytes, or size() - cut would wrap around and leave it whole.
             p.Greet();
             const std::string rpc =
                 EncodeMessage(ClientMessage(msg::Rpc{1, "RPC_Hit", RpcTarget::All, {}, 0}));
             for (uint32_t i = 0; i < 15; ++i)
                 p.SendRaw(Garbage(200, i));
             for (size_t cut = 1; cut < 12; ++cut)
                 p.Send(wire::Batch{{rpc.substr(0, rpc.size() - cut)}});
         },
         [](RawPeer& p) { return p.Refused(ErrorCode::InvalidArgument) && p.disconnected(); }},
        {"an oversized RPC",
         [viewId](RawPeer& p)
         {
             p.Greet();
             p.Send({msg::JoinRoom{"GOOD"}});
             p.Pump(2, [&] { return p.Has<ev::JoinedRoom>(); });
             // The string alone is 71680 bytes. The relay is to turn down this one message and
             // keep the connection, hence connected() in the check.
             p.Send(std::vector<ClientMessage>{
                 msg::Rpc{viewId, "RPC_Hit", RpcTarget::All, {Value(std::string(70 * 1024, 'x'))}, 0}});
         },
         [](RawPeer& p) { return p.HasError(ErrorCode::ValueTooLarge) && p.connected(); }},
        {"a name too long",
         [](RawPeer& p)
         {
             p.Greet();
             p.Send({msg::SetNickname{std::string(40, 'n')}});
             // This name is short but ends in a BEL control character, so it is not the length
             // that is wrong with it.
             p.Send({msg::SetNickname{"bell\a"}});
         },
         [](RawPeer& p) { return p.HasError(ErrorCode::InvalidArgument) && p.connected(); }},
        {"writes of another player's and the master's room properties",
         [](RawPeer& p)
         {
             p.Greet();
             p.Send({msg::JoinRoom{"GOOD"}});
             p.Pump(2, [&] { return p.Has<ev::JoinedRoom>(); });
             // Both keys go in one request. The check reads them through Alice's game: C0 must
             // still be the 1000 it was created with, and the other key must still be unset.
             p.Send({msg::SetRoomProperties{{{"LastWordPlayAt0", Value(99.f)}, {"C0", Value(int32_t(1))}}}});
         },
         [&](RawPeer& p)
         {
             return p.HasError(ErrorCode::NotAllowed) && a.net->GetRoomProperty("C0").AsInt() == 1000 &&
                    a.net->GetRoomProperty("LastWordPlayAt0").isNull();
         }},
        {"a flood of messages",
         [](RawPeer& p)
         {
             p.Greet();
             std::vector<ClientMessage> burst(200, msg::SetNickname{"flood"});
             const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(6);
             // Each round queues 10 batches of 200, so 2000 messages. The short Pump is what lets
             // disconnected() change, and the six seconds keep the loop from running on if the
             // relay never hangs up.
             while (!p.disconnected() && std::chrono::steady_clock::now() < until)
             {
                 for (int i = 0; i < 10; ++i)
                     p.Send(burst);
                 p.Pump(0.02);
             }
         },
         [](RawPeer& p) {
             return p.HasError(ErrorCode::RateLimited) && p.Refused(ErrorCode::RateLimited) &&
                    p.disconnected();
         }},
        {"guessing room codes",
         [](RawPeer& p)
         {
             p.Greet();
             // Tries WXYA to WXYK, none of which exists. The check wants both answers: not found
             // for a plain miss, and too many tries once the limit is reached.
             for (int i = 0; i < 11; ++i)
             {
                 p.Send({msg::JoinRoom{std::string("WXY") + char('A' + i)}});
                 p.Pump(0.05);
             }
         },
         [](RawPeer& p)
         { return p.HasError(ErrorCode::RoomNotFound) && p.HasError(ErrorCode::TooManyTries); }},
    };

    for (const Attack& attack : attacks)
    {
        SCOPED_TRACE(attack.name);
        // A new connection for each attack, so its lists of events and refusals start empty and no
        // earlier answer can count for this one.
        RawPeer peer(relay.port());
        ASSERT_TRUE(peer.connected());
        attack.run(peer);
        // Keep the good room's frames going while the relay answers the attacker.
        bool earned = false;
        // At least 5 ms a turn, so an attack has about 1.5 s or more to earn its answer. The two
        // games are not stepped while run is at work, only here and in matchGoesOn.
        for (int i = 0; i < 300 && !earned; ++i)
        {
            peer.Pump(0.005);
            a.world.Step();
            b.world.Step();
            earned = attack.earned(peer);
        }
        EXPECT_TRUE(earned);
        EXPECT_TRUE(matchGoesOn());
    }
    EXPECT_TRUE(a.net->IsConnectedAndReady());
    EXPECT_TRUE(b.net->IsConnectedAndReady());
    // Exit code 0 shows that the same relay process lived through all the attacks and still shuts
    // down in order.
    EXPECT_EQ(relay.process().Stop(SIGTERM), 0);
}

} // namespace relaytest
