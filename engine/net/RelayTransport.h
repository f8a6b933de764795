#pragma once
// The game's connection to lexiclaw-relay: a Transport over ENet (UDP). Opening it
// starts the connection and returns at once; the handshake (protocol and app
// version), the clock estimate and every message then move in Poll and Flush, which
// never block. A connection that fails, times out or is refused after Open
// returned shows up in Poll as the service's Disconnected event (a refusal first as
// an Error event with the relay's reason), so the caller handles it like any loss.
//
// A drop (the connection times out) after the handshake does not end the session
// at once: while the relay keeps the seat (its player TTL) the transport connects
// again by itself, presents its rejoin token, and both sides send again what the
// other had not acknowledged, so the room goes on as after a long lag. Only when the
// seat can not be had back does Poll report the disconnect.
//
// Several relay nodes: a join for a room another node holds is answered with a
// Redirect. The transport then moves to that node by itself (a fresh session there,
// the same name) and joins the room by name, so the game sees only its join answered.
//
// Clock: the relay's time (seconds since it started) is estimated from ping/pong
// pairs; the offset of the samples with the lowest round trip wins, since those
// were delayed least on the way back.
// Threading: one thread (the one that owns the Network).
#include "engine/net/RelayWire.h"
#include "engine/net/Transport.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace engine::net
{

struct RelayTransportConfig
{
    std::string host = "127.0.0.1";
    uint16_t port = wire::kDefaultPort;
    std::string appVersion = "dev";
    int32_t protocolVersion = wire::kProtocolVersion;
    /// The connection is given up when the handshake has not finished by then.
    double connectTimeout = 5.0;
};

class RelayTransport : public Transport
{
  public:
    /// Starts connecting. Null, with the reason in `error`, only when nothing could
    /// be started (ENet unavailable, the host name does not resolve).
    static std::unique_ptr<RelayTransport> Open(const RelayTransportConfig& config, std::string& error);
    ~RelayTransport() override;

    void Send(ClientMessage message) override;
    void Poll(std::vector<ServerMessagePtr>& out) override;
    void Flush() override;
    double ServerTime() const override;
    void Close() override;
    bool Reconnecting() const override { return m_state == State::Reconnecting; }

    /// The handshake passed and messages flow.
    bool ready() const { return m_state == State::Ready; }
    /// The best round trip seen, seconds (0 before the first).
    double roundTrip() const { return m_bestRtt; }

    struct Impl;

  private:
    explicit RelayTransport(std::unique_ptr<Impl> impl);
    enum class State
    {
        Connecting,
        Handshaking,
        Ready,
        Reconnecting, ///< lost after the handshake; connecting again with the rejoin token
        Closed,
    };
    void Fail(ServerMessage event, std::vector<ServerMessagePtr>& out);
    void HandleFrame(wire::Frame frame, uint8_t channel, std::vector<ServerMessagePtr>& out);
    void Dropped(double now);
    void MoveTo(const wire::Redirect& redirect, std::vector<ServerMessagePtr>& out);
    void Reconnect(double now, std::vector<ServerMessagePtr>& out);
    bool Resume(const wire::Welcome& welcome);
    void Acknowledged(double received);
    void SendReliable(std::string encoded);
    void AddSample(double rtt, double offset);
    double Now() const;

    std::unique_ptr<Impl> m_impl;
    State m_state = State::Connecting;
    RelayTransportConfig m_config;
    std::vector<ClientMessage> m_waiting; // sent before the handshake passed
    wire::BatchWriter m_reliable;
    std::vector<std::string> m_sequenced;
    std::vector<ServerMessagePtr> m_final;
    double m_openedAt = 0;
    double m_helloAt = 0;
    double m_nextPing = 0;
    int m_pingsSent = 0;
    struct Sample
    {
        double rtt;
        double offset;
    };
    std::deque<Sample> m_samples;
    double m_offset = 0;
    double m_bestRtt = 0;
    double m_lastServerTime = 0;
    std::string m_rejoinToken;
    double m_playerTtl = 0;
    // Reliable room messages, numbered per direction from 0; ours not yet
    // acknowledged by the relay are kept for a resend after a drop.
    uint64_t m_received = 0;
    uint64_t m_sent = 0;
    std::deque<std::string> m_unacked;
    double m_droppedAt = 0;
    double m_heardAt = 0; // the last packet from the relay
    double m_attemptAt = 0;
    double m_nextAttempt = 0;
    bool m_helloSent = false;
    bool m_inRoom = false;
    // Moving to another node after a Redirect: the name given there again, that
    // session's Connected kept from the game (it is connected already), and a
    // failed join there reported as the kind of join the game asked for.
    std::string m_nickname;
    bool m_swallowConnected = false;
    bool m_redirectedRandom = false;
    int m_redirects = 0; // in a row, without a room joined
};

} // namespace engine::net
