#pragma once
// A game client (headless engine and Network) whose online back end is the real
// socket transport to a relay on loopback.
#include "tests/support/NetTestSupport.h"

#include "engine/net/RelayTransport.h"

#include <chrono>
#include <functional>
#include <thread>

namespace relaytest
{

using namespace engine::net;
using nettest::Probe;
using nettest::Recorder;

struct RelayDevice
{
    RelayDevice(uint16_t port, const std::string& name, uint64_t seed) : world(seed)
    {
        net = &Network::Install(world.engine());
        net->UseConnector(
            [port]() -> std::unique_ptr<Transport>
            {
                RelayTransportConfig config;
                config.port = port;
                config.appVersion = "test";
                std::string error;
                return RelayTransport::Open(config, error);
            });
        net->AddCallbackTarget(&events);
        net->SetNickname(name);
        world.engine().prefabs().Register("TroopMaster",
                                          [](engine::GameObject& go)
                                          {
                                              go.AddComponent<NetworkView>();
                                              go.AddComponent<Probe>();
                                          });
    }
    Probe* ProbeOf(int32_t viewId)
    {
        NetworkView* v = net->FindView(viewId);
        return v ? v->gameObject().GetComponent<Probe>() : nullptr;
    }
    testing_support::HeadlessWorld world;
    Network* net = nullptr;
    Recorder events;
};

/// Steps both devices in real time (a frame, then a millisecond's rest) until
/// `done`, at most `seconds`.
inline bool StepUntil(RelayDevice& a, RelayDevice& b, const std::function<bool()>& done, double seconds = 10)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until)
    {
        if (done()) return true;
        a.world.Step();
        b.world.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

} // namespace relaytest
