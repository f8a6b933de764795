#pragma once
// The service events a game component can listen to. Register with
// Network::AddCallbackTarget (or derive from NetworkBehaviour, which does it while
// enabled). Every callback runs on the engine's main thread in the frame's
// network-events phase, online and offline alike.
#include "engine/net/Protocol.h"

#include <string>

namespace engine::net
{

class NetworkCallbacks
{
  public:
    virtual ~NetworkCallbacks() = default;

    /// Connected and ready for lobby and room operations (offline: at once).
    virtual void OnConnectedAndReady() {}
    virtual void OnDisconnected(DisconnectCause /*cause*/) {}
    virtual void OnJoinedLobby() {}
    virtual void OnLeftLobby() {}
    /// This client created the room; OnJoinedRoom follows.
    virtual void OnCreatedRoom() {}
    virtual void OnCreateRoomFailed(ErrorCode /*code*/, const std::string& /*message*/) {}
    virtual void OnJoinRoomFailed(ErrorCode /*code*/, const std::string& /*message*/) {}
    virtual void OnJoinRandomFailed(ErrorCode /*code*/, const std::string& /*message*/) {}
    virtual void OnJoinedRoom() {}
    virtual void OnLeftRoom() {}
    virtual void OnPlayerEnteredRoom(const PlayerInfo& /*player*/) {}
    /// The player is no longer in the room's list when this runs (unless inactive).
    virtual void OnPlayerLeftRoom(const PlayerInfo& /*player*/) {}
    virtual void OnMasterClientSwitched(const PlayerInfo& /*newMaster*/) {}
    /// The player's connection dropped (`away`; its seat is kept for a while) or came back.
    virtual void OnPlayerConnectionChanged(const PlayerInfo& /*player*/, bool /*away*/) {}
    /// The keys written in one update; a null value means the key was removed.
    virtual void OnRoomPropertiesChanged(const Properties& /*changed*/) {}
    virtual void OnPlayerPropertiesChanged(const PlayerInfo& /*player*/, const Properties& /*changed*/) {}
    /// An operation the service refused that has no failure callback of its own
    /// (oversized value, writing another player's properties, ...).
    virtual void OnNetworkError(ErrorCode /*code*/, const std::string& /*message*/) {}
};

} // namespace engine::net
