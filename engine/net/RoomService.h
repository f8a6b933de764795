#pragma once
// The room service: every rule of lobbies, rooms, properties, RPC routing,
// network-instantiated objects and serialisation, written once. It is transport
// neutral - client messages in, server messages out - and holds no global state:
// one object per service, many services per process. The in-process hub, offline
// mode and the relay program all run this same code.
//
// It trusts nothing a client sends: unknown clients, calls out of order, other
// players' properties, oversized values and bad filters are refused with an error
// message to the sender and change nothing.
// Threading: one thread at a time (the owner's).
#include "engine/net/Protocol.h"
#include "engine/net/SqlFilter.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine::net
{

struct ServiceConfig
{
    /// Rooms created without a name are called this prefix and a serial number.
    std::string roomNamePrefix = "room-";
};

class RoomService
{
  public:
    using ClientId = uint32_t;
    /// Where the service's messages go: one call per recipient; broadcasts share
    /// one message.
    using Outbox = std::function<void(ClientId, const ServerMessagePtr&)>;
    /// The service's clock, seconds.
    using Clock = std::function<double()>;

    RoomService(Outbox outbox, Clock clock, ServiceConfig config = {});
    ~RoomService();
    RoomService(const RoomService&) = delete;
    RoomService& operator=(const RoomService&) = delete;

    /// A new connection; it must send Connect before anything else.
    ClientId AddClient();
    /// The connection ended: a player in a room leaves it (for good). `timedOut`
    /// marks a drop rather than a goodbye. Nothing is sent to the client itself.
    void RemoveClient(ClientId client, bool timedOut);
    void Handle(ClientId client, ClientMessage message);
    /// The client's connection dropped (`away`) or came back, while the transport
    /// keeps its seat: the others in its room hear of it (with the seconds the seat
    /// is still kept). The client stays in the room and keeps getting its messages;
    /// its transport holds them until it returns or gives the seat up.
    void SetAway(ClientId client, bool away, double secondsLeft);
    /// Expires inactive players whose time is up. Call now and then.
    void Tick();

    double now() const { return m_clock(); }
    size_t roomCount() const { return m_rooms.size(); }
    size_t clientCount() const { return m_clients.size(); }

  private:
    struct Client;
    struct Room;
    struct Player;
    struct ObjectRecord;
    struct LobbyRooms;

    template <typename M> void To(ClientId client, M message);
    void ToRoom(Room& room, const ServerMessagePtr& message, int exceptActor = -1);
    void Refuse(ClientId client, ErrorCode code, std::string message);

    void OnMessage(Client& c, msg::Connect& m);
    void OnMessage(Client& c, msg::Disconnect& m);
    void OnMessage(Client& c, msg::SetNickname& m);
    void OnMessage(Client& c, msg::JoinLobby& m);
    void OnMessage(Client& c, msg::LeaveLobby& m);
    void OnMessage(Client& c, msg::CreateRoom& m);
    void OnMessage(Client& c, msg::JoinRoom& m);
    void OnMessage(Client& c, msg::JoinRandomRoom& m);
    void OnMessage(Client& c, msg::LeaveRoom& m);
    void OnMessage(Client& c, msg::SetRoomProperties& m);
    void OnMessage(Client& c, msg::SetPlayerProperties& m);
    void OnMessage(Client& c, msg::SetRoomFlags& m);
    void OnMessage(Client& c, msg::Rpc& m);
    void OnMessage(Client& c, msg::Instantiate& m);
    void OnMessage(Client& c, msg::Destroy& m);
    void OnMessage(Client& c, msg::Serialize& m);

    bool CheckInRoom(Client& c, const char* operation);
    ErrorCode CheckSize(const Properties& props, std::string& why) const;
    void Enter(Client& c, Room& room);
    void Leave(Client& c, bool becomeInactive, bool timedOut);
    void RemovePlayer(Room& room, int actor, bool becameInactive);
    void CloseRoomIfEmpty(Room& room);
    void UpdateColumns(Room& room);
    bool Joinable(const Room& room) const;
    LobbyRooms& LobbyOf(const Lobby& lobby);
    Player* FindPlayer(Room& room, int actor);
    int ViewOwner(const Room& room, int32_t viewId, bool& known) const;

    Outbox m_outbox;
    Clock m_clock;
    ServiceConfig m_config;
    std::unordered_map<ClientId, std::unique_ptr<Client>> m_clients;
    std::unordered_map<std::string, std::unique_ptr<Room>> m_rooms;
    std::map<std::pair<std::string, LobbyType>, std::unique_ptr<LobbyRooms>> m_lobbies;
    ClientId m_nextClient = 1;
    uint64_t m_nextRoomSerial = 1;
};

} // namespace engine::net
