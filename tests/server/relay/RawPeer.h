/*
 * Drives one ENet client connection by hand, with no thread of its own: frames are sent at once,
 * but what comes back is seen only while Pump runs. The constructor connects, Greet does the
 * handshake, and Send or SendRaw put frames on the wire. Pump decodes the answers into public
 * lists, which Has, HasError and Refused search. Nothing here clears those lists, so an answer
 * once seen keeps counting for the life of the peer. A disconnect by the relay is noticed only in
 * Pump too, so pump before asking disconnected().
 */
#pragma once
// A bare ENet peer that speaks the relay's frames by hand, so a test can send what
// no game would: garbage, truncated or oversized messages, floods.
#include "engine/net/MessageCodec.h"
#include "engine/net/RelayWire.h"

#include <enet/enet.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace relaytest
{

class RawPeer
{
  public:
    explicit RawPeer(uint16_t port)
    {
        m_host = enet_host_create(nullptr, 1, engine::net::wire::kChannelCount, 0, 0);
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = port;
        // This only starts the connection; the handshake itself happens in the Pump below. A
        // failure is not reported here, so after 3 s without an answer the test finds connected()
        // false.
        m_peer = enet_host_connect(m_host, &address, engine::net::wire::kChannelCount, 0);
        Pump(3, [&] { return m_connected; });
    }
    ~RawPeer()
    {
        // The game's goodbye; any other ending reads as a drop, whose seat is kept.
        if (m_peer && m_connected && !m_disconnected)
            enet_peer_disconnect_now(m_peer, uint32_t(engine::net::DisconnectCause::ByClient));
        enet_host_destroy(m_host);
    }
    /// Gone without a word, as a device that lost its network: the relay hears
    /// nothing until its timeout (or a rejoin) tells it.
    void Vanish()
    {
        // A reset tells the other side nothing and raises no event here either, so the flag is set
        // by hand. It also keeps the destructor from sending the goodbye.
        enet_peer_reset(m_peer);
        m_disconnected = true;
    }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool connected() const { return m_connected && !m_disconnected; }
    bool disconnected() const { return m_disconnected; }

    // Does nothing once the connection is gone, so a flood may go on calling it after the relay
    // has hung up.
    void SendRaw(const std::string& bytes, uint8_t channel = engine::net::wire::kReliableChannel)
    {
        if (!connected()) return;
        ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        // ENet takes over the packet only when the send succeeds; after a failure it is still ours
        // to free. The flush then sends it now instead of at the next Pump.
        if (enet_peer_send(m_peer, channel, p) != 0) enet_packet_destroy(p);
        enet_host_flush(m_host);
    }
    void Send(const engine::net::wire::Frame& frame) { SendRaw(engine::net::wire::EncodeFrame(frame)); }
    // All the messages go into one frame, so a burst of 200 is a single packet. The batch becomes
    // a Frame in the last call, which picks the overload above.
    void Send(const std::vector<engine::net::ClientMessage>& messages)
    {
        engine::net::wire::Batch batch;
        for (auto& m : messages)
            batch.messages.push_back(engine::net::EncodeMessage(m));
        Send(batch);
    }
    /// Hello and Connect, then waits for the service's Connected.
    bool Greet(const std::string& nickname = "raw")
    {
        // Connect follows without waiting for the Welcome. Both are reliable and on the same
        // channel, so ENet delivers Hello first.
        Send(engine::net::wire::Hello{engine::net::wire::kProtocolVersion, "raw", ""});
        Send({engine::net::msg::Connect{nickname}});
        return Pump(3, [&] { return Has<engine::net::ev::Connected>(); });
    }

    /// Services the connection until `done` or `seconds` pass.
    template <typename F> bool Pump(double seconds, F done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until)
        {
            if (done()) return true;
            ENetEvent e;
            // Waits up to 2 ms for something to arrive and then takes all that is there. done and
            // the time limit are looked at only between such rounds, so later events may already
            // be listed when done first holds.
            while (enet_host_service(m_host, &e, 2) > 0)
            {
                if (e.type == ENET_EVENT_TYPE_CONNECT) m_connected = true;
                if (e.type == ENET_EVENT_TYPE_DISCONNECT) m_disconnected = true;
                if (e.type == ENET_EVENT_TYPE_RECEIVE)
                {
                    auto frame = engine::net::wire::DecodeFrame(std::string_view(
                        reinterpret_cast<const char*>(e.packet->data), e.packet->dataLength));
                    enet_packet_destroy(e.packet);
                    // Frames that can not be decoded are dropped silently, as are single messages
                    // below, so a test sees only what the codec understands.
                    if (!frame) continue;
                    if (auto* r = std::get_if<engine::net::wire::Refused>(&*frame)) refusals.push_back(*r);
                    if (auto* w = std::get_if<engine::net::wire::Welcome>(&*frame)) welcomes.push_back(*w);
                    if (auto* r = std::get_if<engine::net::wire::Redirect>(&*frame)) redirects.push_back(*r);
                    auto* b = std::get_if<engine::net::wire::Batch>(&*frame);
                    // Counted before the messages are decoded, so one that fails to decode is
                    // still included.
                    if (b && e.channelID == engine::net::wire::kReliableChannel)
                        reliableReceived += b->messages.size();
                    if (b)
                        for (auto& bytes : b->messages)
                            if (auto m = engine::net::DecodeServerMessage(bytes))
                                events.push_back(std::move(*m));
                }
            }
        }
        // Asked once more after the deadline, so that an answer from the last round still counts.
        return done();
    }
    void Pump(double seconds)
    {
        Pump(seconds, [] { return false; });
    }

    template <typename E> bool Has() const
    {
        for (auto& e : events)
            if (std::holds_alternative<E>(e)) return true;
        return false;
    }
    // A failed join has an event type of its own and is searched along with the general errors.
    // Other failures, such as CreateRoomFailed, must be looked for with Has.
    bool HasError(engine::net::ErrorCode code) const
    {
        for (auto& e : events)
        {
            if (auto* x = std::get_if<engine::net::ev::Error>(&e); x && x->code == code) return true;
            if (auto* x = std::get_if<engine::net::ev::JoinRoomFailed>(&e); x && x->code == code) return true;
        }
        return false;
    }
    bool Refused(engine::net::ErrorCode code) const
    {
        for (auto& r : refusals)
            if (r.code == code) return true;
        return false;
    }

    std::vector<engine::net::ServerMessage> events;
    std::vector<engine::net::wire::Refused> refusals;
    std::vector<engine::net::wire::Welcome> welcomes;
    std::vector<engine::net::wire::Redirect> redirects;
    /// Room messages had on the reliable channel: what a rejoin says it has.
    size_t reliableReceived = 0;

  private:
    ENetHost* m_host = nullptr;
    ENetPeer* m_peer = nullptr;
    // Stays true after a disconnect, which is why connected() asks for both flags.
    bool m_connected = false;
    bool m_disconnected = false;
};

} // namespace relaytest
