// Speed of online play through a real lexiclaw-relay: an RPC from one client to
// the other over loopback UDP, relay and both ends in this process (the relay on
// its own thread, as it runs alone in production).
#include "engine/net/RelayTransport.h"
#include "server/relay/RelayServer.h"
#include "server/relay/ShortSlice.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{

using namespace engine::net;

struct RunningRelay
{
    RunningRelay()
    {
        relay::RelayConfig config;
        config.bind = "127.0.0.1";
        config.port = 0;
        config.messagesPerSecond = 1e6;
        config.messageBurst = 1e6;
        config.roomMessagesPerSecond = 1e6;
        config.roomMessageBurst = 1e6;
        server = std::make_unique<relay::RelayServer>(config);
        std::string error;
        ok = server->Start(error);
        if (ok)
            thread = std::thread(
                [this]
                {
                    // The room thread, as lexiclaw-relay's main thread runs it.
                    relay::RequestShortSlice();
                    while (!stop)
                        server->Step(1);
                    server->Shutdown(200);
                });
    }
    ~RunningRelay()
    {
        stop = true;
        if (thread.joinable()) thread.join();
    }
    std::unique_ptr<relay::RelayServer> server;
    std::thread thread;
    std::atomic<bool> stop{false};
    bool ok = false;
};

std::unique_ptr<RelayTransport> Client(uint16_t port)
{
    RelayTransportConfig config;
    config.port = port;
    std::string error;
    return RelayTransport::Open(config, error);
}

// Polls until a message of type E arrives (or a second passes).
template <typename E> bool AwaitEvent(RelayTransport& t, std::vector<ServerMessagePtr>& got)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until)
    {
        t.Poll(got);
        for (size_t i = 0; i < got.size(); ++i)
            if (std::holds_alternative<E>(*got[i]))
            {
                got.erase(got.begin(), got.begin() + long(i) + 1);
                return true;
            }
        got.clear();
    }
    return false;
}

} // namespace

// One RPC from client A to client B (target: others), timed from A's send to B's
// receipt. Goal: median at most 100 microseconds.
static void BM_RelayRoundTrip(benchmark::State& state)
{
    RunningRelay relay;
    if (!relay.ok)
    {
        state.SkipWithError("the relay could not start");
        return;
    }
    auto a = Client(relay.server->port());
    auto b = Client(relay.server->port());
    std::vector<ServerMessagePtr> got;
    a->Send(msg::Connect{"A"});
    b->Send(msg::Connect{"B"});
    bool ready = AwaitEvent<ev::Connected>(*a, got) && AwaitEvent<ev::Connected>(*b, got);
    a->Send(msg::CreateRoom{"BNCH", {}, {}});
    a->Flush();
    ready = ready && AwaitEvent<ev::JoinedRoom>(*a, got);
    b->Send(msg::JoinRoom{"BNCH"});
    b->Flush();
    ready = ready && AwaitEvent<ev::JoinedRoom>(*b, got);
    if (!ready)
    {
        state.SkipWithError("the clients could not meet in a room");
        return;
    }
    std::vector<double> samples;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        a->Send(msg::Rpc{1, "RPC_Hit", RpcTarget::Others, {Value(5.f)}, 0});
        a->Flush();
        if (!AwaitEvent<ev::Rpc>(*b, got))
        {
            state.SkipWithError("an RPC was lost");
            return;
        }
        samples.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        a->Poll(got); // keeps A's connection serviced
        got.clear();
    }
    std::sort(samples.begin(), samples.end());
    if (!samples.empty())
    {
        state.counters["median_us"] = samples[samples.size() / 2];
        state.counters["p99_us"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    }
}
BENCHMARK(BM_RelayRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(2000);
