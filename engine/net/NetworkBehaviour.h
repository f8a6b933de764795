#pragma once
// A component that hears the networking service's events while it is enabled.
// It listens to the current engine's Network at the time it is enabled. A subclass
// that overrides OnEnable or OnDisable calls the base version too.
#include "engine/core/Component.h"
#include "engine/net/NetworkCallbacks.h"

#include <memory>

namespace engine::net
{

class NetworkBehaviour : public Component, public NetworkCallbacks
{
  public:
    void OnEnable() override;
    void OnDisable() override;

  private:
    std::weak_ptr<class Network> m_registered; // the Network may go first at shutdown
};

} // namespace engine::net
