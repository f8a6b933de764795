// lexiclaw-relay-load: match-like traffic from many clients against one relay.
//   lexiclaw-relay-load --relay 127.0.0.1:5055 --clients 2000 --seconds 20
// N clients in N/2 rooms; each owns one object, sends 10 RPCs a second (to the
// other player, numbered, stamped with the send time) and serialises the object
// 30 times a second. Reports the forwarding delay from send to receipt (through
// the relay and both ends' polling), and any RPC lost or out of order on the
// reliable channel. Without --relay it runs a relay in this process.
#include "engine/net/RelayTransport.h"
#include "server/relay/RelayServer.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
    double rpcRate = 10;
    double serializeRate = 30;
};

struct LoadClient
{
    std::unique_ptr<RelayTransport> transport;
    int actor = 0;
    bool ready = false;
    bool inRoom = false;
    bool paired = false;
    int32_t viewId = 0;
    int32_t sent = 0;
    int32_t expected = 0; // next sequence number from the other player
    double nextRpc = 0;
    double nextSerialize = 0;
};

struct Totals
{
    std::mutex lock;
    std::vector<double> delays;
    uint64_t rpcsSent = 0, rpcsReceived = 0, lost = 0, outOfOrder = 0, serialized = 0, connected = 0,
             paired = 0, failed = 0;
};

void Worker(const Options& o, const std::string& host, uint16_t port, int first, int count, Totals& totals,
            const std::atomic<double>& stopAt)
{
    std::vector<LoadClient> clients(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        RelayTransportConfig config;
        config.host = host;
        config.port = port;
        config.appVersion = "load";
        config.connectTimeout = 30;
        std::string error;
        clients[size_t(i)].transport = RelayTransport::Open(config, error);
        if (clients[size_t(i)].transport) clients[size_t(i)].transport->Send(msg::Connect{"load"});
    }
    std::vector<double> delays;
    delays.reserve(1 << 20);
    uint64_t sent = 0, received = 0, lost = 0, outOfOrder = 0, serialized = 0, failed = 0;
    std::vector<ServerMessagePtr> got;
    while (Seconds() < stopAt.load())
    {
        const double now = Seconds();
        for (int i = 0; i < count; ++i)
        {
            LoadClient& c = clients[size_t(i)];
            if (!c.transport) continue;
            got.clear();
            c.transport->Poll(got);
            for (auto& m : got)
            {
                if (std::holds_alternative<ev::Connected>(*m))
                {
                    c.ready = true;
                    // Even clients make the room, odd ones join their neighbour's.
                    const std::string room = "L" + std::to_string((first + i) / 2);
                    if ((first + i) % 2 == 0)
                        c.transport->Send(
                            msg::CreateRoom{room, RoomOptions{2, false, true, {}, {}, 0, true}, {}});
                }
                else if (auto* j = std::get_if<ev::JoinedRoom>(m.get()))
                {
                    c.inRoom = true;
                    c.actor = j->localActor;
                    c.viewId = c.actor * kViewIdsPerActor + 1;
                    c.transport->Send(msg::Instantiate{c.viewId, false, "Load", {}, 0, {}, 0});
                    if (j->players.size() == 2) c.paired = true;
                    // The room exists now: the neighbour may join.
                    if ((first + i) % 2 == 0 && i + 1 < count)
                        clients[size_t(i + 1)].transport->Send(msg::JoinRoom{j->name});
                }
                else if (std::holds_alternative<ev::PlayerEntered>(*m))
                    c.paired = true;
                else if (auto* r = std::get_if<ev::Rpc>(m.get()))
                {
                    if (r->args.size() != 2) continue;
                    const int32_t seq = r->args[1].AsInt();
                    if (seq != c.expected)
                        (seq > c.expected ? lost += uint64_t(seq - c.expected) : ++outOfOrder);
                    c.expected = seq + 1;
                    ++received;
                    delays.push_back(Seconds() - r->args[0].AsDouble());
                }
                else if (std::holds_alternative<ev::Serialized>(*m))
                    ++serialized;
                else if (std::holds_alternative<ev::Disconnected>(*m))
                {
                    ++failed;
                    c.transport.reset();
                    break;
                }
            }
            if (!c.transport || !c.paired) continue;
            if (now >= c.nextRpc)
            {
                c.nextRpc = (c.nextRpc == 0 ? now : c.nextRpc) + 1.0 / o.rpcRate;
                c.transport->Send(
                    msg::Rpc{c.viewId, "RPC_Hit", RpcTarget::Others, {Value(Seconds()), Value(c.sent++)}, 0});
                ++sent;
            }
            if (now >= c.nextSerialize)
            {
                c.nextSerialize = (c.nextSerialize == 0 ? now : c.nextSerialize) + 1.0 / o.serializeRate;
                c.transport->Send(msg::Serialize{c.viewId, {Value(float(now))}, 0});
            }
            c.transport->Flush();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::lock_guard<std::mutex> guard(totals.lock);
    totals.delays.insert(totals.delays.end(), delays.begin(), delays.end());
    totals.rpcsSent += sent;
    totals.rpcsReceived += received;
    totals.lost += lost;
    totals.outOfOrder += outOfOrder;
    totals.serialized += serialized;
    totals.failed += failed;
    for (auto& c : clients)
    {
        totals.connected += c.ready;
        totals.paired += c.paired;
    }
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
        else
            return false;
    }
    return o.clients >= 2 && o.seconds > 0 && o.threads >= 1;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!ParseArgs(argc, argv, o))
    {
        std::fprintf(stderr, "usage: lexiclaw-relay-load [--relay HOST:PORT] [--clients N] [--seconds S] "
                             "[--threads T]\n");
        return 2;
    }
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
        config.maxClients = 4095;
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

    Totals totals;
    std::atomic<double> stopAt{Seconds() + o.seconds};
    std::vector<std::thread> workers;
    // Pairs stay on one thread, so each room's two clients meet there.
    int perThread = ((o.clients / o.threads) / 2) * 2;
    if (perThread < 2) perThread = 2;
    for (int t = 0, first = 0; t < o.threads && first < o.clients; ++t)
    {
        const int count = t == o.threads - 1 ? o.clients - first : std::min(perThread, o.clients - first);
        workers.emplace_back(Worker, std::cref(o), host, port, first, count, std::ref(totals),
                             std::cref(stopAt));
        first += count;
    }
    for (auto& w : workers)
        w.join();
    stopServer = true;
    if (serverThread.joinable()) serverThread.join();

    std::sort(totals.delays.begin(), totals.delays.end());
    auto pct = [&](double p)
    {
        if (totals.delays.empty()) return 0.0;
        return totals.delays[std::min(totals.delays.size() - 1, size_t(double(totals.delays.size()) * p))] *
               1000;
    };
    std::printf("clients %d asked, %llu connected, %llu in full rooms (%llu rooms), %llu lost connections\n",
                o.clients, (unsigned long long)totals.connected, (unsigned long long)totals.paired,
                (unsigned long long)totals.paired / 2, (unsigned long long)totals.failed);
    std::printf("rpcs sent %llu, received %llu, lost %llu, out of order %llu; serialisations received %llu\n",
                (unsigned long long)totals.rpcsSent, (unsigned long long)totals.rpcsReceived,
                (unsigned long long)totals.lost, (unsigned long long)totals.outOfOrder,
                (unsigned long long)totals.serialized);
    std::printf("rpc delay ms: median %.3f, p99 %.3f, max %.3f\n", pct(0.5), pct(0.99), pct(1.0 - 1e-12));
    return 0;
}
