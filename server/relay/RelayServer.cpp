#include "server/relay/RelayServer.h"

#include "engine/core/Log.h"
#include "engine/net/MessageCodec.h"
#include "server/relay/RedisDirectory.h"

#include <enet/enet.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>
#include <unordered_set>

namespace relay
{

namespace Log = engine::Log;
using namespace engine::net;

namespace
{

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

size_t UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return size_t(std::max(1, CPU_COUNT(&set)));
}

} // namespace

// Reliable messages kept per client for a resend after a drop; a seat whose backlog
// grows past this while its player is away is given up.
constexpr size_t kMaxUnackedBytes = 1u << 20;
constexpr int kSocketBufferBytes = 8 << 20;

struct RelayServer::Client
{
    PeerRef link; // no peer while parked
    std::string address;
    RoomService::ClientId id = 0; // 0 until the handshake passed
    bool closing = false;
    std::string token;
    std::string previousToken; // the one it rejoined with, until it speaks on the new connection
    TokenBucket bucket;
    double floodSecond = -1; // the whole second in which messages were last dropped
    int floodSeconds = 0;
    int malformed = 0;
    // The client's room as the service told it: seats are actors in join order.
    std::string room;
    int localActor = 0;
    int masterActor = 0;
    std::vector<int> seats;
    bool joiningByCode = false;
    double lookedElsewhereAt = -1;                          // the last join-random that asked the other nodes
    std::vector<SharedBytes> reliable;                      // owed this turn, batched by the host's worker
    std::vector<std::pair<int32_t, SharedBytes>> sequenced; // newest per view
    bool dirty = false;
    // Reliable room messages are numbered per direction from 0. What the client has
    // not acknowledged yet is kept, so a rejoin gets exactly what it missed.
    uint64_t owed = 0; // messages numbered for this client so far
    std::deque<SharedBytes> unacked;
    size_t unackedBytes = 0;
    uint64_t received = 0;  // reliable messages had from this client
    double parkedUntil = 0; // while parked: when the seat is given up
    bool announcedAway = false;

    uint64_t FirstUnacked() const { return owed - unacked.size(); }

    int Seat() const
    {
        for (size_t i = 0; i < seats.size(); ++i)
            if (seats[i] == localActor) return int(i);
        return -1;
    }
};

RelayServer::RelayServer(RelayConfig config)
    : m_config(std::move(config)), m_failedJoins(m_config.failedJoinsPerMinute, 60.0)
{
}

RelayServer::~RelayServer()
{
    m_workers.clear(); // joins the threads before what they write to goes
    if (m_wake >= 0) close(m_wake);
}

double RelayServer::now() const
{
    return SteadySeconds() - m_start;
}

bool RelayServer::Start(std::string& error)
{
    if (enet_initialize() != 0)
    {
        error = "ENet could not start";
        return false;
    }
    std::atexit(enet_deinitialize);
    ENetAddress address{};
    if (m_config.bind.empty() || m_config.bind == "0.0.0.0")
        address.host = ENET_HOST_ANY;
    else if (enet_address_set_host_ip(&address, m_config.bind.c_str()) != 0)
    {
        error = "--bind needs an IPv4 address such as 127.0.0.1, not '" + m_config.bind + "'";
        return false;
    }
    address.port = m_config.port;
    m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wake < 0)
    {
        error = "could not make an event descriptor";
        return false;
    }
    const size_t clients = std::clamp<size_t>(m_config.maxClients, 1, kMaxClients);
    const size_t hosts = std::max((clients + kClientsPerHost - 1) / kClientsPerHost,
                                  (clients + kPeersPerHost - 1) / kPeersPerHost);
    // The kernel spreads clients over the hosts by a hash of their address, not by
    // room left: each host gets slack, and the relay itself holds the total, so one
    // past it is told so instead of left waiting on a host with no free slot.
    const size_t share = (clients + hosts - 1) / hosts;
    const size_t peers = std::min(kPeersPerHost, share + share / 4 + 16);
    const size_t threads = std::clamp<size_t>(m_config.threads ? m_config.threads : UsableCores(), 1, hosts);
    for (size_t i = 0; i < threads; ++i)
        m_workers.push_back(std::make_unique<HostWorker>(uint32_t(i), m_wake, m_config.peerTimeoutMs));
    m_hostCount = hosts;
    for (size_t i = 0; i < hosts; ++i)
    {
        // Unbound at first: the port is shared, and that must be said before binding.
        ENetHost* host = enet_host_create(nullptr, peers, wire::kChannelCount, 0, 0);
        if (!host)
        {
            error = "could not make a UDP socket";
            return false;
        }
        m_workers[i % threads]->AddHost(host);
        host->maximumPacketSize = wire::kMaxPacketBytes;
        // Thousands of clients fill ENet's default 256 KB in a moment; the kernel caps
        // this at net.core.rmem_max / wmem_max.
        enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, kSocketBufferBytes);
        enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, kSocketBufferBytes);
        const int on = 1;
        if (hosts > 1 && setsockopt(host->socket, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0)
        {
            error = "could not share UDP port " + std::to_string(address.port) + " among the relay's hosts";
            return false;
        }
        if (enet_socket_bind(host->socket, &address) != 0)
        {
            error = "could not open UDP port " + std::to_string(m_config.port) + " on " + m_config.bind +
                    " (in use, or not allowed)";
            return false;
        }
        ENetAddress bound{};
        if (enet_socket_get_address(host->socket, &bound) == 0) address.port = bound.port;
        host->address = address;
    }
    m_port = address.port;
    m_start = SteadySeconds();
    ServiceConfig service;
    if (m_config.redis.empty())
        m_directory = std::make_unique<MemoryDirectory>();
    else
    {
        m_nodeAddress = m_config.nodeAddress;
        if (m_nodeAddress.empty())
        {
            char name[256] = {};
            const bool specific = !m_config.bind.empty() && m_config.bind != "0.0.0.0";
            m_nodeAddress =
                specific ? m_config.bind : (gethostname(name, sizeof name - 1) == 0 ? name : "localhost");
        }
        std::string host;
        uint16_t port = 0;
        if (!wire::ParseAddress(m_nodeAddress, host, port))
        {
            error = "--node-address needs host or host:port, not '" + m_nodeAddress + "'";
            return false;
        }
        if (m_nodeAddress.find(':') == std::string::npos) port = m_port;
        m_nodeAddress = host + ":" + std::to_string(port);
        m_directory = std::make_unique<RedisDirectory>(m_config.redis, m_nodeAddress);
        // Names this node makes up carry its id, so no other node makes the same one.
        service.roomNamePrefix = "room-" + m_directory->nodeId() + "-";
        service.sharing = this;
    }
    if (!m_directory->Start(error)) return false;
    m_service = std::make_unique<RoomService>([this](RoomService::ClientId id, const ServerMessagePtr& m)
                                              { Outgoing(id, m); },
                                              [this] { return now(); }, service);
    m_nextReport = m_config.statsInterval;
    m_departures.resize(m_workers.size());
    for (auto& w : m_workers)
        if (!w->Start(error)) return false;
    m_started = true;
    return true;
}

void RelayServer::Step(uint32_t waitMs)
{
    if (waitMs > 0)
    {
        pollfd wake{m_wake, POLLIN, 0};
        if (poll(&wake, 1, int(waitMs)) > 0)
        {
            uint64_t count = 0;
            [[maybe_unused]] ssize_t n = read(m_wake, &count, sizeof count);
        }
    }
    const int64_t stepAt = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
    for (auto& w : m_workers)
    {
        w->TakeArrivals(m_arrivals);
        for (Arrival& a : m_arrivals)
        {
            if (a.readAt) m_longestArrivalWait = std::max(m_longestArrivalWait, stepAt - a.readAt);
            Handle(a);
        }
        m_arrivals.clear();
    }
    const double t = now();
    if (t >= m_nextTick)
    {
        m_service->Tick();
        ExpireParked();
        m_nextTick = t + 0.25;
        m_directory->Beat(t);
    }
    FlushAll();
    PostAll();
    if (t >= m_nextReport) Report();
}

void RelayServer::Handle(Arrival& a)
{
    auto it = m_clients.find(a.who.peer);
    // The peer slot of a connection that ended, or one ENet gave to someone new.
    const bool current = it != m_clients.end() && it->second->link.serial == a.who.serial;
    switch (a.kind)
    {
    case Arrival::Kind::Connect:
        if (it != m_clients.end()) OnDisconnect(*it->second, true);
        OnConnect(a.who, std::move(a.address));
        break;
    case Arrival::Kind::Receive:
        if (Client* c = Reading(a.who)) OnPacket(*c, a.channel, a.packet);
        break;
    case Arrival::Kind::Disconnect:
        if (current) OnDisconnect(*it->second, a.data != uint32_t(DisconnectCause::ByClient));
        break;
    }
}

RelayServer::Client* RelayServer::Reading(const PeerRef& who)
{
    auto it = m_clients.find(who.peer);
    if (it == m_clients.end() || it->second->link.serial != who.serial || it->second->closing) return nullptr;
    return it->second.get();
}

void RelayServer::OnConnect(PeerRef who, std::string address)
{
    if (m_clients.size() >= m_config.maxClients)
    {
        // The hosts together have a little more room than asked for; the limit is the relay's.
        Log::Debug("[Relay.OnConnect] {} turned away: {} clients already", address, m_clients.size());
        Depart(who, Departure::Kind::DisconnectNow, uint32_t(DisconnectCause::ByServer));
        return;
    }
    auto c = std::make_unique<Client>();
    c->link = who;
    c->address = std::move(address);
    c->bucket = TokenBucket(m_config.messagesPerSecond, m_config.messageBurst);
    Log::Debug("[Relay.OnConnect] connection from {}", c->address);
    m_clients.emplace(who.peer, std::move(c));
}

void RelayServer::OnDisconnect(Client& c, bool timedOut)
{
    Log::Debug("[Relay.OnDisconnect] {} {}", c.address, timedOut ? "timed out" : "left");
    // A drop (no goodbye) from a seat in a room keeps the seat for the player TTL.
    if (timedOut && c.id && !c.closing && !c.room.empty() && m_config.playerTtl > 0)
    {
        Park(c, true);
        return;
    }
    EndSession(c, timedOut);
    m_clients.erase(c.link.peer);
}

void RelayServer::EndSession(Client& c, bool timedOut)
{
    if (!c.token.empty()) m_byToken.erase(c.token);
    c.token.clear();
    if (!c.previousToken.empty()) m_byToken.erase(c.previousToken);
    c.previousToken.clear();
    if (c.id)
    {
        m_byId.erase(c.id);
        m_service->RemoveClient(c.id, timedOut);
        c.id = 0;
    }
}

void RelayServer::Park(Client& c, bool announce)
{
    auto it = m_clients.find(c.link.peer);
    if (it == m_clients.end()) return;
    std::unique_ptr<Client> owned = std::move(it->second);
    m_clients.erase(it);
    c.link = PeerRef{};
    c.parkedUntil = now() + m_config.playerTtl;
    c.dirty = false;
    // What was on its way is in `unacked` and goes again from where the client says it stopped.
    c.reliable.clear();
    Log::Info("[Relay.Park] a player of room {} dropped; the seat is kept {:.0f} s", c.room,
              m_config.playerTtl);
    if (announce && !c.announcedAway)
    {
        c.announcedAway = true;
        m_service->SetAway(c.id, true, m_config.playerTtl);
    }
    const RoomService::ClientId id = c.id;
    m_parked[id] = std::move(owned);
}

void RelayServer::ExpireParked()
{
    const double t = now();
    for (auto it = m_parked.begin(); it != m_parked.end();)
    {
        Client& c = *it->second;
        if (c.parkedUntil > t && c.unackedBytes <= kMaxUnackedBytes)
        {
            ++it;
            continue;
        }
        Log::Info("[Relay.Expire] the seat of a dropped player in room {} is given up", c.room);
        EndSession(c, true);
        it = m_parked.erase(it);
    }
}

bool RelayServer::Rejoin(Client& fresh, const wire::Hello& hello)
{
    auto found = m_byToken.find(hello.rejoinToken);
    Client* seat = found == m_byToken.end() ? nullptr : found->second;
    // A count the client made up (negative, fractional, past what was sent) matches no backlog.
    const bool countable = seat && hello.received >= 0 && hello.received <= double(seat->owed) &&
                           hello.received == std::floor(hello.received);
    const uint64_t from = countable ? uint64_t(hello.received) : 0;
    if (!countable || from < seat->FirstUnacked())
    {
        // The token itself is a secret: it never goes to the log.
        Log::Info("[Relay.Rejoin] {} asked for a seat that is not there (unknown token, or given up)",
                  fresh.address);
        ++m_stats.refused;
        SendFrame(fresh, wire::Refused{ErrorCode::SeatLost,
                                       "The match could not be rejoined: the seat was given up."});
        fresh.closing = true;
        Depart(fresh.link, Departure::Kind::DisconnectLater, uint32_t(DisconnectCause::ByServer));
        if (seat && seat->link.peer == nullptr)
        {
            // Its backlog can not be matched to what the client has: the seat is no use.
            const RoomService::ClientId id = seat->id;
            EndSession(*seat, true);
            m_parked.erase(id);
        }
        return false;
    }
    if (seat->link.peer)
    {
        // The old connection has not timed out here yet: the newer one wins, quietly.
        const PeerRef old = seat->link;
        Park(*seat, false);
        Depart(old, Departure::Kind::Reset);
    }
    auto parked = m_parked.find(seat->id);
    if (parked == m_parked.end()) return false;
    std::unique_ptr<Client> owned = std::move(parked->second);
    m_parked.erase(parked);

    const PeerRef link = fresh.link;
    owned->link = link;
    owned->address = fresh.address;
    owned->parkedUntil = 0;
    // The Welcome with the new token can be lost along with the connection that asked
    // for it (a lossy wire, a client that gives up on that connection and tries again):
    // the token the client came with stays good until it speaks on the new connection,
    // which it does only once it has the Welcome. Any other token of the seat is gone.
    if (owned->token != hello.rejoinToken) m_byToken.erase(owned->token);
    if (!owned->previousToken.empty() && owned->previousToken != hello.rejoinToken)
        m_byToken.erase(owned->previousToken);
    owned->previousToken = hello.rejoinToken;
    owned->token = NewToken();
    m_byToken[owned->token] = owned.get();
    // Only what the client missed goes again, in the order it was first sent.
    while (owned->FirstUnacked() < from)
    {
        owned->unackedBytes -= owned->unacked.front()->size();
        owned->unacked.pop_front();
    }
    for (const SharedBytes& m : owned->unacked)
        owned->reliable.push_back(m);
    owned->dirty = false;
    Log::Info("[Relay.Rejoin] a player of room {} is back from {}; {} messages sent again", owned->room,
              owned->address, owned->unacked.size());
    SendFrame(*owned, wire::Welcome{now(), owned->token, m_config.playerTtl, true, double(owned->received)});
    if (owned->announcedAway)
    {
        owned->announcedAway = false;
        m_service->SetAway(owned->id, false, 0);
    }
    Client& back = *owned;
    m_clients[link.peer] = std::move(owned); // `fresh` is gone from here on
    MarkDirty(back);
    return true;
}

void RelayServer::Owe(Client& c, std::string encoded)
{
    Owe(c, std::make_shared<const std::string>(std::move(encoded)));
}

void RelayServer::Owe(Client& c, SharedBytes encoded)
{
    ++c.owed;
    c.unackedBytes += encoded->size();
    if (c.link.peer)
    {
        c.reliable.push_back(encoded);
        MarkDirty(c);
    }
    c.unacked.push_back(std::move(encoded));
    // A live client that never acknowledges can not make the relay hold everything:
    // the oldest go, and a rejoin from before them is refused.
    while (c.link.peer && c.unackedBytes > kMaxUnackedBytes && !c.unacked.empty())
    {
        c.unackedBytes -= c.unacked.front()->size();
        c.unacked.pop_front();
    }
}

void RelayServer::Acknowledged(Client& c, double received)
{
    if (!(received >= 0)) return;
    const uint64_t upTo = received >= double(c.owed) ? c.owed : uint64_t(received);
    while (c.FirstUnacked() < upTo)
    {
        c.unackedBytes -= c.unacked.front()->size();
        c.unacked.pop_front();
    }
}

void RelayServer::Kick(Client& c, ErrorCode code, const std::string& reason)
{
    if (c.closing) return;
    Log::Warn("[Relay.Kick] disconnecting {}: {}", c.address, reason);
    ++m_stats.disconnected;
    SendFrame(c, wire::Refused{code, reason});
    c.closing = true;
    // The room hears of it now, not when the connection finally closes.
    EndSession(c, false);
    Depart(c.link, Departure::Kind::DisconnectLater, uint32_t(DisconnectCause::ByServer));
}

void RelayServer::Malformed(Client& c, const char* what)
{
    ++m_stats.malformed;
    ++c.malformed;
    Log::Debug("[Relay.Malformed] {} from {}", what, c.address);
    if (c.malformed >= m_config.malformedToDisconnect)
        Kick(c, ErrorCode::InvalidArgument, "the game sent too many broken messages");
}

void RelayServer::SendFrame(Client& c, const wire::Frame& frame)
{
    Departure& d = DeparturesFor(c.link).emplace_back();
    d.kind = Departure::Kind::Frame;
    d.who = c.link;
    d.frame = wire::EncodeFrame(frame);
}

std::vector<Departure>& RelayServer::DeparturesFor(const PeerRef& who)
{
    if (who.host >= m_departures.size()) m_departures.resize(who.host + 1);
    return m_departures[who.host];
}

void RelayServer::Depart(const PeerRef& who, Departure::Kind kind, uint32_t data)
{
    Departure& d = DeparturesFor(who).emplace_back();
    d.kind = kind;
    d.who = who;
    d.data = data;
}

void RelayServer::PostAll()
{
    for (size_t i = 0; i < m_workers.size() && i < m_departures.size(); ++i)
        m_workers[i]->Post(m_departures[i]);
}

void RelayServer::OnReceive(Client& c, uint8_t channel, std::string_view bytes)
{
    Decoded packet = DecodePacket(bytes);
    OnPacket(c, channel, packet);
}

void RelayServer::Refuse(Client& c, ErrorCode code, std::string message)
{
    ++m_stats.refused;
    Owe(c, EncodeMessage(ServerMessage(ev::Error{code, std::move(message)})));
}

std::string RelayServer::NewToken()
{
    // Whoever holds a token takes over a seat, so it must not be guessable: 128 bits
    // straight from the system's random source, never from a seeded generator.
    static std::random_device device;
    std::string text;
    for (int i = 0; i < 4; ++i)
    {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", unsigned(device()));
        text += part;
    }
    return text;
}

void RelayServer::OnPacket(Client& c, uint8_t channel, Decoded& packet)
{
    auto& frame = packet.frame;
    if (!frame)
    {
        Malformed(c, "a frame that does not decode");
        return;
    }
    if (!c.id)
    {
        auto* hello = std::get_if<wire::Hello>(&*frame);
        if (!hello)
        {
            Malformed(c, "a frame before the handshake");
            return;
        }
        if (hello->protocolVersion != wire::kProtocolVersion)
        {
            Log::Info("[Relay.Hello] {} speaks protocol {} (app {}), this relay {}: refused", c.address,
                      hello->protocolVersion, hello->appVersion, wire::kProtocolVersion);
            Kick(c, ErrorCode::VersionMismatch, wire::kUpdateNotice);
            return;
        }
        if (!hello->rejoinToken.empty())
        {
            // On success `c` has given way to the seat it rejoined: touch it no more.
            Rejoin(c, *hello);
            return;
        }
        c.id = m_service->AddClient();
        m_byId[c.id] = &c;
        c.token = NewToken();
        m_byToken[c.token] = &c;
        Log::Debug("[Relay.Hello] {} joined (app {})", c.address, hello->appVersion);
        SendFrame(c, wire::Welcome{now(), c.token, m_config.playerTtl, false, 0});
        return;
    }
    if (!c.previousToken.empty())
    {
        // It has the newest token: the one it rejoined with is used up.
        m_byToken.erase(c.previousToken);
        c.previousToken.clear();
    }
    std::visit(
        [&](auto& f)
        {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, wire::Ping>)
            {
                Acknowledged(c, f.received);
                SendFrame(c, wire::Pong{f.clientTime, now(), double(c.received)});
            }
            else if constexpr (std::is_same_v<F, wire::Batch>)
            {
                // The client numbers every entry it sends reliably, broken ones too.
                if (channel == wire::kReliableChannel) c.received += packet.messages.size();
                for (std::optional<ClientMessage>& m : packet.messages)
                {
                    if (c.closing) return;
                    if (!m)
                    {
                        Malformed(c, "a message that does not decode");
                        continue;
                    }
                    if (wire::IsSequenced(*m) != (channel == wire::kSequencedChannel))
                    {
                        Malformed(c, "a message on the wrong channel");
                        continue;
                    }
                    OnMessage(c, std::move(*m));
                }
            }
            else if constexpr (std::is_same_v<F, wire::Hello> || std::is_same_v<F, wire::Welcome> ||
                               std::is_same_v<F, wire::Refused> || std::is_same_v<F, wire::Pong> ||
                               std::is_same_v<F, wire::Redirect>)
                Malformed(c, "a frame only the relay sends");
            else
                static_assert(sizeof(F) == 0, "frame kind without a handler");
        },
        *frame);
}

void RelayServer::OnMessage(Client& c, ClientMessage message)
{
    ++m_stats.messagesIn;
    const double t = now();
    bool allowed = c.bucket.Take(t);
    if (allowed && !c.room.empty())
    {
        auto [it, fresh] =
            m_roomBuckets.try_emplace(c.room, m_config.roomMessagesPerSecond, m_config.roomMessageBurst);
        allowed = it->second.Take(t);
    }
    if (!allowed)
    {
        ++m_stats.dropped;
        const double second = std::floor(t);
        if (second != c.floodSecond)
        {
            c.floodSeconds = second == c.floodSecond + 1 ? c.floodSeconds + 1 : 1;
            c.floodSecond = second;
            if (c.floodSeconds >= m_config.floodSecondsToDisconnect)
            {
                Kick(c, ErrorCode::RateLimited, "the game sent far too many messages");
                return;
            }
            Refuse(c, ErrorCode::RateLimited, "too many messages: some were dropped");
        }
        return;
    }

    if (auto* m = std::get_if<msg::Connect>(&message))
    {
        if (!NicknameAllowed(m->nickname))
        {
            m->nickname = CleanNickname(m->nickname);
            Refuse(c, ErrorCode::InvalidArgument,
                   "a name has at most 32 printable characters; it was shortened");
        }
    }
    else if (auto* m = std::get_if<msg::SetNickname>(&message))
    {
        if (!NicknameAllowed(m->nickname))
        {
            Refuse(c, ErrorCode::InvalidArgument, "a name has at most 32 printable characters");
            return;
        }
    }
    else if (std::holds_alternative<msg::JoinRoom>(message))
    {
        if (m_failedJoins.Blocked("c" + std::to_string(c.id), t) || m_failedJoins.Blocked("a" + c.address, t))
        {
            ++m_stats.refused;
            Owe(c, EncodeMessage(ServerMessage(ev::JoinRoomFailed{
                       ErrorCode::TooManyTries,
                       "Too many tries with wrong room codes. Wait a minute, then try again."})));
            return;
        }
        c.joiningByCode = true;
    }
    else if (auto* m = std::get_if<msg::SetRoomProperties>(&message))
    {
        if (!c.room.empty())
        {
            std::string refused;
            Properties allowedKeys =
                AllowedRoomWrites(m->properties, c.Seat(), c.localActor == c.masterActor, refused);
            if (!refused.empty())
            {
                Refuse(c, ErrorCode::NotAllowed, "this player may not write the room properties " + refused);
                if (allowedKeys.empty()) return;
                m->properties = std::move(allowedKeys);
            }
        }
    }
    m_service->Handle(c.id, std::move(message));
}

void RelayServer::Outgoing(RoomService::ClientId id, const ServerMessagePtr& message)
{
    auto it = m_byId.find(id);
    if (it == m_byId.end()) return;
    Client& c = *it->second;
    ++m_stats.messagesOut;

    // Follow the client's room, for the per-key write rules and the room's rate.
    std::visit(
        [&](const auto& m)
        {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, ev::JoinedRoom>)
            {
                c.room = m.name;
                c.localActor = m.localActor;
                c.masterActor = m.masterActor;
                c.seats.clear();
                for (const PlayerInfo& p : m.players)
                    c.seats.push_back(p.actorNumber);
                c.joiningByCode = false;
            }
            else if constexpr (std::is_same_v<M, ev::LeftRoom>)
            {
                c.room.clear();
                c.seats.clear();
                c.localActor = c.masterActor = 0;
            }
            else if constexpr (std::is_same_v<M, ev::PlayerEntered>)
                c.seats.push_back(m.player.actorNumber);
            else if constexpr (std::is_same_v<M, ev::PlayerLeft>)
            {
                if (!m.becameInactive) std::erase(c.seats, m.actorNumber);
            }
            else if constexpr (std::is_same_v<M, ev::MasterSwitched>)
                c.masterActor = m.masterActor;
            else if constexpr (std::is_same_v<M, ev::JoinRoomFailed>)
            {
                if (c.joiningByCode && m.code == ErrorCode::RoomNotFound)
                {
                    m_failedJoins.Record("c" + std::to_string(c.id), now());
                    m_failedJoins.Record("a" + c.address, now());
                }
                c.joiningByCode = false;
            }
        },
        *message);

    if (message != m_encodedFor)
    {
        m_encodedFor = message;
        m_encoded = std::make_shared<const std::string>(EncodeMessage(*message));
    }
    MarkDirty(c);
    if (auto* s = std::get_if<ev::Serialized>(message.get()))
    {
        // Newest wins: a view's older state still waiting is replaced.
        for (auto& [view, bytes] : c.sequenced)
            if (view == s->viewId)
            {
                bytes = m_encoded;
                return;
            }
        c.sequenced.emplace_back(s->viewId, m_encoded);
        return;
    }
    Owe(c, m_encoded);
}

void RelayServer::MarkDirty(Client& c)
{
    // Only what was touched this turn is visited at the flush, not every client.
    if (c.dirty || !c.link.peer) return;
    c.dirty = true;
    m_dirty.push_back(c.link.peer);
}

void RelayServer::FlushAll()
{
    m_encodedFor.reset();
    m_encoded.reset();
    std::vector<ENetPeer*> dirty;
    dirty.swap(m_dirty);
    for (ENetPeer* peer : dirty)
    {
        // A client gone since (or parked) is not found, or found clean.
        auto it = m_clients.find(peer);
        if (it == m_clients.end() || !it->second->dirty) continue;
        Client* c = it->second.get();
        c->dirty = false;
        std::vector<Departure>& out = DeparturesFor(c->link);
        if (!c->reliable.empty())
        {
            Departure& d = out.emplace_back();
            d.kind = Departure::Kind::Messages;
            d.who = c->link;
            d.channel = wire::kReliableChannel;
            d.messages.swap(c->reliable);
        }
        if (c->sequenced.empty()) continue;
        Departure& d = out.emplace_back();
        d.kind = Departure::Kind::Messages;
        d.who = c->link;
        d.channel = wire::kSequencedChannel;
        d.messages.reserve(c->sequenced.size());
        for (auto& [view, bytes] : c->sequenced)
            d.messages.push_back(std::move(bytes));
        c->sequenced.clear();
    }
}

void RelayServer::Report()
{
    const double interval = m_config.statsInterval;
    m_nextReport = now() + interval;
    const RelayStats& s = m_stats;
    int64_t departureWait = 0;
    for (auto& w : m_workers)
        departureWait = std::max(departureWait, w->TakeLongestDepartureWait());
    // How far behind the threads fell: a message waits for both on its way through.
    Log::Info(
        "[Relay.Stats] clients {} (and {} away), rooms {}, messages in {:.0f}/s, out {:.0f}/s, dropped {}, "
        "malformed {}, refused {}; longest wait for the room thread {:.1f} ms, for a network thread {:.1f} "
        "ms",
        m_clients.size(), m_parked.size(), m_service->roomCount(),
        double(s.messagesIn - m_lastReport.messagesIn) / interval,
        double(s.messagesOut - m_lastReport.messagesOut) / interval, s.dropped, s.malformed, s.refused,
        double(m_longestArrivalWait) / 1e6, double(departureWait) / 1e6);
    m_longestArrivalWait = 0;
    m_lastReport = s;
    m_failedJoins.Prune(now());
    // One pass over the clients, not one per room: thousands of rooms stall nothing.
    std::unordered_set<std::string_view> used;
    for (auto& [peer, c] : m_clients)
        if (!c->room.empty()) used.insert(c->room);
    for (auto& [id, c] : m_parked)
        if (!c->room.empty()) used.insert(c->room);
    std::erase_if(m_roomBuckets, [&](const auto& bucket) { return !used.count(bucket.first); });
}

void RelayServer::Listed(const RoomListing& room)
{
    m_directory->Publish(room);
}

void RelayServer::Unlisted(const std::string& name)
{
    m_directory->Withdraw(name);
}

bool RelayServer::Claim(const std::string& name)
{
    return m_directory->Claim(name);
}

bool RelayServer::JoinElsewhere(ClientId client, const std::string& name)
{
    auto address = m_directory->Locate(name);
    if (!address) return false;
    Redirect(client, *address, name, false);
    return true;
}

bool RelayServer::JoinRandomElsewhere(ClientId client, const JoinRandomOptions& options,
                                      const SqlFilter* filter)
{
    // Each look is a few round trips to the directory on the relay's one thread: a
    // client asking many times a second gets this node's answer alone (the game
    // asks every half second).
    auto it = m_byId.find(client);
    if (it == m_byId.end()) return false;
    const double t = now();
    if (it->second->lookedElsewhereAt >= 0 && t - it->second->lookedElsewhereAt < 0.25) return false;
    it->second->lookedElsewhereAt = t;
    auto found = m_directory->FindRandom(options, filter);
    if (!found) return false;
    Redirect(client, found->address, found->room, true);
    return true;
}

void RelayServer::Redirect(ClientId client, const std::string& address, const std::string& room, bool random)
{
    auto it = m_byId.find(client);
    std::string host;
    uint16_t port = 0;
    if (it == m_byId.end() || !it->second->link.peer || !wire::ParseAddress(address, host, port)) return;
    Client& c = *it->second;
    c.joiningByCode = false;
    // What the client is owed from before goes first: the redirect ends its business here.
    if (!c.reliable.empty())
    {
        Departure& d = DeparturesFor(c.link).emplace_back();
        d.kind = Departure::Kind::Messages;
        d.who = c.link;
        d.channel = wire::kReliableChannel;
        d.messages.swap(c.reliable);
    }
    Log::Debug("[Relay.Redirect] {} goes to {} for room {}", c.address, address, room);
    SendFrame(c, wire::Redirect{host, int32_t(port), room, random});
}

void RelayServer::Shutdown(uint32_t graceMs)
{
    if (!m_started) return;
    m_started = false;
    if (m_directory) m_directory->Stop();
    for (auto& [peer, c] : m_clients)
        Depart(c->link, Departure::Kind::DisconnectNow, uint32_t(DisconnectCause::ByServer));
    PostAll();
    const double until = SteadySeconds() + graceMs / 1000.0;
    while (!m_clients.empty() && SteadySeconds() < until)
    {
        pollfd wake{m_wake, POLLIN, 0};
        if (poll(&wake, 1, 5) > 0)
        {
            uint64_t count = 0;
            [[maybe_unused]] ssize_t n = read(m_wake, &count, sizeof count);
        }
        for (auto& w : m_workers)
        {
            w->TakeArrivals(m_arrivals);
            for (Arrival& a : m_arrivals)
            {
                auto it = m_clients.find(a.who.peer);
                if (a.kind != Arrival::Kind::Disconnect || it == m_clients.end() ||
                    it->second->link.serial != a.who.serial)
                    continue;
                if (it->second->id) m_service->RemoveClient(it->second->id, false);
                m_byId.erase(it->second->id);
                m_clients.erase(it);
            }
            m_arrivals.clear();
        }
    }
    for (auto& w : m_workers)
        w->Stop();
    m_clients.clear();
    m_parked.clear();
    m_byToken.clear();
    m_byId.clear();
    m_workers.clear();
}

} // namespace relay
