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

/// A room as services elsewhere see it (other relay nodes): what join-random and
/// join-by-name need to decide on it without asking its own service.
struct RoomListing
{
    std::string name;
    Lobby lobby;
    int maxPlayers = 0;
    int players = 0; ///< seats taken, inactive ones too
    bool isOpen = true;
    bool isVisible = true;
    FilterColumns columns;
    Properties lobbyValues; ///< the lobby-visible properties and their values
    uint64_t serial = 0;    ///< creation order within its service
    bool operator==(const RoomListing& o) const
    {
        return name == o.name && lobby == o.lobby && maxPlayers == o.maxPlayers && players == o.players &&
               isOpen == o.isOpen && isVisible == o.isVisible && columns.value == o.columns.value &&
               columns.present == o.columns.present && lobbyValues == o.lobbyValues && serial == o.serial;
    }
};

/// Lets rooms be found beyond one service, as when several relay nodes serve the
/// same players. The service stays the one judge of its own rooms; this is told
/// what changed and asked only where the service's own rooms have no answer.
/// Called on the service's thread from inside Handle, RemoveClient and Tick; it
/// must not call back into the service.
class RoomSharing
{
  public:
    using ClientId = uint32_t;
    virtual ~RoomSharing() = default;
    /// A room was created, or something in its listing may have changed (called
    /// freely; an unchanged listing should cost next to nothing).
    virtual void Listed(const RoomListing& room) = 0;
    /// The room closed.
    virtual void Unlisted(const std::string& name) = 0;
    /// A new room is to take this name, free here: false when a room elsewhere holds it.
    virtual bool Claim(const std::string& name) = 0;
    /// A join by name found no room here. True when the client has been sent on to
    /// where the room is; the service then answers nothing.
    virtual bool JoinElsewhere(ClientId client, const std::string& name) = 0;
    /// A join-random found no room here (`filter` parsed already, null for none).
    /// True when the client has been sent on to a room elsewhere.
    virtual bool JoinRandomElsewhere(ClientId client, const JoinRandomOptions& options,
                                     const SqlFilter* filter) = 0;
};

struct ServiceConfig
{
    /// Rooms created without a name are called this prefix and a serial number.
    std::string roomNamePrefix = "room-";
    /// Rooms shared with other services; null: this service is on its own. Not owned.
    RoomSharing* sharing = nullptr;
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
    /// True when it closed the room (`room` is gone then).
    bool CloseRoomIfEmpty(Room& room);
    void UpdateColumns(Room& room);
    void Share(const Room& room);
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
