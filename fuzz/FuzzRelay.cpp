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

// The relay's transport, replaced for the run: nothing leaves the process, and
// every packet the relay hands to a game must be a frame the game can read.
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

extern "C" int enet_peer_send(ENetPeer*, enet_uint8, ENetPacket* packet)
{
    CheckServerFrame(std::string_view(reinterpret_cast<const char*>(packet->data), packet->dataLength));
    return -1; // not queued: the relay frees the packet
}

extern "C" void enet_peer_disconnect_later(ENetPeer* peer, enet_uint32)
{
    peer->state = ENET_PEER_STATE_DISCONNECT_LATER;
}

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

    void Send(size_t game, uint8_t channel, std::string_view bytes)
    {
        ENetPeer& peer = m_peers[game];
        // As the relay's loop: nothing more is read from a connection it is closing.
        if (peer.state == ENET_PEER_STATE_DISCONNECT_LATER || !m_server.m_clients.count(&peer)) return;
        m_server.OnReceive(*static_cast<RelayServer::Client*>(peer.data), channel, bytes);
        m_server.FlushAll();
    }

    void Drop(size_t game)
    {
        ENetPeer& peer = m_peers[game];
        if (m_server.m_clients.count(&peer))
            m_server.OnDisconnect(*static_cast<RelayServer::Client*>(peer.data), true);
        m_server.FlushAll();
        Connect(game);
    }

    void Tick()
    {
        m_server.m_service->Tick();
        m_server.FlushAll();
    }

  private:
    void Connect(size_t game)
    {
        m_peers[game] = ENetPeer{};
        m_server.OnConnect(&m_peers[game]);
        Send(game, wire::kReliableChannel,
             wire::EncodeFrame(wire::Hello{wire::kProtocolVersion, "fuzz", ""}));
    }

    std::array<ENetPeer, 2> m_peers{};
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
