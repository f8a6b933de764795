// lexiclaw-relay-load: match-like traffic from many clients against one relay.
//   lexiclaw-relay-load --relay 127.0.0.1:5055 --clients 2000 --seconds 20
// N clients in N/2 rooms; each owns one object, sends 10 RPCs a second (to the
// other player, numbered, stamped with the send time) and serialises the object
// 30 times a second, and pings once a second as the game does. Reports the delay
// from send to receipt and any RPC lost or out of order on the reliable channel.
// Without --relay it runs a relay in this process, on a thread of its own.
// --server-pid PID reads that process's CPU time and resident memory over the
// traffic (bench/relay-vs-colyseus.sh gives it the relay it started).
//
// The generator must not be what it measures: each of its threads owns a few ENet
// hosts, each carrying up to --per-socket client peers (the relay tells peers
// apart, not sockets), so a thread waits on a handful of sockets instead of
// polling thousands, and no host is so big that ENet's walk over its peers on
// every service call becomes the cost. Many sockets also give the kernel many
// flows to spread over the relay's hosts, as real clients would. A send is
// stamped just before its datagram is handed to the socket, a receipt the moment
// its event leaves the host, and the threads never sleep past a due send or a
// waiting packet.
#include "engine/net/MessageCodec.h"
#include "engine/net/RelayWire.h"
#include "server/relay/RelayServer.h"
#include "server/relay/ShortSlice.h"
#include "server/relay/SocketBatch.h"

#include <enet/enet.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace
{

using namespace engine::net;
using Clock = std::chrono::steady_clock;

double Seconds()
{
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

struct Options
{
    std::string relay;
    int clients = 1000;
    double seconds = 20;
    int threads = 2;
    int perSocket = 128;
    double rpcRate = 10;
    double serializeRate = 30;
    /// Connections opened per second while ramping up (all at once would be a SYN flood).
    double connectRate = 2000;
    /// Traffic starts once everyone is paired or this long after the start.
    double settleSeconds = 30;
    int serverPid = 0;
};

/// CPU seconds (user + system) and resident memory of a process, read from /proc.
struct ProcessSample
{
    bool ok = false;
    double cpu = 0, rssMb = 0, peakMb = 0, at = 0;
};

ProcessSample SampleProcess(int pid)
{
    ProcessSample s;
    s.at = Seconds();
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return s;
    // The name in parentheses may hold spaces; the fields after it are fixed.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return s;
    std::vector<std::string> fields;
    for (size_t at = close + 2; at < line.size();)
    {
        const size_t end = std::min(line.find(' ', at), line.size());
        fields.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    if (fields.size() < 13) return s;
    s.cpu = (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) / double(sysconf(_SC_CLK_TCK));
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    while (std::getline(status, line))
    {
        if (line.rfind("VmRSS:", 0) == 0) s.rssMb = std::atof(line.c_str() + 6) / 1024;
        if (line.rfind("VmHWM:", 0) == 0) s.peakMb = std::atof(line.c_str() + 6) / 1024;
    }
    s.ok = true;
    return s;
}

double OwnCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct LoadClient
{
    ENetPeer* peer = nullptr;
    ENetHost* host = nullptr;
    int index = 0; // over all threads: pairs are (2k, 2k+1)
    bool connected = false;
    bool ready = false;
    bool paired = false;
    bool gone = false;
    int actor = 0;
    int32_t viewId = 0;
    int32_t sent = 0;
    int32_t expected = 0; // next sequence number from the other player
    uint64_t reliableReceived = 0;
    double nextRpc = 0;
    double nextSerialize = 0;
    double nextPing = 0;
};

struct Totals
{
    std::mutex lock;
    std::vector<double> delays;
    uint64_t rpcsSent = 0, rpcsReceived = 0, lost = 0, outOfOrder = 0, serialized = 0, connected = 0,
             paired = 0, failed = 0, held = 0;
};

std::string RoomName(int clientIndex)
{
    // A run of its own, so rooms a previous run left behind (seats kept after its end) never clash.
    static const std::string prefix = []
    {
        std::string p = "L";
        p += std::to_string(getpid());
        p += '-';
        return p;
    }();
    std::string name = prefix;
    name += std::to_string(clientIndex / 2);
    return name;
}

void SendFrame(ENetPeer* peer, uint8_t channel, const wire::Frame& frame)
{
    const std::string bytes = wire::EncodeFrame(frame);
    const uint32_t flags =
        channel == wire::kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT;
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), flags);
    if (p && enet_peer_send(peer, channel, p) != 0) enet_packet_destroy(p);
}

void SendMessage(ENetPeer* peer, const ClientMessage& m)
{
    const uint8_t channel = wire::IsSequenced(m) ? wire::kSequencedChannel : wire::kReliableChannel;
    SendFrame(peer, channel, wire::Batch{{EncodeMessage(m)}});
}

class Worker
{
  public:
    Worker(const Options& o, ENetAddress relay, int first, int count, std::atomic<int>& pairedAll,
           std::atomic<double>& trafficFrom)
        : m_o(o), m_relay(relay), m_clients(size_t(count)), m_pairedAll(pairedAll), m_trafficFrom(trafficFrom)
    {
        const size_t perHost = size_t(std::clamp(o.perSocket, 2, 4094));
        for (int i = 0; i < count; ++i)
        {
            LoadClient& c = m_clients[size_t(i)];
            c.index = first + i;
            if (size_t(i) % perHost == 0)
            {
                const size_t peers = std::min(perHost, size_t(count - i));
                ENetHost* h = enet_host_create(nullptr, peers, wire::kChannelCount, 0, 0);
                if (!h)
                {
                    m_ok = false;
                    break;
                }
                h->maximumPacketSize = wire::kMaxPacketBytes;
                enet_socket_set_option(h->socket, ENET_SOCKOPT_RCVBUF, 8 << 20);
                enet_socket_set_option(h->socket, ENET_SOCKOPT_SNDBUF, 8 << 20);
                m_hosts.push_back(h);
                // A client's acknowledgements wait for its next frame, at most a frame.
                m_batches.push_back(std::make_unique<relay::SocketBatch>(
                    h->socket, std::chrono::microseconds(int64_t(1e6 / std::max(1.0, o.serializeRate)))));
                m_sockets.push_back({h->socket, POLLIN, 0});
            }
            c.host = m_hosts.back();
        }
        m_delays.reserve(1 << 20);
    }
    ~Worker()
    {
        m_batches.clear();
        for (ENetHost* h : m_hosts)
            enet_host_destroy(h);
    }

    void Run(const std::atomic<double>& stopAt, Totals& totals)
    {
        if (!m_ok) return;
        // Its waits must be short for the same reason as the relay's.
        relay::RequestShortSlice();
        const double start = Seconds();
        size_t opened = 0;
        while (Seconds() < stopAt.load())
        {
            const double now = Seconds();
            const size_t due = std::min(m_clients.size(), size_t((now - start) * m_o.connectRate) + 1);
            for (; opened < due; ++opened)
            {
                LoadClient& c = m_clients[opened];
                c.peer = enet_host_connect(c.host, &m_relay, wire::kChannelCount, 0);
                if (!c.peer)
                {
                    c.gone = true;
                    continue;
                }
                c.peer->data = &c;
                enet_peer_timeout(c.peer, 0, wire::kTimeoutMs, wire::kTimeoutMs);
            }
            const double nextDue = SendDue(now);
            // Each host's datagrams go in one system call, and what it acknowledges
            // rides with its clients' frames.
            for (size_t i = 0; i < m_hosts.size(); ++i)
            {
                m_batches[i]->Begin();
                enet_host_flush(m_hosts[i]);
                m_batches[i]->End();
            }
            // Wait for packets, but never past the next due send. Sleeping to the
            // microsecond rather than spinning keeps the generator a thread that
            // wakes for its work: a spinning one shares its core with whatever else
            // runs there, in slices of milliseconds that read as forwarding delay.
            const double wait = std::clamp(nextDue - Seconds(), 0.0, 0.002);
            const timespec span{0, long(wait * 1e9)};
            ppoll(m_sockets.data(), m_sockets.size(), &span, nullptr);
            for (size_t i = 0; i < m_hosts.size(); ++i)
            {
                ENetHost* h = m_hosts[i];
                m_batches[i]->Begin();
                ENetEvent e;
                int got = enet_host_service(h, &e, 0);
                while (got > 0)
                {
                    Handle(e);
                    got = enet_host_check_events(h, &e);
                    if (got == 0) got = enet_host_service(h, &e, 0);
                }
                m_batches[i]->End();
            }
        }
        const size_t held = size_t(std::count_if(m_clients.begin(), m_clients.end(),
                                                 [](const LoadClient& c) { return c.paired && !c.gone; }));
        // The game's goodbye, so the relay does not keep these seats for a return.
        for (LoadClient& c : m_clients)
            if (c.peer && !c.gone) enet_peer_disconnect_now(c.peer, uint32_t(DisconnectCause::ByClient));
        std::lock_guard<std::mutex> guard(totals.lock);
        totals.delays.insert(totals.delays.end(), m_delays.begin(), m_delays.end());
        totals.rpcsSent += m_sent;
        totals.rpcsReceived += m_received;
        totals.lost += m_lost;
        totals.outOfOrder += m_outOfOrder;
        totals.serialized += m_serialized;
        totals.failed += m_failed;
        totals.held += held;
        for (auto& c : m_clients)
        {
            totals.connected += c.ready;
            totals.paired += c.paired;
        }
    }

  private:
    // Sends what is due; returns when the next send falls due. A client sends as
    // the game does, once a frame (each serialisation is a frame): the RPC and the
    // ping that fell due since its last frame go with it, in its one datagram.
    double SendDue(double now)
    {
        double next = now + 0.01;
        const bool traffic = now >= m_trafficFrom.load();
        for (LoadClient& c : m_clients)
        {
            if (c.gone || !c.ready) continue;
            const bool playing = c.paired && traffic;
            if (playing && c.nextSerialize == 0)
            {
                c.nextSerialize = now + double(c.index % 89) / 89.0 / m_o.serializeRate;
                c.nextRpc = c.nextSerialize;
            }
            // Before the match a client has no frames to wait for: its ping goes alone.
            const bool frame = playing ? now >= c.nextSerialize : now >= c.nextPing;
            if (!frame)
            {
                next = std::min(next, playing ? c.nextSerialize : c.nextPing);
                continue;
            }
            if (now >= c.nextPing)
            {
                c.nextPing = now + 1.0;
                SendFrame(c.peer, wire::kReliableChannel, wire::Ping{now, double(c.reliableReceived)});
            }
            if (!playing)
            {
                next = std::min(next, c.nextPing);
                continue;
            }
            c.nextSerialize += 1.0 / m_o.serializeRate;
            if (c.nextSerialize < now)
                c.nextSerialize = now + 1.0 / m_o.serializeRate; // fell behind: no burst
            // Due by the frame's time: an RPC rate that is not a divisor of the frame
            // rate still averages out, the RPC riding the first frame at or after it.
            if (now + 0.25 / m_o.serializeRate >= c.nextRpc)
            {
                c.nextRpc += 1.0 / m_o.rpcRate;
                if (c.nextRpc < now) c.nextRpc = now + 1.0 / m_o.rpcRate;
                SendMessage(
                    c.peer,
                    msg::Rpc{c.viewId, "RPC_Hit", RpcTarget::Others, {Value(Seconds()), Value(c.sent++)}, 0});
                ++m_sent;
            }
            SendMessage(c.peer, msg::Serialize{c.viewId, {Value(float(now))}, 0});
            next = std::min(next, c.nextSerialize);
        }
        return next;
    }

    void Handle(const ENetEvent& e)
    {
        auto* c = static_cast<LoadClient*>(e.peer->data);
        if (!c) return;
        switch (e.type)
        {
        case ENET_EVENT_TYPE_CONNECT:
            c->connected = true;
            SendFrame(c->peer, wire::kReliableChannel, wire::Hello{wire::kProtocolVersion, "load", "", 0});
            SendMessage(c->peer, msg::Connect{"load"});
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            if (!c->gone) ++m_failed;
            c->gone = true;
            break;
        case ENET_EVENT_TYPE_RECEIVE:
        {
            const double at = Seconds();
            auto frame = wire::DecodeFrame(
                std::string_view(reinterpret_cast<const char*>(e.packet->data), e.packet->dataLength));
            const bool reliable = e.channelID == wire::kReliableChannel;
            enet_packet_destroy(e.packet);
            if (!frame) break;
            if (auto* b = std::get_if<wire::Batch>(&*frame))
            {
                if (reliable) c->reliableReceived += b->messages.size();
                for (const std::string& bytes : b->messages)
                    if (auto m = DecodeServerMessage(bytes)) OnMessage(*c, *m, at);
            }
            break;
        }
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }

    void OnMessage(LoadClient& c, const ServerMessage& m, double at)
    {
        if (std::holds_alternative<ev::Connected>(m))
        {
            c.ready = true;
            // Even clients make the room, odd ones join their neighbour's once it exists.
            if (c.index % 2 == 0)
                SendMessage(c.peer, msg::CreateRoom{
                                        RoomName(c.index), RoomOptions{2, false, true, {}, {}, 0, true}, {}});
        }
        else if (auto* j = std::get_if<ev::JoinedRoom>(&m))
        {
            c.actor = j->localActor;
            c.viewId = c.actor * kViewIdsPerActor + 1;
            SendMessage(c.peer, msg::Instantiate{c.viewId, false, "Load", {}, 0, {}, 0});
            if (j->players.size() == 2) Paired(c);
            const size_t me = size_t(&c - m_clients.data());
            if (c.index % 2 == 0 && me + 1 < m_clients.size())
            {
                LoadClient& other = m_clients[me + 1];
                if (other.ready && !other.gone)
                    SendMessage(other.peer, msg::JoinRoom{j->name});
                else
                    m_pendingJoin.push_back(me + 1);
            }
        }
        else if (std::holds_alternative<ev::PlayerEntered>(m))
            Paired(c);
        else if (auto* r = std::get_if<ev::Rpc>(&m))
        {
            if (r->args.size() != 2) return;
            const int32_t seq = r->args[1].AsInt();
            if (seq != c.expected) (seq > c.expected ? m_lost += uint64_t(seq - c.expected) : ++m_outOfOrder);
            c.expected = seq + 1;
            ++m_received;
            m_delays.push_back(at - r->args[0].AsDouble());
        }
        else if (std::holds_alternative<ev::Serialized>(m))
            ++m_serialized;
        else if (auto* f = std::get_if<ev::CreateRoomFailed>(&m))
            std::fprintf(stderr, "client %d could not make its room: %s\n", c.index, f->message.c_str());
        else if (auto* f = std::get_if<ev::JoinRoomFailed>(&m))
            std::fprintf(stderr, "client %d could not join its room: %s\n", c.index, f->message.c_str());
        else if (auto* x = std::get_if<ev::Error>(&m))
            std::fprintf(stderr, "client %d: %s\n", c.index, x->message.c_str());
        // A guest that became ready after its host's room was made joins now.
        if (std::holds_alternative<ev::Connected>(m) && c.index % 2 == 1)
        {
            const size_t me = size_t(&c - m_clients.data());
            if (auto it = std::find(m_pendingJoin.begin(), m_pendingJoin.end(), me);
                it != m_pendingJoin.end())
            {
                m_pendingJoin.erase(it);
                SendMessage(c.peer, msg::JoinRoom{RoomName(c.index)});
            }
        }
    }

    void Paired(LoadClient& c)
    {
        if (c.paired) return;
        c.paired = true;
        m_pairedAll.fetch_add(1);
    }

    const Options& m_o;
    ENetAddress m_relay;
    std::vector<LoadClient> m_clients;
    std::atomic<int>& m_pairedAll;
    std::atomic<double>& m_trafficFrom;
    std::vector<ENetHost*> m_hosts;
    std::vector<std::unique_ptr<relay::SocketBatch>> m_batches; // one per host
    std::vector<pollfd> m_sockets;
    bool m_ok = true;
    std::vector<size_t> m_pendingJoin;
    std::vector<double> m_delays;
    uint64_t m_sent = 0, m_received = 0, m_lost = 0, m_outOfOrder = 0, m_serialized = 0, m_failed = 0;
};

// --echo: the cheapest server the generator can talk to, for the generator's own
// floor. One thread, one ENet host, no rules: it answers the handshake, pairs
// clients by room name and hands each RPC and serialisation to the other client of
// the pair as it arrives. What the generator measures against it is loopback plus
// the generator itself; what it measures against the relay on top is the relay's.
int RunEcho()
{
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = 0;
    ENetHost* host = enet_host_create(&address, 4095, wire::kChannelCount, 0, 0);
    if (!host)
    {
        std::fprintf(stderr, "lexiclaw-relay-load: could not open the echo socket\n");
        return 1;
    }
    host->maximumPacketSize = wire::kMaxPacketBytes;
    enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, 8 << 20);
    enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, 8 << 20);
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    getsockname(host->socket, reinterpret_cast<sockaddr*>(&bound), &length);
    std::printf("%u\n", unsigned(ntohs(bound.sin_port)));
    std::fflush(stdout);
    static std::atomic<bool> stop{false};
    std::signal(SIGTERM, [](int) { stop = true; });
    std::signal(SIGINT, [](int) { stop = true; });
    relay::RequestShortSlice();
    struct Seat
    {
        ENetPeer* peer = nullptr;
        ENetPeer* partner = nullptr;
        int actor = 0;
    };
    std::unordered_map<ENetPeer*, Seat> seats;
    std::unordered_map<std::string, ENetPeer*> waiting;
    auto send = [](ENetPeer* to, const ServerMessage& m)
    {
        const uint8_t channel = wire::IsSequenced(m) ? wire::kSequencedChannel : wire::kReliableChannel;
        const std::string bytes = wire::EncodeFrame(wire::Batch{{EncodeMessage(m)}});
        const uint32_t flags = channel == wire::kReliableChannel ? ENET_PACKET_FLAG_RELIABLE
                                                                 : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT;
        ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), flags);
        if (p && enet_peer_send(to, channel, p) != 0) enet_packet_destroy(p);
    };
    auto onMessage = [&](Seat& s, const ClientMessage& m)
    {
        if (std::holds_alternative<msg::Connect>(m))
            send(s.peer, ev::Connected{});
        else if (auto* c = std::get_if<msg::CreateRoom>(&m))
        {
            s.actor = 1;
            waiting[c->name] = s.peer;
            ev::JoinedRoom j;
            j.name = c->name;
            j.localActor = j.masterActor = 1;
            j.maxPlayers = 2;
            j.players.push_back(PlayerInfo{1, "load", {}, false});
            send(s.peer, j);
        }
        else if (auto* r = std::get_if<msg::JoinRoom>(&m))
        {
            auto it = waiting.find(r->name);
            if (it == waiting.end() || !seats.count(it->second)) return;
            Seat& other = seats[it->second];
            waiting.erase(it);
            s.actor = 2;
            s.partner = other.peer;
            other.partner = s.peer;
            ev::JoinedRoom j;
            j.name = r->name;
            j.localActor = 2;
            j.masterActor = 1;
            j.maxPlayers = 2;
            j.players = {PlayerInfo{1, "load", {}, false}, PlayerInfo{2, "load", {}, false}};
            send(s.peer, j);
            send(other.peer, ev::PlayerEntered{PlayerInfo{2, "load", {}, false}});
        }
        else if (auto* x = std::get_if<msg::Rpc>(&m))
        {
            if (s.partner) send(s.partner, ev::Rpc{s.actor, x->viewId, x->name, x->args, x->sentTime});
        }
        else if (auto* z = std::get_if<msg::Serialize>(&m))
        {
            if (s.partner) send(s.partner, ev::Serialized{s.actor, z->viewId, z->values, z->sentTime});
        }
    };
    while (!stop)
    {
        ENetEvent e;
        int got = enet_host_service(host, &e, 5);
        while (got > 0)
        {
            if (e.type == ENET_EVENT_TYPE_CONNECT)
                seats[e.peer] = Seat{e.peer, nullptr, 0};
            else if (e.type == ENET_EVENT_TYPE_DISCONNECT)
            {
                auto it = seats.find(e.peer);
                if (it != seats.end())
                {
                    if (it->second.partner && seats.count(it->second.partner))
                        seats[it->second.partner].partner = nullptr;
                    seats.erase(it);
                }
            }
            else if (e.type == ENET_EVENT_TYPE_RECEIVE)
            {
                auto frame = wire::DecodeFrame(
                    std::string_view(reinterpret_cast<const char*>(e.packet->data), e.packet->dataLength));
                if (auto* b = frame ? std::get_if<wire::Batch>(&*frame) : nullptr)
                    for (const std::string& bytes : b->messages)
                        if (auto m = DecodeClientMessage(bytes)) onMessage(seats[e.peer], *m);
                enet_packet_destroy(e.packet);
            }
            got = enet_host_check_events(host, &e);
        }
        // What the events queued goes out now, not at the next wait's end.
        enet_host_flush(host);
    }
    enet_host_destroy(host);
    return 0;
}

bool ParseArgs(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i)
    {
        std::string a = argv[i];
        if (i + 1 >= argc) return false;
        std::string v = argv[++i];
        if (a == "--relay")
            o.relay = v;
        else if (a == "--clients")
            o.clients = std::atoi(v.c_str());
        else if (a == "--seconds")
            o.seconds = std::atof(v.c_str());
        else if (a == "--threads")
            o.threads = std::atoi(v.c_str());
        else if (a == "--per-socket")
            o.perSocket = std::atoi(v.c_str());
        else if (a == "--server-pid")
            o.serverPid = std::atoi(v.c_str());
        else
            return false;
    }
    return o.clients >= 2 && o.seconds > 0 && o.threads >= 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string_view(argv[1]) == "--echo")
    {
        if (enet_initialize() != 0) return 1;
        const int status = RunEcho();
        enet_deinitialize();
        return status;
    }
    Options o;
    if (!ParseArgs(argc, argv, o))
    {
        std::fprintf(stderr,
                     "usage: lexiclaw-relay-load [--relay HOST:PORT] [--clients N] [--seconds S] "
                     "[--threads T] [--per-socket P] [--server-pid PID]\n"
                     "       lexiclaw-relay-load --echo   (a bare echo server, for the generator's floor)\n");
        return 2;
    }
    if (enet_initialize() != 0) return 1;
    std::string host = "127.0.0.1";
    uint16_t port = 0;
    std::unique_ptr<relay::RelayServer> server;
    std::thread serverThread;
    std::atomic<bool> stopServer{false};
    if (o.relay.empty())
    {
        relay::RelayConfig config;
        config.bind = "127.0.0.1";
        config.port = 0;
        config.maxClients = size_t(o.clients) + 16;
        server = std::make_unique<relay::RelayServer>(config);
        std::string error;
        if (!server->Start(error))
        {
            std::fprintf(stderr, "lexiclaw-relay-load: %s\n", error.c_str());
            return 1;
        }
        port = server->port();
        serverThread = std::thread(
            [&]
            {
                while (!stopServer)
                    server->Step(1);
            });
    }
    else if (!wire::ParseAddress(o.relay, host, port))
    {
        std::fprintf(stderr, "lexiclaw-relay-load: --relay needs HOST:PORT\n");
        return 2;
    }
    ENetAddress relay{};
    if (enet_address_set_host(&relay, host.c_str()) != 0) return 2;
    relay.port = port;

    // Pairs stay on one thread, so a room's two clients meet there.
    const int threads = o.threads;
    int perThread = ((o.clients / threads) / 2) * 2;
    if (perThread < 2) perThread = 2;
    std::atomic<int> pairedAll{0};
    std::atomic<double> trafficFrom{1e300};
    std::vector<std::unique_ptr<Worker>> workers;
    for (int t = 0, first = 0; t < threads && first < o.clients; ++t)
    {
        const int count = t == threads - 1 ? o.clients - first : std::min(perThread, o.clients - first);
        workers.push_back(std::make_unique<Worker>(o, relay, first, count, pairedAll, trafficFrom));
        first += count;
    }
    // Settle: everyone connected and paired (or the time for it is up), then traffic for --seconds.
    Totals totals;
    const double start = Seconds();
    std::vector<std::thread> running;
    std::atomic<double> stopAt{1e300};
    for (auto& w : workers)
        running.emplace_back([&w, &stopAt, &totals] { w->Run(stopAt, totals); });
    const int pairedClients = (o.clients / 2) * 2;
    while (pairedAll.load() < pairedClients && Seconds() < start + o.settleSeconds)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double settled = Seconds() - start;
    const ProcessSample serverBefore = o.serverPid ? SampleProcess(o.serverPid) : ProcessSample{};
    const double ownCpuBefore = OwnCpuSeconds();
    trafficFrom = Seconds();
    stopAt = trafficFrom.load() + o.seconds;
    for (auto& t : running)
        t.join();
    const double ownCpu = OwnCpuSeconds() - ownCpuBefore;
    const ProcessSample serverAfter = o.serverPid ? SampleProcess(o.serverPid) : ProcessSample{};
    stopServer = true;
    if (serverThread.joinable()) serverThread.join();

    std::sort(totals.delays.begin(), totals.delays.end());
    auto pct = [&](double p)
    {
        if (totals.delays.empty()) return 0.0;
        return totals.delays[std::min(totals.delays.size() - 1, size_t(double(totals.delays.size()) * p))] *
               1000;
    };
    std::printf("clients %d asked, %llu connected, %llu in full rooms (%llu rooms) after %.1f s, %llu lost "
                "connections; %d generator threads\n",
                o.clients, (unsigned long long)totals.connected, (unsigned long long)totals.paired,
                (unsigned long long)totals.paired / 2, settled, (unsigned long long)totals.failed,
                int(workers.size()));
    std::printf("traffic %.0f s: rpcs sent %llu, received %llu, lost %llu, out of order %llu; serialisations "
                "received %llu\n",
                o.seconds, (unsigned long long)totals.rpcsSent, (unsigned long long)totals.rpcsReceived,
                (unsigned long long)totals.lost, (unsigned long long)totals.outOfOrder,
                (unsigned long long)totals.serialized);
    std::printf("rpc delay ms: median %.3f, p99 %.3f, max %.3f\n", pct(0.5), pct(0.99), pct(1.0 - 1e-12));
    // What each message costs on the wire, so another server can be given the same sizes.
    const std::string rpcBytes = wire::EncodeFrame(wire::Batch{{EncodeMessage(msg::Rpc{
        kViewIdsPerActor + 1, "RPC_Hit", RpcTarget::Others, {Value(Seconds()), Value(int32_t(1))}, 0})}});
    const std::string serializeBytes = wire::EncodeFrame(
        wire::Batch{{EncodeMessage(msg::Serialize{kViewIdsPerActor + 1, {Value(float(Seconds()))}, 0})}});
    const std::string pingBytes = wire::EncodeFrame(wire::Ping{Seconds(), 1.0});
    std::printf("message bytes: rpc %zu, serialisation %zu, ping %zu; %llu clients held at the end\n",
                rpcBytes.size(), serializeBytes.size(), pingBytes.size(), (unsigned long long)totals.held);
    if (!o.relay.empty())
        std::printf("generator cpu %.1f s over %.0f s (%.2f cores)\n", ownCpu, o.seconds, ownCpu / o.seconds);
    if (serverBefore.ok && serverAfter.ok)
    {
        const double wall = serverAfter.at - serverBefore.at;
        std::printf("server cpu %.2f s over %.1f s (%.3f cores), rss %.1f MB, peak %.1f MB\n",
                    serverAfter.cpu - serverBefore.cpu, wall, (serverAfter.cpu - serverBefore.cpu) / wall,
                    serverAfter.rssMb, serverAfter.peakMb);
    }
    else if (o.serverPid)
        std::printf("server cpu unknown: no process %d\n", o.serverPid);
    enet_deinitialize();
    return 0;
}
