/*
 * Carries encoded game messages over one ENet peer and keeps the session alive across drops. Send
 * sorts messages into a reliable and a sequenced queue, Flush puts them on the wire, and Poll
 * drains ENet events, hands frames to HandleFrame and then runs the timed work: reconnecting,
 * timeouts and pings. m_state decides which path is open, from Connecting through Handshaking to
 * Ready, with Reconnecting as a detour back to Ready and Closed as the end. Reliable messages are
 * numbered by counting alone, so m_sent, m_received and m_unacked must change together for a
 * resend to start at the right message.
 */
#include "engine/net/RelayTransport.h"

#include "engine/core/Log.h"
#include "engine/net/MessageCodec.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>

namespace engine::net
{

namespace
{

// Initialises ENet once per process, whichever thread asks first. The result is remembered, so
// after a failure later calls return false without trying again.
bool InitEnet()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once,
                   []
                   {
                       ok = enet_initialize() == 0;
                       if (ok) std::atexit(enet_deinitialize);
                   });
    return ok;
}

// Uses the steady clock because timeouts and round trips are differences between readings; a
// change of the wall clock would distort them.
double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Samples kept for the clock estimate; the lowest round trips among them count.
constexpr size_t kClockSamples = 16;
// The fifth ping ends the burst: pings one to four schedule the next 0.05 s later, so five go out
// in about 0.2 s if Poll runs often enough.
constexpr int kQuickPings = 5;
// A reconnection attempt that gets no answer is given up after this long and tried again.
constexpr double kAttemptSeconds = 3.0;
// What we keep for a resend while the relay has not acknowledged it; past this the
// oldest go (a rejoin from before them is then refused).
constexpr size_t kMaxUnacked = 100000;
// Nodes that disagree about where a room is could send a game round in circles.
constexpr int kMaxRedirects = 3;
// A pong is due every second; this long without a word from the relay in a room is
// taken for a drop (see Poll).
constexpr double kSilenceSeconds = 6.0;

// Queues one packet; a peer that can no longer take it gets nothing.
void SendPacket(ENetPeer* peer, uint8_t channel, const std::string& bytes, uint32_t flags)
{
    // ENet copies the bytes here, so the caller's string may go away at once. On success
    // enet_peer_send takes over the packet; on failure it is still ours and has to be destroyed.
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
    if (packet && enet_peer_send(peer, channel, packet) != 0) enet_packet_destroy(packet);
}

} // namespace

// Owns the ENet handles and keeps ENet's types out of the header. The peer lives in memory that
// belongs to the host, so it has to be let go before the host is destroyed.
struct RelayTransport::Impl
{
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    ~Impl()
    {
        if (peer) enet_peer_reset(peer);
        if (host) enet_host_destroy(host);
    }
};

// Sets up the socket and sends the connection request without waiting for an answer. An early
// return releases whatever was already created through impl; later failures are reported by Poll.
std::unique_ptr<RelayTransport> RelayTransport::Open(const RelayTransportConfig& config, std::string& error)
{
    if (!InitEnet())
    {
        error = "the network library could not start";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    // A null address makes this a client host. It has a single peer slot, so an old peer must be
    // reset or disconnected before another enet_host_connect can succeed. The zeros leave
    // bandwidth unlimited.
    impl->host = enet_host_create(nullptr, 1, wire::kChannelCount, 0, 0);
    if (!impl->host)
    {
        error = "no UDP socket could be opened";
        return nullptr;
    }
    impl->host->maximumPacketSize = wire::kMaxPacketBytes;
    ENetAddress address{};
    // Resolving a name may ask DNS; numbers never block.
    if (enet_address_set_host(&address, config.host.c_str()) != 0)
    {
        error = "the game server's address '" + config.host + "' could not be resolved";
        return nullptr;
    }
    address.port = config.port;
    impl->peer = enet_host_connect(impl->host, &address, wire::kChannelCount, 0);
    if (!impl->peer)
    {
        error = "the connection could not be started";
        return nullptr;
    }
    // The first 0 keeps ENet's default retry limit. With minimum and maximum equal, the time
    // without an acknowledgement alone decides when the connection counts as lost.
    enet_peer_timeout(impl->peer, 0, wire::kTimeoutMs, wire::kTimeoutMs);
    // Sends the connection request now; otherwise it would wait for the first Poll.
    enet_host_flush(impl->host);
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<RelayTransport> t(new RelayTransport(std::move(impl)));
    t->m_config = config;
    t->m_openedAt = t->Now();
    return t;
}

RelayTransport::RelayTransport(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

// Close runs while m_impl still exists, so the peer can be told goodbye before Impl's destructor
// frees the host.
RelayTransport::~RelayTransport()
{
    Close();
}

double RelayTransport::Now() const
{
    return SteadySeconds();
}

// Takes one of three routes: held in m_waiting until the handshake passes, queued as a sequenced
// update, or numbered and kept by SendReliable. Nothing reaches the network before Flush. Once
// closed, messages are discarded.
void RelayTransport::Send(ClientMessage message)
{
    if (m_state == State::Closed) return;
    // The name is noted before any queueing, because MoveTo has to introduce the player again on
    // another node.
    if (auto* c = std::get_if<msg::Connect>(&message)) m_nickname = c->nickname;
    if (auto* n = std::get_if<msg::SetNickname>(&message)) m_nickname = n->nickname;
    if (m_state == State::Connecting || m_state == State::Handshaking)
    {
        m_waiting.push_back(std::move(message));
        return;
    }
    if (wire::IsSequenced(message))
    {
        // While reconnecting a state update is dropped: the next one supersedes it.
        if (m_state == State::Ready) m_sequenced.push_back(EncodeMessage(message));
        return;
    }
    SendReliable(EncodeMessage(message));
}

// Numbers a message by counting it. m_unacked holds the newest messages of the m_sent counted so
// far, so its front has the number m_sent - m_unacked.size(). While reconnecting the message goes
// only into m_unacked, and Resume queues it later.
void RelayTransport::SendReliable(std::string encoded)
{
    ++m_sent;
    if (m_state == State::Ready) m_reliable.Add(encoded);
    m_unacked.push_back(std::move(encoded));
    if (m_unacked.size() > kMaxUnacked) m_unacked.pop_front();
}

// Forgets the messages the relay has received, given as a count from the start of the session.
// With m_sent 10 and four kept, those are numbers 6 to 9; a count of 8 removes 6 and 7. Repeated
// or older counts remove nothing.
void RelayTransport::Acknowledged(double received)
{
    // Written as a negated test so that NaN is turned away along with negative values. The next
    // line caps the count at m_sent, so converting the double to an integer cannot overflow.
    if (!(received >= 0)) return;
    const uint64_t upTo = received >= double(m_sent) ? m_sent : uint64_t(received);
    while (!m_unacked.empty() && m_sent - m_unacked.size() < upTo)
        m_unacked.pop_front();
}

// Also called when a reconnection attempt fails. The state is then no longer Ready, so m_droppedAt
// keeps the time of the first drop and failed attempts do not extend the seat's time.
void RelayTransport::Dropped(double now)
{
    if (m_state == State::Ready)
    {
        Log::Warn(
            "[RelayTransport.Poll] the connection to the game server dropped; reconnecting (the seat is "
            "kept {:.0f} s)",
            m_playerTtl);
        m_state = State::Reconnecting;
        m_droppedAt = now;
        m_reliable.Take(); // kept in m_unacked, sent again from where the relay stopped
        m_sequenced.clear();
    }
    m_helloSent = false;
    m_nextAttempt = now + 0.25;
}

// Runs on each Poll while reconnecting and keeps at most one attempt going. It gives up for good
// once m_playerTtl seconds have passed since the drop.
void RelayTransport::Reconnect(double now, std::vector<ServerMessagePtr>& out)
{
    if (now - m_droppedAt > m_playerTtl)
    {
        Log::Warn("[RelayTransport.Poll] the game server could not be reached again within {:.0f} s",
                  m_playerTtl);
        Fail(ev::Disconnected{DisconnectCause::Timeout}, out);
        return;
    }
    if (m_impl->peer && now - m_attemptAt > kAttemptSeconds)
    {
        // Which step a try got stuck at tells a lost connection from a seat not given back.
        Log::Info("[RelayTransport.Poll] no {} within {:.0f} s; trying again",
                  m_helloSent ? "seat back" : "answer", kAttemptSeconds);
        // Frees the host's only peer slot. With m_nextAttempt set to now, the code below starts
        // the next attempt in this same call.
        enet_peer_reset(m_impl->peer);
        m_impl->peer = nullptr;
        m_helloSent = false;
        m_nextAttempt = now;
    }
    if (m_impl->peer || now < m_nextAttempt) return;
    ENetAddress address{};
    if (enet_address_set_host(&address, m_config.host.c_str()) != 0)
    {
        // A name that does not resolve may be part of the same network outage, so it costs a
        // second's wait and not the session.
        m_nextAttempt = now + 1.0;
        return;
    }
    address.port = m_config.port;
    m_impl->peer = enet_host_connect(m_impl->host, &address, wire::kChannelCount, 0);
    m_attemptAt = now;
    m_nextAttempt = now + 1.0;
    if (!m_impl->peer) return;
    enet_peer_timeout(m_impl->peer, 0, wire::kTimeoutMs, wire::kTimeoutMs);
    enet_host_flush(m_impl->host);
}

// Decides whether the old session can go on. Returning false changes nothing here; HandleFrame
// then ends the connection.
bool RelayTransport::Resume(const wire::Welcome& welcome)
{
    // The number of the oldest message still kept. With m_sent 10 and four kept it is 6, so a
    // relay count from 6 to 10 can be served. Below 6 messages would be missing, and above 10 the
    // count cannot belong to this session. A count of 8 leaves numbers 8 and 9 to send again.
    const double first = double(m_sent - m_unacked.size());
    if (!welcome.resumed || welcome.received < first || welcome.received > double(m_sent)) return false;
    Acknowledged(welcome.received);
    m_state = State::Ready;
    m_rejoinToken = welcome.rejoinToken;
    // Dropped emptied m_reliable and SendReliable adds nothing to it while reconnecting, so no
    // message is queued twice. Messages sent during the outage are in m_unacked too and keep their
    // order.
    for (const std::string& m : m_unacked)
        m_reliable.Add(m);
    Log::Info("[RelayTransport.Poll] back with the game server after {:.1f} s; {} messages sent again",
              Now() - m_droppedAt, m_unacked.size());
    return true;
}

// Leaves the current node and starts a new session on the one named in the redirect. Until the old
// peer is disconnected a failure only answers the join, and the current session stays usable;
// after that a failure ends the connection.
void RelayTransport::MoveTo(const wire::Redirect& redirect, std::vector<ServerMessagePtr>& out)
{
    auto failed = [&](const std::string& why)
    {
        Log::Warn("[RelayTransport.Poll] could not follow the game server to {}:{}: {}", redirect.host,
                  redirect.port, why);
        m_redirects = 0;
        // The failure event must match the call the game made, a random join or a join by name.
        if (redirect.random)
            out.push_back(
                std::make_shared<const ServerMessage>(ev::JoinRandomFailed{ErrorCode::NoMatchFound, why}));
        else
            out.push_back(
                std::make_shared<const ServerMessage>(ev::JoinRoomFailed{ErrorCode::RoomNotFound, why}));
    };
    // Three moves in a row are followed and the fourth is refused. The count starts over when a
    // room is joined or a join fails.
    if (++m_redirects > kMaxRedirects)
    {
        failed("the game servers keep sending the game elsewhere");
        return;
    }
    ENetAddress address{};
    if (enet_address_set_host(&address, redirect.host.c_str()) != 0)
    {
        failed("the address does not resolve");
        return;
    }
    address.port = uint16_t(redirect.port);
    Log::Info("[RelayTransport.Poll] room {} is on the game server at {}:{}; moving there", redirect.room,
              redirect.host, redirect.port);
    // Frees the single peer slot for the connect below. ENet raises no disconnect event for this
    // call, so Poll does not mistake the move for a lost connection.
    if (m_impl->peer) enet_peer_disconnect_now(m_impl->peer, uint32_t(DisconnectCause::ByClient));
    m_impl->peer = enet_host_connect(m_impl->host, &address, wire::kChannelCount, 0);
    if (!m_impl->peer)
    {
        Fail(ev::Disconnected{DisconnectCause::Timeout}, out);
        return;
    }
    enet_peer_timeout(m_impl->peer, 0, wire::kTimeoutMs, wire::kTimeoutMs);
    enet_host_flush(m_impl->host);
    // From here on this node is the game server: a drop later reconnects here.
    m_config.host = redirect.host;
    m_config.port = uint16_t(redirect.port);
    // A new session: its own numbering, token and clock (each node counts from its own start).
    m_state = State::Connecting;
    m_openedAt = Now();
    m_rejoinToken.clear();
    m_playerTtl = 0;
    m_received = m_sent = 0;
    m_unacked.clear();
    m_reliable.Take();
    m_sequenced.clear();
    // Samples from the old node would skew the estimate of the new node's clock. Until the new
    // Welcome adds one, ServerTime returns 0.
    m_samples.clear();
    m_pingsSent = 0;
    m_inRoom = false;
    // Connect has to come before JoinRoom, as in any new session. Both wait here until the Welcome
    // arrives, when HandleFrame passes them through Send.
    m_waiting.clear();
    m_waiting.push_back(msg::Connect{m_nickname});
    m_waiting.push_back(msg::JoinRoom{redirect.room});
    m_swallowConnected = true;
    m_redirectedRandom = redirect.random;
}

// Does nothing unless Ready, so queued messages stay put during the handshake. Call it after a
// round of Sends, since Send itself transmits nothing.
void RelayTransport::Flush()
{
    if (m_state != State::Ready || !m_impl->peer) return;
    for (std::string& frame : m_reliable.Take())
        SendPacket(m_impl->peer, wire::kReliableChannel, frame, ENET_PACKET_FLAG_RELIABLE);
    if (!m_sequenced.empty())
    {
        wire::BatchWriter batch;
        for (std::string& m : m_sequenced)
            batch.Add(std::move(m));
        m_sequenced.clear();
        // Without this flag ENet would send a batch larger than one datagram as reliable
        // fragments, and a lost piece would hold up newer updates.
        for (std::string& frame : batch.Take())
            SendPacket(m_impl->peer, wire::kSequencedChannel, frame, ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
    }
    enet_host_flush(m_impl->host);
}

// Ends the connection and reports the reason once: a second call finds the state Closed and adds
// no event. The peer is reset without notifying the other side.
void RelayTransport::Fail(ServerMessage event, std::vector<ServerMessagePtr>& out)
{
    if (m_state == State::Closed) return;
    m_state = State::Closed;
    m_lastServerTime = ServerTime();
    if (m_impl->peer)
    {
        enet_peer_reset(m_impl->peer);
        m_impl->peer = nullptr;
    }
    m_waiting.clear();
    out.push_back(std::make_shared<const ServerMessage>(std::move(event)));
}

// Handles the waiting network events first and the timed checks after them, so a packet that has
// already arrived counts before silence or a timeout is judged.
void RelayTransport::Poll(std::vector<ServerMessagePtr>& out)
{
    for (auto& m : m_final)
        out.push_back(std::move(m));
    m_final.clear();
    if (m_state == State::Closed || !m_impl->host) return;

    ENetEvent event;
    // A timeout of 0 makes ENet return at once when nothing is waiting. The state is tested on
    // each round because a handled frame can close the connection.
    while (m_state != State::Closed && enet_host_service(m_impl->host, &event, 0) > 0)
    {
        switch (event.type)
        {
        case ENET_EVENT_TYPE_CONNECT:
        {
            if (m_state == State::Reconnecting)
            {
                m_helloSent = true;
                Log::Info(
                    "[RelayTransport.Poll] through to the game server again after {:.1f} s; asking for the "
                    "seat back",
                    Now() - m_droppedAt);
            }
            else
                m_state = State::Handshaking;
            // Start of the round trip that the Welcome completes, which gives the first clock
            // sample before any ping.
            m_helloAt = Now();
            // On a first connection the token is empty and the count 0. On a reconnection they
            // name the seat and tell the relay how many of its reliable messages arrived here.
            const std::string hello = wire::EncodeFrame(wire::Hello{
                m_config.protocolVersion, m_config.appVersion, m_rejoinToken, double(m_received)});
            SendPacket(event.peer, wire::kReliableChannel, hello, ENET_PACKET_FLAG_RELIABLE);
            enet_host_flush(m_impl->host);
            break;
        }
        case ENET_EVENT_TYPE_RECEIVE:
        {
            // Noted before decoding, so even a frame that cannot be read counts as a sign of life.
            m_heardAt = Now();
            // This view points into the packet, so decoding has to finish before
            // enet_packet_destroy.
            std::string_view bytes(reinterpret_cast<const char*>(event.packet->data),
                                   event.packet->dataLength);
            auto frame = wire::DecodeFrame(bytes);
            enet_packet_destroy(event.packet);
            if (!frame)
            {
                Log::Warn("[RelayTransport.Poll] dropped a frame the relay sent that does not decode");
                break;
            }
            HandleFrame(std::move(*frame), event.channelID, out);
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT:
        {
            m_impl->peer = nullptr; // ENet has reset it
            // A disconnect the relay ordered is final; a timeout carries no such code and may be
            // recovered from.
            const bool byServer = event.data == uint32_t(DisconnectCause::ByServer);
            // A drop after the handshake: the relay keeps the seat for a while, so get it back.
            if (!byServer && (m_state == State::Ready || m_state == State::Reconnecting) &&
                !m_rejoinToken.empty() && m_playerTtl > 0 && m_inRoom)
            {
                Dropped(Now());
                break;
            }
            if (m_state == State::Connecting)
                Log::Warn("[RelayTransport.Poll] the game server at {}:{} did not answer", m_config.host,
                          m_config.port);
            Fail(ev::Disconnected{byServer ? DisconnectCause::ByServer : DisconnectCause::Timeout}, out);
            break;
        }
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }
    if (m_state == State::Closed) return;

    const double now = Now();
    if (m_state == State::Reconnecting)
    {
        Reconnect(now, out);
        return;
    }
    // One limit covers both connecting and the handshake, counted from Open or from the last
    // MoveTo.
    if (m_state != State::Ready && now - m_openedAt > m_config.connectTimeout)
    {
        Log::Warn("[RelayTransport.Poll] no answer from the game server at {}:{} within {} s", m_config.host,
                  m_config.port, m_config.connectTimeout);
        Fail(ev::Disconnected{DisconnectCause::Timeout}, out);
        return;
    }
    // A relay that crashed says nothing, and ENet's own timeout, on its
    // retransmission schedule, takes 10 to 15 s to notice. Silence this long in a
    // room goes the way of a drop at once: a relay still there hands the seat back
    // (the newer connection wins), a restarted one says the seat is gone.
    if (m_state == State::Ready && m_inRoom && !m_rejoinToken.empty() && m_playerTtl > 0 && m_heardAt > 0 &&
        now - m_heardAt > kSilenceSeconds)
    {
        Log::Warn("[RelayTransport.Poll] no word from the game server for {:.0f} s", kSilenceSeconds);
        // A reset raises no disconnect event, so Dropped has to be called by hand here.
        if (m_impl->peer) enet_peer_reset(m_impl->peer);
        m_impl->peer = nullptr;
        Dropped(now);
        return;
    }
    if (m_state == State::Ready && now >= m_nextPing)
    {
        // Besides measuring the clock, a ping tells the relay how many reliable messages arrived.
        // Its pong brings back the relay's count for Acknowledged and renews m_heardAt.
        const std::string ping = wire::EncodeFrame(wire::Ping{now, double(m_received)});
        SendPacket(m_impl->peer, wire::kReliableChannel, ping, ENET_PACKET_FLAG_RELIABLE);
        ++m_pingsSent;
        // A quick burst for a good first estimate, then one a second keeps it fresh.
        m_nextPing = now + (m_pingsSent < kQuickPings ? 0.05 : 1.0);
        enet_host_flush(m_impl->host);
    }
}

// Dispatches on the frame type at compile time; a new frame type without a branch fails to build.
// Frames that do not fit the current state are ignored.
void RelayTransport::HandleFrame(wire::Frame frame, uint8_t channel, std::vector<ServerMessagePtr>& out)
{
    std::visit(
        [&](auto& f)
        {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, wire::Welcome>)
            {
                const double now = Now();
                if (m_state == State::Reconnecting && m_helloSent)
                {
                    if (!Resume(f))
                    {
                        Log::Warn("[RelayTransport.Poll] the game server could not give the seat back");
                        Fail(ev::Disconnected{DisconnectCause::Timeout}, out);
                        return;
                    }
                    // The relay's time is taken to be read halfway through the round trip. Hello
                    // at 100.00, Welcome at 100.08 and a server time of 500.00 give an offset of
                    // 500.00 + 0.04 - 100.08 = 399.96, so ServerTime reads 500.04 at that moment.
                    AddSample(now - m_helloAt, f.serverTime + (now - m_helloAt) / 2 - now);
                    m_nextPing = now;
                    Flush();
                    return;
                }
                if (m_state != State::Handshaking) return;
                AddSample(now - m_helloAt, f.serverTime + (now - m_helloAt) / 2 - now);
                m_rejoinToken = f.rejoinToken;
                m_playerTtl = f.playerTtl;
                m_state = State::Ready;
                m_nextPing = now;
                // The state must already be Ready, or Send would put the messages straight back
                // into m_waiting. Moving the list out first also keeps the loop off a vector that
                // Send can append to.
                auto waiting = std::move(m_waiting);
                m_waiting.clear();
                for (auto& m : waiting)
                    Send(std::move(m));
                Flush();
            }
            else if constexpr (std::is_same_v<F, wire::Refused>)
            {
                Log::Warn("[RelayTransport.Poll] the game server refused the connection: {}", f.reason);
                // The reason goes out before the Disconnected event, so the caller knows why when
                // the connection ends.
                out.push_back(std::make_shared<const ServerMessage>(ev::Error{f.code, f.reason}));
                Fail(ev::Disconnected{DisconnectCause::ByServer}, out);
            }
            else if constexpr (std::is_same_v<F, wire::Pong>)
            {
                const double now = Now();
                // Done before the round trip is checked, because the relay's count is useful even
                // when the timing is thrown away.
                Acknowledged(f.received);
                const double rtt = now - f.clientTime;
                if (rtt < 0 || rtt > 60) return;
                AddSample(rtt, f.serverTime + rtt / 2 - now);
            }
            else if constexpr (std::is_same_v<F, wire::Batch>)
            {
                if (m_state != State::Ready) return;
                // Counts the whole batch before decoding. A batch of three with one unreadable
                // message still moves 40 to 43; skipping it would shift the numbering, and a
                // resend would start at the wrong message. Sequenced updates may be lost, so they
                // are not counted.
                if (channel == wire::kReliableChannel) m_received += f.messages.size();
                for (const std::string& bytes : f.messages)
                {
                    auto m = DecodeServerMessage(bytes);
                    if (!m)
                    {
                        Log::Warn(
                            "[RelayTransport.Poll] dropped a message the relay sent that does not decode");
                        continue;
                    }
                    // The relay keeps a seat only for a player in a room: outside one a
                    // drop is simply the end of the connection.
                    if (std::holds_alternative<ev::JoinedRoom>(*m))
                    {
                        m_inRoom = true;
                        m_redirects = 0;
                        m_redirectedRandom = false;
                    }
                    if (std::holds_alternative<ev::LeftRoom>(*m)) m_inRoom = false;
                    // The game was told it is connected on the first node. Only the first
                    // Connected after a move is held back.
                    if (m_swallowConnected && std::holds_alternative<ev::Connected>(*m))
                    {
                        m_swallowConnected = false;
                        continue;
                    }
                    // Has to come before the plain JoinRoomFailed case below, which would pass the
                    // event on as a join by name that the game never asked for.
                    if (auto* failed = std::get_if<ev::JoinRoomFailed>(&*m); failed && m_redirectedRandom)
                    {
                        // The room was taken meanwhile: to the game its search simply found nothing.
                        m_redirectedRandom = false;
                        m_redirects = 0;
                        out.push_back(std::make_shared<const ServerMessage>(
                            ev::JoinRandomFailed{ErrorCode::NoMatchFound, failed->message}));
                        continue;
                    }
                    if (std::holds_alternative<ev::JoinRoomFailed>(*m)) m_redirects = 0;
                    out.push_back(std::make_shared<const ServerMessage>(std::move(*m)));
                }
            }
            else if constexpr (std::is_same_v<F, wire::Redirect>)
            {
                // Only an answer to a join means anything; in a room it would tear the match apart.
                if (m_state == State::Ready && !m_inRoom) MoveTo(f, out);
            }
            else if constexpr (std::is_same_v<F, wire::Hello> || std::is_same_v<F, wire::Ping>)
            {
                // Only clients send these.
            }
            else
                static_assert(sizeof(F) == 0, "frame kind without a handler");
        },
        frame);
}

void RelayTransport::AddSample(double rtt, double offset)
{
    m_samples.push_back({rtt, offset});
    if (m_samples.size() > kClockSamples) m_samples.pop_front();
    // The offset of the quickest few round trips: they carry the least queueing delay.
    std::vector<Sample> best(m_samples.begin(), m_samples.end());
    // Sorts a copy: m_samples must stay in arrival order so that pop_front removes the oldest.
    std::sort(best.begin(), best.end(), [](const Sample& a, const Sample& b) { return a.rtt < b.rtt; });
    const size_t n = std::min<size_t>(3, best.size());
    double sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += best[i].offset;
    m_offset = sum / double(n);
    m_bestRtt = best.front().rtt;
}

double RelayTransport::ServerTime() const
{
    if (m_state == State::Closed) return m_lastServerTime;
    if (m_samples.empty()) return 0;
    return Now() + m_offset;
}

// Ends the connection at the caller's wish. It adds no Disconnected event, and calling it again,
// as the destructor does, has no effect.
void RelayTransport::Close()
{
    if (m_state == State::Closed) return;
    // Has to be read before the state changes, since ServerTime returns m_lastServerTime itself
    // once closed.
    m_lastServerTime = ServerTime();
    // Flush works only while Ready, and enet_peer_disconnect_now discards what is still queued, so
    // the last messages must go out before both.
    if (m_state == State::Ready) Flush();
    m_state = State::Closed;
    if (m_impl->peer)
    {
        // A goodbye the relay hears at once, so the room learns of it without the timeout.
        enet_peer_disconnect_now(m_impl->peer, uint32_t(DisconnectCause::ByClient));
        m_impl->peer = nullptr;
    }
    m_waiting.clear();
}

} // namespace engine::net
