#include "engine/net/NetworkBehaviour.h"

#include "engine/net/Network.h"

namespace engine::net {

void NetworkBehaviour::OnEnable()
{
    m_registered = Network::Current();
    if (m_registered) m_registered->AddCallbackTarget(this);
}

void NetworkBehaviour::OnDisable()
{
    if (m_registered) m_registered->RemoveCallbackTarget(this);
    m_registered = nullptr;
}

} // namespace engine::net
