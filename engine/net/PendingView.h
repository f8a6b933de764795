#pragma once
// Internal to engine/net: the network-instantiation in progress, handed from
// Network to the first NetworkView the prefab builds.
#include "engine/net/Value.h"

namespace engine::net
{
class Network;
namespace detail
{
struct PendingView
{
    Network* network = nullptr;
    int32_t viewId = 0;
    int owner = 0;
    int creator = 0;
    const ValueArray* data = nullptr;
    bool claimed = false;
};
extern thread_local PendingView* t_pendingView;
} // namespace detail
} // namespace engine::net
