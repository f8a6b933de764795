// The relay after the handshake: two games have said hello, then the input is a
// script of what they send. Each record is a control byte, a 16-bit little-endian
// length and that many bytes:
//   bit 0 of the control byte: which game sends (0 or 1)
//   bit 1: the sequenced channel instead of the reliable one
//   bit 2: the bytes are a whole frame; otherwise one room message, sent in a batch
//   bit 3: the game's connection drops after this record, and it connects again
//   bit 4: the room service's timers run after this record
// Whatever the games send, the relay stays up and everything it sends them decodes.
#include "engine/net/MessageCodec.h"
#include "engine/net/RelayWire.h"
#include "fuzz/FuzzCheck.h"
#include "server/relay/RelayServer.h"

#include <enet/enet.h>

#include <array>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

// Nothing leaves the process: what the relay hands its host threads is checked
// instead, and every packet it would send a game must be a frame the game can read.
namespace
{

void CheckServerFrame(std::string_view bytes)
{
    using namespace engine::net;
    auto frame = wire::DecodeFrame(bytes);
    FUZZ_CHECK(frame.has_value());
    if (auto* batch = std::get_if<wire::Batch>(&*frame))
        for (const std::string& m : batch->messages)
            FUZZ_CHECK(DecodeServerMessage(m).has_value());
}

} // namespace

namespace relay
{

using namespace engine::net;

class InProcessProbe
{
  public:
    InProcessProbe() : m_server(RelayConfig{})
    {
        m_server.m_service = std::make_unique<RoomService>(
            [this](RoomService::ClientId id, const ServerMessagePtr& m) { m_server.Outgoing(id, m); },
            [this] { return m_server.now(); });
        for (size_t i = 0; i < m_peers.size(); ++i)
            Connect(i);
    }

    // Each goes in as the host thread hands it over: the room side's real path.
    void Send(size_t game, uint8_t channel, std::string_view bytes)
    {
        Arrive(game, Arrival::Kind::Receive, channel, bytes);
        Flush();
    }

    void Drop(size_t game)
    {
        Arrive(game, Arrival::Kind::Disconnect, 0, {});
        Flush();
        Connect(game);
    }

    void Tick()
    {
        m_server.m_service->Tick();
        Flush();
    }

  private:
    void Arrive(size_t game, Arrival::Kind kind, uint8_t channel, std::string_view bytes)
    {
        Arrival a;
        a.kind = kind;
        a.who = PeerRef{&m_peers[game], m_serials[game], 0};
        a.channel = channel;
        a.address = "fuzz";
        if (kind == Arrival::Kind::Receive) a.packet = DecodePacket(bytes);
        m_server.Handle(a);
    }

    void Flush()
    {
        m_server.FlushAll();
        for (auto& departures : m_server.m_departures)
        {
            for (Departure& d : departures)
                if (d.kind == Departure::Kind::Frame)
                    CheckServerFrame(d.frame);
                else if (d.kind == Departure::Kind::Messages)
                {
                    // Framed as the host's thread frames them before they go out.
                    std::vector<std::string_view> views;
                    for (const auto& m : d.messages)
                        views.push_back(*m);
                    const std::span<const std::string_view> all(views);
                    for (size_t from = 0; from < all.size();)
                    {
                        const size_t end = wire::BatchFrameEnd(all, from);
                        const auto messages = all.subspan(from, end - from);
                        std::string frame(wire::BatchFrameSize(messages), '\0');
                        wire::WriteBatchFrame(messages, frame.data());
                        CheckServerFrame(frame);
                        from = end;
                    }
                }
            departures.clear();
        }
    }

    void Connect(size_t game)
    {
        m_serials[game] = ++m_lastSerial;
        Arrive(game, Arrival::Kind::Connect, 0, {});
        Send(game, wire::kReliableChannel,
             wire::EncodeFrame(wire::Hello{wire::kProtocolVersion, "fuzz", ""}));
    }

    std::array<ENetPeer, 2> m_peers{};
    std::array<uint64_t, 2> m_serials{};
    uint64_t m_lastSerial = 0;
    RelayServer m_server;
};

} // namespace relay

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace engine::net;
    relay::InProcessProbe probe;
    size_t at = 0;
    while (at + 3 <= size)
    {
        const uint8_t control = data[at];
        const size_t length = std::min<size_t>(data[at + 1] | size_t(data[at + 2]) << 8, size - at - 3);
        const std::string_view bytes = fuzz::Bytes(data + at + 3, length);
        at += 3 + length;
        const size_t game = control & 1;
        const uint8_t channel = (control & 2) ? wire::kSequencedChannel : wire::kReliableChannel;
        if (control & 4)
            probe.Send(game, channel, bytes);
        else
            probe.Send(game, channel, wire::EncodeFrame(wire::Batch{{std::string(bytes)}}));
        if (control & 8) probe.Drop(game);
        if (control & 16) probe.Tick();
    }
    return 0;
}
