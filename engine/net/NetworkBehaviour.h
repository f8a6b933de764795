#pragma once
// A component that hears the networking service's events while it is enabled.
// A subclass that overrides OnEnable or OnDisable calls the base version too.
#include "engine/core/Component.h"
#include "engine/net/NetworkCallbacks.h"

namespace engine::net {

class NetworkBehaviour : public Component, public NetworkCallbacks
{
public:
    void OnEnable() override;
    void OnDisable() override;

private:
    class Network* m_registered = nullptr;
};

} // namespace engine::net
