/*
 * Registers the component for service events on enable; a weak reference lets disable skip a
 * Network that has already gone.
 */
#include "engine/net/NetworkBehaviour.h"

#include "engine/net/Network.h"

namespace engine::net
{

void NetworkBehaviour::OnEnable()
{
    Network* net = Network::Current();
    if (!net) return;
    m_registered = net->weak_from_this();
    net->AddCallbackTarget(this);
}

void NetworkBehaviour::OnDisable()
{
    if (auto net = m_registered.lock()) net->RemoveCallbackTarget(this);
    m_registered.reset();
}

} // namespace engine::net
