/*
 * Sends battlefield actions through the network when there is a room and runs them on this device
 * when there is none. Two tests steer this: NetActive counts an offline-mode room as a room, while
 * Online does not. Ownership, creation, removal and Send follow the first; SendToAll and the
 * choice of who decides fights follow the second. A view that is null or has id 0 cannot carry a
 * message, so such calls take the local path.
 */
#include "game/battle/BattleNet.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefabs.h"
#include "engine/net/Network.h"

namespace lexiclaw::battle
{

using engine::net::Network;

bool NetActive()
{
    const Network* net = Network::Current();
    return net && net->inRoom();
}

bool OwnConnectionDown()
{
    const Network* net = Network::Current();
    return net && net->inRoom() && !net->offlineMode() && net->reconnecting();
}

bool Owns(const engine::net::NetworkView* view)
{
    if (!NetActive() || !view || view->viewId() == 0) return true;
    return view->IsMine();
}

engine::GameObject*
Instantiate(const std::string& prefab, engine::Vec2 position, engine::net::ValueArray data,
            const std::function<void(engine::GameObject&, const engine::net::ValueArray&)>& initLocal)
{
    // In a room initLocal is not called; the data travels with the network call instead.
    if (NetActive()) return Network::Current()->Instantiate(prefab, position, 0.f, std::move(data));
    engine::GameObject* go = engine::Prefabs::Current().Instantiate(prefab, position, 0.f);
    if (go && initLocal) initLocal(*go, data);
    return go;
}

void DestroyNetworked(engine::GameObject& object)
{
    auto* view = object.GetComponent<engine::net::NetworkView>();
    if (NetActive() && view && view->viewId() != 0)
    {
        // A refused removal is only logged. The object stays here too, so this device does not
        // drop something the others still have.
        if (!Network::Current()->Destroy(&object))
            engine::Log::Warn("[BattleNet.DestroyNetworked] the service refused to remove {}", object.name());
        return;
    }
    engine::Destroy(&object);
}

bool Online()
{
    const Network* net = Network::Current();
    return net && net->inRoom() && !net->offlineMode();
}

bool DecidesFights()
{
    const Network* net = Network::Current();
    // When Online() is true, net is not null, so the order of this test protects the dereference.
    return !Online() || net->isMasterClient();
}

bool FromMaster(const engine::net::NetworkView& view)
{
    const Network* net = Network::Current();
    const engine::net::PlayerInfo* master = net ? net->masterClient() : nullptr;
    // With no known master no message counts as the master's.
    return master && view.currentMessage().senderActor == master->actorNumber;
}

void ToFightDecider(engine::net::NetworkView* view, const std::string& name, engine::net::ValueArray args,
                    const std::function<void()>& local)
{
    // Without a usable view the outcome is applied here, even on a device that is not the master.
    if (DecidesFights() || !view || view->viewId() == 0)
    {
        if (local) local();
        return;
    }
    view->SendRpc(name, engine::net::RpcTarget::MasterClient, std::move(args));
}

void SendToAll(engine::net::NetworkView* view, const std::string& name, engine::net::ValueArray args,
               const std::function<void()>& local)
{
    if (Online() && view && view->viewId() != 0)
    {
        // The target All includes this client, so running local as well would apply the action
        // twice.
        view->SendRpc(name, engine::net::RpcTarget::All, std::move(args));
        return;
    }
    if (local) local();
}

void Send(engine::net::NetworkView* view, const std::string& name, engine::net::RpcTarget target,
          engine::net::ValueArray args, const std::function<void()>& local)
{
    if (NetActive() && view && view->viewId() != 0)
    {
        view->SendRpc(name, target, std::move(args));
        return;
    }
    if (target != engine::net::RpcTarget::Others && local) local();
}

} // namespace lexiclaw::battle
