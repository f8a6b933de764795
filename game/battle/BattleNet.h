#pragma once
// How the battlefield talks to the networking service. Every call goes through the
// Network facade when this client is in a room (online or offline mode); with no
// room at all (gallery scenes, some tests) the same calls run locally, as offline
// mode would, so the rules never depend on a room being there.
#include "engine/core/Math.h"
#include "engine/net/NetworkView.h"
#include "engine/net/Value.h"

#include <functional>
#include <string>

namespace engine
{
class GameObject;
}

namespace lexiclaw::battle
{

/// True when a Network exists and this client is in a room.
bool NetActive();
/// This client controls `view` (no room: always).
bool Owns(const engine::net::NetworkView* view);
/// Network-instantiates `prefab` (or builds it locally with no room). With no room
/// the instantiation data is handed to `initLocal` once the object is built.
engine::GameObject*
Instantiate(const std::string& prefab, engine::Vec2 position, engine::net::ValueArray data,
            const std::function<void(engine::GameObject&, const engine::net::ValueArray&)>& initLocal);
/// Removes a network object everywhere (or locally with no room).
void DestroyNetworked(engine::GameObject& object);
/// True when this client plays an online match (a room, not offline mode).
bool Online();
/// True while this device plays online and is getting its own lost connection back.
/// A word or an item the player plays then reaches the other device only once it is
/// back, seconds late, and the master may have ended the match meanwhile; so the
/// player's moves are not taken until then, and the player is told why.
bool OwnConnectionDown();
/// What the player is told when a word or an item is not taken for that.
inline constexpr const char* kConnectionDownMessage = "Connection lost.\nPlay on once you're back.";
/// Online: sends RPC `name` to all clients on `view`, this one included, so every
/// device applies it at the same point of the message order. Offline or with no
/// room: runs `local` here at once, as the only device.
void SendToAll(engine::net::NetworkView* view, const std::string& name, engine::net::ValueArray args,
               const std::function<void()>& local);
/// True on the one device that decides what troop groups do to each other, to the
/// houses and to their own health: the master in an online match, the only device
/// otherwise. Two devices that each ran their own contacts saw fights the other
/// never had, so the other device shows the outcomes the master sends it.
bool DecidesFights();
/// The RPC being handled on `view` came from the room's master client.
bool FromMaster(const engine::net::NetworkView& view);
/// Runs `local` here when this device decides fights, else sends RPC `name` to the
/// master, whose outcome comes back with the group's state.
void ToFightDecider(engine::net::NetworkView* view, const std::string& name, engine::net::ValueArray args,
                    const std::function<void()>& local);
/// Sends an RPC on `view`; with no room runs `local` here at once (targets All and
/// MasterClient) or not at all (Others).
void Send(engine::net::NetworkView* view, const std::string& name, engine::net::RpcTarget target,
          engine::net::ValueArray args, const std::function<void()>& local);

} // namespace lexiclaw::battle
