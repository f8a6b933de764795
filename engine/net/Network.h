#pragma once
// The networking service client: the one facade the game talks to for online and
// offline play. One Network per engine (an engine service); Network::Current() is
// the current engine's.
//
// Delivery rule, the same online and offline: every event - the service's answers,
// property changes (the writer's too), RPCs (a sender's own "all" RPC too),
// instantiations made by others - is handed to the callbacks and views in the
// network-events phase of a later frame, in the order the service produced it.
// Calls return at once. Three things take effect locally at once as well: an
// object this client instantiates exists when Instantiate returns, one it destroys
// goes at the end of this frame, and a property it writes reads back at once.
//
// Offline mode: the client counts as connected; CreateRoom (or any join) gives a
// room named "local" with this client as actor 1 and master. Everything runs
// through a private room service with no delay, so offline matches see the same
// order of events as online ones.
//
// Objects: a prefab registered with the engine's Prefabs is network-instantiated
// by name; its NetworkView (added by the prefab, or else added for it) carries the
// view id, owner and instantiation data from before the first Awake. Scene objects
// that exist on every device get a fixed id with AttachSceneView. A typical use:
//
//     auto* go = net.Instantiate("TroopMaster", lanePos, 0, {Value(owner), Value(15)});
//     view->OnRpc<float>("RPC_Hit", [this](float damage) { TakeDamage(damage); });
//     view->Rpc("RPC_Hit", RpcTarget::All, 5.f);
//
// Threading: main thread of the owning engine only.
#include "engine/net/NetworkCallbacks.h"
#include "engine/net/Protocol.h"
#include "engine/net/Transport.h"
#include "engine/net/Value.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine
{
class Engine;
class GameObject;
} // namespace engine

namespace engine::net
{

class Hub;
class NetworkView;

/// The room this client is in, as last reported by the service.
struct RoomState
{
    std::string name;
    int maxPlayers = 0;
    bool isOpen = true;
    bool isVisible = true;
    Properties properties;
    std::vector<std::string> lobbyProperties;
    std::vector<PlayerInfo> players; ///< join order; inactive players keep their place
    int masterActor = 0;
    int localActor = 0;
    /// The local player's place in join order, taken when a player enters and kept
    /// when one leaves, so a departure never renumbers the one who stayed.
    int localSeat = 0;
    /// Players whose connection dropped while the service keeps their seat: actor ->
    /// the Network::time() at which the seat is given up.
    std::map<int, double> awayUntil;
};

class Network : public std::enable_shared_from_this<Network>
{
  public:
    /// Creates the engine's Network service and its network-events hook.
    static Network& Install(Engine& engine);
    /// The current engine's Network, or nullptr.
    static Network* Current();

    explicit Network(Engine& engine);
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // ---- back end and connection ----------------------------------------------

    /// Online play goes through `hub`; `deviceName` names this client in the hub's
    /// simulated conditions (latency, drop). The hub must outlive the connection.
    void UseHub(Hub& hub, std::string deviceName);
    /// Online play goes through transports made by `connector` (one per Connect).
    void UseConnector(std::function<std::unique_ptr<Transport>()> connector);

    /// Connects to the online service (leaves offline mode first). False, logged,
    /// when no back end is set or a connection already exists.
    bool Connect();
    /// Leaves any room and ends the connection (online or offline). OnDisconnected
    /// (ByClient) follows; events still on their way are dropped.
    void Disconnect();
    /// A connection exists (online it may still be on its way to ready), so a
    /// Disconnect now has something to end.
    bool IsConnected() const { return m_transport != nullptr; }
    /// Connected and past the service's handshake: lobby and room calls may go.
    bool IsConnectedAndReady() const { return m_ready; }

    bool offlineMode() const { return m_offline; }
    /// On: ends any online connection, then reports OnConnectedAndReady. Off: leaves
    /// the local room quietly (no callbacks) and ends the offline connection.
    void SetOfflineMode(bool on);

    const std::string& nickname() const { return m_nickname; }
    /// Stored for the next connection, and sent to the room when connected.
    void SetNickname(std::string name);

    /// Messages per second the client aims at; caps the serialisation rate.
    int sendRate() const { return m_sendRate; }
    void SetSendRate(int perSecond);
    /// Periodic serialisations per second of this client's views.
    int serializationRate() const { return m_serializationRate; }
    void SetSerializationRate(int perSecond);

    /// Synchronised server time in seconds: the service's clock online, the engine's
    /// unscaled time offline (or with no connection).
    double time() const;

    // ---- lobbies ------------------------------------------------------------------

    bool JoinLobby(const Lobby& lobby = {});
    bool LeaveLobby();
    bool inLobby() const { return m_inLobby; }

    // ---- rooms --------------------------------------------------------------------

    /// Empty `name`: the service chooses one. Offline the room is always "local".
    /// False (logged) when not ready or already in a room; the service's refusal
    /// arrives as OnCreateRoomFailed.
    bool CreateRoom(const std::string& name, const RoomOptions& options = {}, const Lobby& lobby = {});
    bool JoinRoom(const std::string& name);
    bool JoinRandomRoom(const JoinRandomOptions& options);
    /// `becomeInactive`: keep this player's place for the room's player TTL.
    bool LeaveRoom(bool becomeInactive = true);
    bool inRoom() const { return m_room != nullptr; }
    /// Null outside a room.
    const RoomState* room() const { return m_room.get(); }

    /// Active players in join order (empty outside a room). The pointers stay valid
    /// until the next network-events phase.
    std::vector<const PlayerInfo*> players() const;
    int playerCount() const;
    const PlayerInfo* player(int actorNumber) const;
    const PlayerInfo* localPlayer() const;
    const PlayerInfo* masterClient() const;
    int localActorNumber() const { return m_room ? m_room->localActor : 0; }
    /// The local player's seat: its place in the room's join order, inactive
    /// players included (0 offline and outside a room). Unlike the master flag it
    /// stays with the player through the other's drop and return.
    int localSeat() const;
    /// Seconds left before the service gives up the seat of `actorNumber`, whose
    /// connection dropped; nullopt while that player is connected.
    std::optional<double> awaySecondsLeft(int actorNumber) const;
    /// This device lost its connection and is getting it back by itself; sends are
    /// held meanwhile and the room carries on.
    bool reconnecting() const;
    /// True offline too.
    bool isMasterClient() const;

    /// Closes or opens the room to new players / hides or shows it in its lobby.
    bool SetRoomOpen(bool open);
    bool SetRoomVisible(bool visible);

    /// Writes the keys as one update (null removes a key). False, and nothing sent,
    /// outside a room or when a value encodes to over 32 KB.
    bool SetRoomProperties(const Properties& update);
    /// The room property, or null (no room or no key).
    Value GetRoomProperty(std::string_view key) const;
    /// Writes the local player's properties.
    bool SetPlayerProperties(const Properties& update);
    /// Only the local player's actor number is accepted; another is refused.
    bool SetPlayerProperties(int actorNumber, const Properties& update);
    Value GetPlayerProperty(int actorNumber, std::string_view key) const;

    // ---- objects, RPCs --------------------------------------------------------------

    /// Builds the prefab `prefab` here at once and on every other client of the room,
    /// owned by the local player. Its NetworkView carries `data`. Null outside a room
    /// or for an unknown prefab.
    GameObject* Instantiate(const std::string& prefab, Vec2 position, float rotation, ValueArray data = {});
    /// The same, owned by the room (master client only).
    GameObject* InstantiateRoomObject(const std::string& prefab, Vec2 position, float rotation,
                                      ValueArray data = {});
    /// Removes a network-instantiated object everywhere. Its owner (or, for
    /// room-owned objects and any object, the master) may do it.
    bool Destroy(GameObject* object);
    bool Destroy(NetworkView& view);

    /// Sends RPC `name` on `view`. False (logged) outside a room, for an
    /// unregistered view or for arguments over 64 KB.
    bool Rpc(NetworkView& view, const std::string& name, RpcTarget target, ValueArray args = {});
    /// Told of every RPC this device sends (the match's developer console lists them).
    std::function<void(const std::string& name, RpcTarget target)> rpcSent;

    /// Gives a view built into a scene (on every device alike) its room-wide id,
    /// 1 ... kViewIdsPerActor - 1. Such views are room-owned.
    void AttachSceneView(NetworkView& view, int32_t viewId);
    NetworkView* FindView(int32_t viewId) const;

    // ---- callbacks ------------------------------------------------------------------

    void AddCallbackTarget(NetworkCallbacks* target);
    void RemoveCallbackTarget(NetworkCallbacks* target);

    /// Runs one network-events phase (the engine hook calls this each frame).
    void Update(float dt);
    /// Sends what this frame gathered (the engine calls it at the end of each frame).
    void Flush();

  private:
    friend class NetworkView;
    bool Ready(const char* operation) const;
    bool InRoom(const char* operation) const;
    void Send(ClientMessage message);
    void CloseTransport();
    void Dispatch(const ServerMessage& message);
    void Emit(const std::function<void(NetworkCallbacks&)>& call);
    void ApplyProperties(Properties& target, const Properties& update);
    void SerializeViews();
    GameObject* InstantiateAs(int owner, const std::string& prefab, Vec2 position, float rotation,
                              ValueArray data);
    GameObject* Build(int32_t viewId, int owner, int creator, const std::string& prefab, Vec2 position,
                      float rotation, ValueArray data);
    void RegisterView(NetworkView& view);
    void UnregisterView(NetworkView& view);
    void ClearRoom();
    PlayerInfo* MutablePlayer(int actor);

    Engine& m_engine;
    std::function<std::unique_ptr<Transport>()> m_connector;
    std::unique_ptr<Transport> m_transport;
    std::vector<ServerMessagePtr> m_inbox;
    std::vector<ServerMessagePtr> m_localEvents; // made by the client itself
    std::unique_ptr<RoomState> m_room;
    std::unordered_map<int32_t, NetworkView*> m_views;
    std::vector<NetworkCallbacks*> m_callbacks;
    int m_callbackDepth = 0;
    std::string m_nickname;
    bool m_ready = false;
    bool m_offline = false;
    bool m_flushAtFrameEnd = false; // the engine's last frame phase flushes the transport
    bool m_inLobby = false;
    int m_sendRate = 30;
    int m_serializationRate = 10;
    double m_serializeAccumulator = 0;
    int32_t m_nextViewNumber = 1;
    uint32_t m_generation = 0; // bumped per connection, so stale events are dropped
};

} // namespace engine::net
