#pragma once
// Pieces for tests that run several devices in one process through the in-process
// hub. Header-only: it needs engine_net, which the game test areas link but
// test_support does not.
#include "tests/support/HeadlessWorld.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Component.h"
#include "engine/net/Hub.h"
#include "engine/net/Network.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support
{

/// Runs queued calls inside its device's frame, where that device's engine is the
/// current one (the test body runs with the last-made engine current).
class OnDevice : public engine::Component
{
  public:
    std::vector<std::function<void()>> queue;
    void Update() override
    {
        auto calls = std::move(queue);
        queue.clear();
        for (auto& fn : calls)
            fn();
    }
};

/// Gives a device's engine quiet sound and the network, online through the hub
/// under the given name when a hub is given.
inline engine::net::Network* InstallDeviceNetwork(HeadlessWorld& world, engine::net::Hub* hub,
                                                  const std::string& name)
{
    engine::SoundManager::Install(world.engine(), false);
    engine::net::Network* net = &engine::net::Network::Install(world.engine());
    if (hub) net->UseHub(*hub, name);
    return net;
}

} // namespace testing_support
