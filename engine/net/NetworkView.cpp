/*
 * Binds a game object to its Network and carries RPCs and periodic state between the two. A view
 * is bound in its constructor, when a network instantiation is pending, or later through
 * SetSceneViewId; until then SendRpc refuses and IsMine is false. Incoming RPCs go by name to the
 * registered receivers, while serialisation passes one stream through the custom serializer and
 * then the object's components. During either delivery m_current holds the sender's details.
 */
#include "engine/net/NetworkView.h"
#include "engine/net/PendingView.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/net/Network.h"

namespace engine::net
{

void SerializeStream::Serialize(int32_t& field)
{
    if (m_writing)
        SendNext(field);
    else
        field = ReceiveNext().AsInt(field);
}

void SerializeStream::Serialize(float& field)
{
    if (m_writing)
        SendNext(field);
    else
        field = ReceiveNext().AsFloat(field);
}

void SerializeStream::Serialize(bool& field)
{
    if (m_writing)
        SendNext(field);
    else
        field = ReceiveNext().AsBool(field);
}

NetworkView::NetworkView()
{
    detail::PendingView* pending = detail::t_pendingView;
    // The first view built takes the pending identity; a second one in the same prefab finds it
    // claimed and stays unbound.
    if (pending && !pending->claimed)
    {
        pending->claimed = true;
        m_network = pending->network;
        m_viewId = pending->viewId;
        m_owner = pending->owner;
        m_creator = pending->creator;
        m_data = *pending->data;
        m_instantiated = true;
        // Comes last because the Network keeps its views by id, so m_viewId must already be set.
        m_network->RegisterView(*this);
    }
    // Other views stay unbound until they get a scene id: a view only ever points at
    // the Network that registered it, which clears the pointer if it goes first.
}

NetworkView::~NetworkView()
{
    if (m_network) m_network->UnregisterView(*this);
}

void NetworkView::OnDestroy()
{
    if (m_network) m_network->UnregisterView(*this);
}

bool NetworkView::IsMine() const
{
    if (!m_network) return false;
    // Control of a room view follows the master, so this answer can change when the master does.
    if (m_owner == kRoomOwner) return m_network->isMasterClient();
    return m_owner == m_network->localActorNumber();
}

void NetworkView::SetSceneViewId(int32_t viewId)
{
    // A view that is already bound stays with its own Network, even if another engine is current.
    Network* net = m_network ? m_network : Network::Current();
    if (!net)
    {
        Log::Error("[NetworkView.SetSceneViewId] no network service for view {}", viewId);
        return;
    }
    net->AttachSceneView(*this, viewId);
}

bool NetworkView::SendRpc(const std::string& name, RpcTarget target, ValueArray args)
{
    if (!m_network)
    {
        Log::Warn("[NetworkView.Rpc] '{}' refused: no network service", name);
        return false;
    }
    return m_network->Rpc(*this, name, target, std::move(args));
}

void NetworkView::LogMismatch(const std::string& name, std::vector<const char*> expected,
                              const ValueArray& args)
{
    std::string want, got;
    for (const char* e : expected)
        want += (want.empty() ? "" : ", ") + std::string(e);
    for (const Value& a : args)
        got += (got.empty() ? "" : ", ") + std::string(ValueTypeName(a.type()));
    Log::Warn("[NetworkView.Rpc] dropped '{}': arguments ({}) do not match ({})", name, got, want);
}

void NetworkView::Receive(const std::string& name, const ValueArray& args, const MessageInfo& info)
{
    auto it = m_rpcs.find(name);
    if (it == m_rpcs.end())
    {
        Log::Warn("[NetworkView.Rpc] dropped '{}': no receiver on view {}", name, m_viewId);
        return;
    }
    // A receiver may register more receivers: walk a copy.
    std::vector<Receiver> receivers = it->second;
    for (auto& r : receivers)
    {
        // Set again for each receiver, since a nested Receive on this view would have cleared it.
        // A receiver whose argument types differ drops the call for itself alone; the rest still
        // run.
        m_current = info;
        r(args);
    }
    m_current = {};
}

bool NetworkView::HasSerializers() const
{
    if (m_serializer) return true;
    for (auto& c : gameObject().components())
        if (dynamic_cast<NetworkSerializable*>(c.get()) && c->enabled() && !c->isDestroyPending())
            return true;
    return false;
}

bool NetworkView::WriteSerialization(ValueArray& out, const MessageInfo& info)
{
    SerializeStream stream(true);
    if (m_serializer) m_serializer(stream, info);
    // Values carry no names, only positions: if the serializer writes two, the first component's
    // start at index 2. ReadSerialization must therefore visit the same steps in the same order.
    for (auto* s : gameObject().GetComponents<NetworkSerializable>())
        s->OnSerializeNetworkView(stream, info);
    out = stream.values();
    return !out.empty();
}

void NetworkView::ReadSerialization(const ValueArray& values, const MessageInfo& info)
{
    SerializeStream stream(false, values);
    m_current = info;
    if (m_serializer) m_serializer(stream, info);
    for (auto* s : gameObject().GetComponents<NetworkSerializable>())
        s->OnSerializeNetworkView(stream, info);
    m_current = {};
}

} // namespace engine::net
