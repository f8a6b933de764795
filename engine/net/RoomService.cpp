/*
 * Keeps the clients, rooms, players and objects of the service, and answers client messages by
 * changing that state and sending events through the outbox. Handle finds the sender and picks the
 * OnMessage overload; creating and joining meet in Enter, while departures go through Leave or
 * Tick to RemovePlayer. m_rooms owns the rooms, and clients and lobbies hold plain pointers to
 * them, so those pointers must be gone before CloseRoomIfEmpty frees a room. Share passes a room's
 * new state to the sharing service, if there is one.
 */
#include "engine/net/RoomService.h"

#include <algorithm>
#include <unordered_map>

namespace engine::net
{

// A seat in a room, known by its actor number. It can outlast the client that took it: an inactive
// player keeps its number, nickname and properties but receives nothing.
struct RoomService::Player
{
    int actor = 0;
    ClientId client = 0; // 0 while inactive
    std::string nickname;
    Properties properties;
    bool inactive = false;
    // A time on m_clock's scale, read only while `inactive` is set.
    double inactiveUntil = 0;
};

// `room` and `actor` change together: Enter sets both, and Leave puts them back to null and 0.
struct RoomService::Client
{
    ClientId id = 0;
    bool connected = false;
    std::string nickname;
    // Empty while in a room: Enter clears it, and JoinLobby is refused there.
    std::optional<Lobby> lobby;
    Room* room = nullptr;
    int actor = 0;
};

struct RoomService::ObjectRecord
{
    int owner = 0;
    // Creation order within the room, which the unordered map of objects does not keep.
    uint64_t order = 0;
    ServerMessagePtr instantiated; // replayed to players who join later
};

struct RoomService::Room
{
    std::string name;
    Lobby lobby;
    RoomOptions options; // customProperties unused after creation: see properties
    // Holds no nulls: CreateRoom skips them and Apply treats them as erasures.
    Properties properties;
    std::vector<Player> players; // join order
    // The actor number of the master; 0 means there is none, and the next player to enter takes
    // the role.
    int master = 0;
    // Only counts up, so a number is not given to a second player, even after the first has left.
    int nextActor = 1;
    std::unordered_map<int32_t, ObjectRecord> objects;
    uint64_t nextObjectOrder = 1;
    // Worked out from `properties` by UpdateColumns, which must run again whenever those change.
    FilterColumns columns;
    uint64_t serial = 0;

    int activeCount() const
    {
        int n = 0;
        for (auto& p : players)
            n += !p.inactive;
        return n;
    }
};

struct RoomService::LobbyRooms
{
    // These pointers own nothing. CloseRoomIfEmpty takes a room out of here before freeing it.
    std::vector<Room*> rooms; // creation order, so fill mode takes the oldest first
};

namespace
{
// The message is shared and const, so one copy can go to every recipient and be kept for replay.
template <typename M> ServerMessagePtr Make(M m)
{
    return std::make_shared<const ServerMessage>(std::move(m));
}
} // namespace

RoomService::RoomService(Outbox outbox, Clock clock, ServiceConfig config)
    : m_outbox(std::move(outbox)), m_clock(std::move(clock)), m_config(std::move(config))
{
}

RoomService::~RoomService() = default;

template <typename M> void RoomService::To(ClientId client, M message)
{
    m_outbox(client, Make(std::move(message)));
}

void RoomService::ToRoom(Room& room, const ServerMessagePtr& message, int exceptActor)
{
    // Copy the recipients first: an outbox may not call back, but stay safe if it does.
    ClientId recipients[16];
    // Takes the recipients past the sixteenth, so a smaller room needs no heap allocation for this
    // list.
    std::vector<ClientId> many;
    size_t n = 0;
    for (auto& p : room.players)
    {
        if (p.inactive || p.actor == exceptActor) continue;
        if (n < std::size(recipients))
            recipients[n++] = p.client;
        else
            many.push_back(p.client);
    }
    for (size_t i = 0; i < n; ++i)
        m_outbox(recipients[i], message);
    for (ClientId c : many)
        m_outbox(c, message);
}

// For requests without a failure event of their own; creating and joining rooms answer with their
// own Failed events.
void RoomService::Refuse(ClientId client, ErrorCode code, std::string message)
{
    To(client, ev::Error{code, std::move(message)});
}

// The new client starts unconnected, so Handle refuses everything from it except a Connect.
RoomService::ClientId RoomService::AddClient()
{
    ClientId id = m_nextClient++;
    auto c = std::make_unique<Client>();
    c->id = id;
    m_clients.emplace(id, std::move(c));
    return id;
}

// The seat is given up at once, whatever the room's playerTtl, and the client itself is sent
// nothing. Leave must run before the erase, as it works on the Client record.
void RoomService::RemoveClient(ClientId client, bool timedOut)
{
    auto it = m_clients.find(client);
    if (it == m_clients.end()) return;
    if (it->second->room) Leave(*it->second, false, timedOut);
    m_clients.erase(it);
}

void RoomService::Handle(ClientId client, ClientMessage message)
{
    auto it = m_clients.find(client);
    if (it == m_clients.end()) return; // a connection we no longer know: nobody to answer
    Client& c = *it->second;
    if (!c.connected && !std::holds_alternative<msg::Connect>(message))
    {
        Refuse(client, ErrorCode::NotConnected, "connect first");
        return;
    }
    // The message is passed as a mutable reference, so handlers can move its strings and
    // properties out.
    std::visit([&](auto& m) { OnMessage(c, m); }, message);
}

// Only tells the other players. The seat, the objects and the master role stay as they are.
void RoomService::SetAway(ClientId client, bool away, double secondsLeft)
{
    auto it = m_clients.find(client);
    if (it == m_clients.end() || !it->second->room) return;
    Client& c = *it->second;
    ToRoom(*c.room, Make(ev::PlayerConnection{c.actor, away, away ? secondsLeft : 0.0}), c.actor);
}

void RoomService::Tick()
{
    const double now = m_clock();
    // Collected first, because RemovePlayer erases from the player list these loops walk.
    std::vector<std::pair<Room*, int>> expired;
    // A player who left at 100 with a playerTtl of 60 is removed by the first Tick at 160 or
    // later.
    for (auto& [name, room] : m_rooms)
        for (auto& p : room->players)
            if (p.inactive && p.inactiveUntil <= now) expired.emplace_back(room.get(), p.actor);
    // Those removed here are inactive, so the active count does not change and no room is freed
    // while a later entry still points to it.
    for (auto [room, actor] : expired)
    {
        RemovePlayer(*room, actor, false);
        if (!CloseRoomIfEmpty(*room)) Share(*room);
    }
}

// ---- connection and lobby -------------------------------------------------------

void RoomService::OnMessage(Client& c, msg::Connect& m)
{
    if (c.connected)
    {
        Refuse(c.id, ErrorCode::InvalidOperation, "already connected");
        return;
    }
    c.connected = true;
    c.nickname = std::move(m.nickname);
    To(c.id, ev::Connected{});
}

void RoomService::OnMessage(Client& c, msg::Disconnect&)
{
    // Leave comes first, while c.room is still set. The Client record stays, so the same client
    // may connect again.
    if (c.room) Leave(c, false, false);
    c.connected = false;
    c.lobby.reset();
    To(c.id, ev::Disconnected{DisconnectCause::ByClient});
}

void RoomService::OnMessage(Client& c, msg::SetNickname& m)
{
    c.nickname = std::move(m.nickname);
    if (!c.room) return;
    // The room's player holds its own copy of the nickname, so both must change.
    if (Player* p = FindPlayer(*c.room, c.actor)) p->nickname = c.nickname;
    ToRoom(*c.room, Make(ev::PlayerNicknameChanged{c.actor, c.nickname}));
}

void RoomService::OnMessage(Client& c, msg::JoinLobby& m)
{
    if (c.room)
    {
        Refuse(c.id, ErrorCode::InvalidOperation, "cannot join a lobby while in a room");
        return;
    }
    c.lobby = m.lobby;
    To(c.id, ev::LobbyJoined{m.lobby});
}

void RoomService::OnMessage(Client& c, msg::LeaveLobby&)
{
    // Leaving without being in a lobby is ignored and gets no answer.
    if (!c.lobby) return;
    c.lobby.reset();
    To(c.id, ev::LobbyLeft{});
}

// ---- rooms --------------------------------------------------------------------------

RoomService::LobbyRooms& RoomService::LobbyOf(const Lobby& lobby)
{
    // The first use of a name and type makes the slot. The rooms list sits behind a pointer, so
    // references to it hold when the map grows.
    auto& slot = m_lobbies[{lobby.name, lobby.type}];
    if (!slot) slot = std::make_unique<LobbyRooms>();
    return *slot;
}

// The pointer goes into the players vector, so it holds only until someone joins or is removed.
RoomService::Player* RoomService::FindPlayer(Room& room, int actor)
{
    for (auto& p : room.players)
        if (p.actor == actor) return &p;
    return nullptr;
}

// Each property is measured alone, key plus encoded value, with no limit on the sum. Stops at the
// first one over the limit and only then fills `why`.
ErrorCode RoomService::CheckSize(const Properties& props, std::string& why) const
{
    for (auto& [key, value] : props)
    {
        size_t bytes = key.size() + EncodedSize(value);
        if (bytes > kMaxPropertyBytes)
        {
            why = "property '" + key + "' is " + std::to_string(bytes) + " bytes, over the limit of " +
                  std::to_string(kMaxPropertyBytes);
            return ErrorCode::ValueTooLarge;
        }
    }
    return ErrorCode::Ok;
}

void RoomService::UpdateColumns(Room& room)
{
    // Starts from nothing, so a property that was erased or changed type leaves no old column
    // behind.
    room.columns = {};
    for (const std::string& key : room.options.lobbyProperties)
    {
        // Only C0 to C9 are columns: "C3" sets column 3, "C10" is skipped for its length.
        if (key.size() != 2 || key[0] != 'C' || key[1] < '0' || key[1] > '9') continue;
        auto it = room.properties.find(key);
        if (it == room.properties.end()) continue;
        if (auto* v = it->second.get<int32_t>()) room.columns.Set(key[1] - '0', *v);
    }
}

void RoomService::Share(const Room& room)
{
    if (!m_config.sharing) return;
    RoomListing l;
    l.name = room.name;
    l.lobby = room.lobby;
    l.maxPlayers = room.options.maxPlayers;
    // Counts inactive seats too, as Joinable does.
    l.players = int(room.players.size());
    l.isOpen = room.options.isOpen;
    l.isVisible = room.options.isVisible;
    l.columns = room.columns;
    // Only properties named in lobbyProperties go into the listing, and those without a value are
    // left out.
    for (const std::string& key : room.options.lobbyProperties)
        if (auto it = room.properties.find(key); it != room.properties.end())
            l.lobbyValues.emplace(key, it->second);
    l.serial = room.serial;
    m_config.sharing->Listed(l);
}

// A limit of 0 or less means no limit. Inactive seats count: with a limit of 4, three active
// players and one inactive fill the room.
bool RoomService::Joinable(const Room& room) const
{
    if (!room.options.isOpen) return false;
    int max = room.options.maxPlayers;
    return max <= 0 || int(room.players.size()) < max;
}

void RoomService::OnMessage(Client& c, msg::CreateRoom& m)
{
    if (c.room)
    {
        To(c.id, ev::CreateRoomFailed{ErrorCode::InvalidOperation, "already in a room"});
        return;
    }
    if (m.options.maxPlayers < 0 || m.options.maxPlayers > 255)
    {
        To(c.id, ev::CreateRoomFailed{ErrorCode::InvalidArgument, "max players must be 0 to 255"});
        return;
    }
    // An empty name is replaced by the prefix and a serial, counting on past names this service
    // already uses. The checks below then apply to it like any other.
    std::string name = m.name;
    if (name.empty()) do
            name = m_config.roomNamePrefix + std::to_string(m_nextRoomSerial++);
        while (m_rooms.count(name));
    if (name.size() > 128)
    {
        To(c.id, ev::CreateRoomFailed{ErrorCode::InvalidArgument, "room name longer than 128 characters"});
        return;
    }
    if (m_rooms.count(name))
    {
        To(c.id,
           ev::CreateRoomFailed{ErrorCode::RoomNameTaken, "a room named '" + name + "' already exists"});
        return;
    }
    // Names are one namespace across every service sharing rooms: a join by name
    // must find exactly one room.
    if (m_config.sharing && !m_config.sharing->Claim(name))
    {
        To(c.id,
           ev::CreateRoomFailed{ErrorCode::RoomNameTaken, "a room named '" + name + "' already exists"});
        return;
    }
    std::string why;
    if (ErrorCode e = CheckSize(m.options.customProperties, why); e != ErrorCode::Ok)
    {
        To(c.id, ev::CreateRoomFailed{e, why});
        return;
    }
    auto room = std::make_unique<Room>();
    room->name = name;
    room->lobby = m.lobby;
    // Shares its counter with the generated names: if the name took 7, the serial is 8.
    room->serial = m_nextRoomSerial++;
    room->options = std::move(m.options);
    for (auto& [k, v] : room->options.customProperties)
        if (!v.isNull()) room->properties.emplace(k, std::move(v));
    room->options.customProperties.clear();
    // Reads both the options and the properties, so it must come after they are filled.
    UpdateColumns(*room);
    // The Room stays at the same address when its unique_ptr moves into the map, so this reference
    // remains good.
    Room& r = *room;
    m_rooms.emplace(name, std::move(room));
    LobbyOf(r.lobby).rooms.push_back(&r);
    // Sent before Enter, so the creator hears RoomCreated ahead of JoinedRoom.
    To(c.id, ev::RoomCreated{});
    Enter(c, r);
}

// Checks nothing itself: callers make sure that the client is in no room and that the room is new
// or Joinable.
void RoomService::Enter(Client& c, Room& room)
{
    c.lobby.reset();
    c.room = &room;
    c.actor = room.nextActor++;
    Player p;
    p.actor = c.actor;
    p.client = c.id;
    p.nickname = c.nickname;
    room.players.push_back(p);
    if (room.master == 0) room.master = c.actor;

    // Built after the newcomer was added and the master chosen, so the snapshot includes the
    // newcomer.
    ev::JoinedRoom joined;
    joined.name = room.name;
    joined.localActor = c.actor;
    joined.masterActor = room.master;
    joined.maxPlayers = room.options.maxPlayers;
    joined.isOpen = room.options.isOpen;
    joined.isVisible = room.options.isVisible;
    joined.properties = room.properties;
    joined.lobbyProperties = room.options.lobbyProperties;
    for (auto& q : room.players)
        joined.players.push_back(PlayerInfo{q.actor, q.nickname, q.properties, q.inactive});
    To(c.id, std::move(joined));

    std::vector<const ObjectRecord*> objects;
    for (auto& [id, rec] : room.objects)
        objects.push_back(&rec);
    // The replay follows creation order, and it goes out after JoinedRoom, so the client has the
    // room before its objects.
    std::sort(objects.begin(), objects.end(), [](auto* a, auto* b) { return a->order < b->order; });
    for (auto* rec : objects)
        m_outbox(c.id, rec->instantiated);

    // The newcomer is left out, having had the full snapshot. The properties are empty because a
    // new seat has none yet.
    ToRoom(room, Make(ev::PlayerEntered{PlayerInfo{p.actor, p.nickname, {}, false}}), c.actor);
    Share(room);
}

void RoomService::OnMessage(Client& c, msg::JoinRoom& m)
{
    if (c.room)
    {
        To(c.id, ev::JoinRoomFailed{ErrorCode::InvalidOperation, "already in a room"});
        return;
    }
    auto it = m_rooms.find(m.name);
    if (it == m_rooms.end())
    {
        // On true nothing is answered here; the reply is left to the sharing service.
        if (m_config.sharing && m_config.sharing->JoinElsewhere(c.id, m.name)) return;
        To(c.id, ev::JoinRoomFailed{ErrorCode::RoomNotFound, "no room named '" + m.name + "'"});
        return;
    }
    Room& room = *it->second;
    // Tested apart from Joinable so that a closed room and a full one get different errors; past
    // this point, not joinable can only mean full.
    if (!room.options.isOpen)
    {
        To(c.id, ev::JoinRoomFailed{ErrorCode::RoomClosed, "room '" + m.name + "' is closed"});
        return;
    }
    if (!Joinable(room))
    {
        To(c.id, ev::JoinRoomFailed{ErrorCode::RoomFull, "room '" + m.name + "' is full"});
        return;
    }
    Enter(c, room);
}

void RoomService::OnMessage(Client& c, msg::JoinRandomRoom& m)
{
    if (c.room)
    {
        To(c.id, ev::JoinRandomFailed{ErrorCode::InvalidOperation, "already in a room"});
        return;
    }
    const JoinRandomOptions& o = m.options;
    std::optional<SqlFilter> filter;
    if (!o.sqlFilter.empty())
    {
        // A bad filter is answered before the search, even when the lobby has no rooms.
        if (o.lobby.type != LobbyType::SqlFiltered)
        {
            To(c.id, ev::JoinRandomFailed{ErrorCode::InvalidFilter,
                                          "a filter needs a lobby of the SQL-filtered type"});
            return;
        }
        std::string error;
        filter = SqlFilter::Parse(o.sqlFilter, error);
        if (!filter)
        {
            To(c.id, ev::JoinRandomFailed{ErrorCode::InvalidFilter, "invalid filter: " + error});
            return;
        }
    }
    // Uses find rather than LobbyOf, so that a search does not create a lobby.
    auto lobbyIt = m_lobbies.find({o.lobby.name, o.lobby.type});
    if (lobbyIt != m_lobbies.end())
        for (Room* room : lobbyIt->second->rooms)
        {
            if (!room->options.isVisible || !Joinable(*room)) continue;
            // The limit must be exactly the one asked for; 0 or less accepts any.
            if (o.expectedMaxPlayers > 0 && room->options.maxPlayers != o.expectedMaxPlayers) continue;
            if (filter && !filter->Matches(room->columns)) continue;
            bool ok = true;
            for (auto& [k, v] : o.expectedProperties)
            {
                // A property counts only if the room lists it for the lobby. One that has the
                // right value but is not listed does not match.
                auto& keys = room->options.lobbyProperties;
                auto it = room->properties.find(k);
                if (std::find(keys.begin(), keys.end(), k) == keys.end() || it == room->properties.end() ||
                    it->second != v)
                {
                    ok = false;
                    break;
                }
            }
            if (!ok) continue;
            Enter(c, *room);
            return;
        }
    // The filter pointer is null when there is no filter, and otherwise points to a local, so it
    // is good only during this call.
    if (m_config.sharing && m_config.sharing->JoinRandomElsewhere(c.id, o, filter ? &*filter : nullptr))
        return;
    To(c.id, ev::JoinRandomFailed{ErrorCode::NoMatchFound, "no open room matches"});
}

void RoomService::OnMessage(Client& c, msg::LeaveRoom& m)
{
    if (!CheckInRoom(c, "leave the room")) return;
    Leave(c, m.becomeInactive, false);
    To(c.id, ev::LeftRoom{});
}

// Detaches the client, then settles its seat. The seat is kept only if that was asked for and the
// room has a playerTtl above 0.
void RoomService::Leave(Client& c, bool becomeInactive, bool /*timedOut*/)
{
    Room& room = *c.room;
    int actor = c.actor;
    c.room = nullptr;
    c.actor = 0;
    bool inactive = becomeInactive && room.options.playerTtl > 0;
    if (inactive)
    {
        // A client with a room set has a seat there, so this lookup finds it.
        Player* p = FindPlayer(room, actor);
        p->inactive = true;
        p->client = 0;
        p->inactiveUntil = m_clock() + room.options.playerTtl;
    }
    RemovePlayer(room, actor, inactive);
    // When this returns true, `room` has been freed and must not be touched again.
    if (!CloseRoomIfEmpty(room)) Share(room);
}

void RoomService::RemovePlayer(Room& room, int actor, bool becameInactive)
{
    // Comes before the broadcast, so the leaver does not get its own PlayerLeft: it is either
    // erased here or already marked inactive by Leave.
    if (!becameInactive) std::erase_if(room.players, [actor](const Player& p) { return p.actor == actor; });
    ToRoom(room, Make(ev::PlayerLeft{actor, becameInactive}));
    if (room.master == actor)
    {
        // The longest-seated active player takes over: if 1 leaves while 2 is inactive, 3 becomes
        // master. With nobody active it stays 0, and the caller then closes the room.
        room.master = 0;
        for (auto& p : room.players)
            if (!p.inactive)
            {
                room.master = p.actor;
                break;
            }
        if (room.master != 0) ToRoom(room, Make(ev::MasterSwitched{room.master}));
    }
    // An inactive player's objects stay until Tick removes the seat for good. Objects owned by the
    // room are not touched.
    if (!becameInactive && room.options.cleanupOnLeave)
    {
        // Collected first, since erasing inside the loop would break it, and sorted so the
        // Destroyed events follow creation order.
        std::vector<std::pair<uint64_t, int32_t>> gone;
        for (auto& [id, rec] : room.objects)
            if (rec.owner == actor) gone.emplace_back(rec.order, id);
        std::sort(gone.begin(), gone.end());
        for (auto [order, id] : gone)
        {
            room.objects.erase(id);
            ToRoom(room, Make(ev::Destroyed{id}));
        }
    }
}

bool RoomService::CloseRoomIfEmpty(Room& room)
{
    if (room.activeCount() > 0) return false;
    // The last one out closes the room; inactive places go with it.
    auto& list = LobbyOf(room.lobby).rooms;
    // Must come before the erase from m_rooms, or the lobby would hold a pointer to a freed room.
    std::erase(list, &room);
    // A copy, because the erase destroys the room's own name and Unlisted still needs it.
    const std::string name = room.name;
    m_rooms.erase(name);
    if (m_config.sharing) m_config.sharing->Unlisted(name);
    return true;
}

// `operation` completes the error text, as in "cannot destroy outside a room".
bool RoomService::CheckInRoom(Client& c, const char* operation)
{
    if (c.room) return true;
    Refuse(c.id, ErrorCode::InvalidOperation, std::string("cannot ") + operation + " outside a room");
    return false;
}

// ---- properties ---------------------------------------------------------------------

namespace
{
// A null erases its key: {a: 1, b: 2} updated with {a: null, c: 3} becomes {b: 2, c: 3}.
void Apply(Properties& target, const Properties& update)
{
    for (auto& [k, v] : update)
    {
        if (v.isNull())
            target.erase(k);
        else
            target.insert_or_assign(k, v);
    }
}
} // namespace

void RoomService::OnMessage(Client& c, msg::SetRoomProperties& m)
{
    if (!CheckInRoom(c, "set room properties")) return;
    std::string why;
    if (ErrorCode e = CheckSize(m.properties, why); e != ErrorCode::Ok)
    {
        Refuse(c.id, e, "room properties refused: " + why);
        return;
    }
    Room& room = *c.room;
    Apply(room.properties, m.properties);
    // Must run between Apply and Share, as the listing carries the columns.
    UpdateColumns(room);
    Share(room);
    // Everyone gets the update, the sender included, with its nulls, so that erasures reach them
    // too. It moves the properties away and so must be their last use.
    ToRoom(room, Make(ev::RoomPropertiesChanged{std::move(m.properties)}));
}

void RoomService::OnMessage(Client& c, msg::SetPlayerProperties& m)
{
    if (!CheckInRoom(c, "set player properties")) return;
    // Only the player itself may do this; being master gives no right to it.
    if (m.actorNumber != c.actor)
    {
        Refuse(c.id, ErrorCode::NotAllowed,
               "player " + std::to_string(c.actor) + " may not write the properties of player " +
                   std::to_string(m.actorNumber));
        return;
    }
    std::string why;
    if (ErrorCode e = CheckSize(m.properties, why); e != ErrorCode::Ok)
    {
        Refuse(c.id, e, "player properties refused: " + why);
        return;
    }
    Apply(FindPlayer(*c.room, c.actor)->properties, m.properties);
    ToRoom(*c.room, Make(ev::PlayerPropertiesChanged{c.actor, std::move(m.properties)}));
}

void RoomService::OnMessage(Client& c, msg::SetRoomFlags& m)
{
    if (!CheckInRoom(c, "change the room")) return;
    Room& room = *c.room;
    // A flag that is not set in the message keeps its value, yet the event carries both.
    if (m.isOpen) room.options.isOpen = *m.isOpen;
    if (m.isVisible) room.options.isVisible = *m.isVisible;
    Share(room);
    ToRoom(room, Make(ev::RoomFlagsChanged{room.options.isOpen, room.options.isVisible}));
}

// ---- RPCs, objects, serialisation ------------------------------------------------------

int RoomService::ViewOwner(const Room& room, int32_t viewId, bool& known) const
{
    // Recorded objects are looked up first.
    auto it = room.objects.find(viewId);
    if (it != room.objects.end())
    {
        known = true;
        return it->second.owner;
    }
    // Ids from 1 to kViewIdsPerActor - 1 are known without a record. Any other id also returns
    // kRoomOwner, so callers must test `known` before they trust the owner.
    known = viewId > 0 && viewId < kViewIdsPerActor; // scene views belong to the room
    return kRoomOwner;
}

void RoomService::OnMessage(Client& c, msg::Rpc& m)
{
    if (!CheckInRoom(c, "send an RPC")) return;
    size_t bytes = m.name.size() + EncodedSize(m.args);
    if (bytes > kMaxRpcBytes)
    {
        Refuse(c.id, ErrorCode::ValueTooLarge,
               "RPC '" + m.name + "' is " + std::to_string(bytes) + " bytes, over the limit of " +
                   std::to_string(kMaxRpcBytes));
        return;
    }
    Room& room = *c.room;
    bool known = false;
    // Only `known` matters here: any player in the room may send an RPC to any known view, whoever
    // owns it.
    ViewOwner(room, m.viewId, known);
    if (!known) return; // the object is gone already; the receivers would drop it too
    // Keeps the sender's time between 0 and now: at clock 50, a sent time of 60 becomes 50.
    double sent = std::clamp(m.sentTime, 0.0, m_clock());
    auto out = Make(ev::Rpc{c.actor, m.viewId, std::move(m.name), std::move(m.args), sent});
    switch (m.target)
    {
    case RpcTarget::All:
        ToRoom(room, out);
        break;
    case RpcTarget::Others:
        ToRoom(room, out, c.actor);
        break;
    case RpcTarget::MasterClient:
        // The master gets the message even when it is the sender itself.
        if (Player* p = FindPlayer(room, room.master); p && !p->inactive) m_outbox(p->client, out);
        break;
    }
}

void RoomService::OnMessage(Client& c, msg::Instantiate& m)
{
    if (!CheckInRoom(c, "instantiate")) return;
    Room& room = *c.room;
    // Each actor has its own block of ids, so clients can pick ids without asking and not collide.
    // With a block of 1000, say, actor 2 may use 2001 to 2999.
    if (m.viewId / kViewIdsPerActor != c.actor || m.viewId % kViewIdsPerActor == 0 ||
        room.objects.count(m.viewId))
    {
        Refuse(c.id, ErrorCode::InvalidArgument,
               "view id " + std::to_string(m.viewId) + " is not free for player " + std::to_string(c.actor));
        return;
    }
    if (m.roomOwned && c.actor != room.master)
    {
        Refuse(c.id, ErrorCode::NotAllowed, "only the master client creates room objects");
        return;
    }
    size_t bytes = m.prefab.size() + EncodedSize(m.data);
    if (m.prefab.empty() || bytes > kMaxRpcBytes)
    {
        Refuse(c.id, m.prefab.empty() ? ErrorCode::InvalidArgument : ErrorCode::ValueTooLarge,
               "instantiation of '" + m.prefab + "' refused (" + std::to_string(bytes) + " bytes)");
        return;
    }
    // An object owned by the room survives its creator's leaving, though its id comes from the
    // creator's block.
    int owner = m.roomOwned ? kRoomOwner : c.actor;
    ev::Instantiated e{owner,      c.actor,    m.viewId,          std::move(m.prefab),
                       m.position, m.rotation, std::move(m.data), std::clamp(m.sentTime, 0.0, m_clock())};
    // Keeps the very message sent now, so those who join later get the same one, with the original
    // sent time.
    ObjectRecord rec{owner, room.nextObjectOrder++, Make(std::move(e))};
    ToRoom(room, rec.instantiated, c.actor);
    // Comes last because it moves `rec`, whose message the line above still uses.
    room.objects.emplace(m.viewId, std::move(rec));
}

void RoomService::OnMessage(Client& c, msg::Destroy& m)
{
    if (!CheckInRoom(c, "destroy")) return;
    Room& room = *c.room;
    auto it = room.objects.find(m.viewId);
    if (it == room.objects.end()) return; // destroyed twice (both sides at once): nothing left to do
    // The owner or the master may destroy an object; one owned by the room is left to the master.
    if (it->second.owner != c.actor && c.actor != room.master)
    {
        Refuse(c.id, ErrorCode::NotAllowed,
               "player " + std::to_string(c.actor) + " may not destroy view " + std::to_string(m.viewId));
        return;
    }
    // Without its record the object is no longer replayed to newcomers, and its view id can be
    // used again.
    room.objects.erase(it);
    ToRoom(room, Make(ev::Destroyed{m.viewId}), c.actor);
}

void RoomService::OnMessage(Client& c, msg::Serialize& m)
{
    if (!CheckInRoom(c, "serialise")) return;
    Room& room = *c.room;
    bool known = false;
    int owner = ViewOwner(room, m.viewId, known);
    if (!known) return;
    // Stricter than for Destroy: the master may serialise what the room owns, but not another
    // player's view.
    if (!(owner == c.actor || (owner == kRoomOwner && c.actor == room.master)))
    {
        Refuse(c.id, ErrorCode::NotAllowed,
               "player " + std::to_string(c.actor) + " does not control view " + std::to_string(m.viewId));
        return;
    }
    if (EncodedSize(m.values) > kMaxRpcBytes)
    {
        Refuse(c.id, ErrorCode::ValueTooLarge,
               "serialisation of view " + std::to_string(m.viewId) + " too large");
        return;
    }
    // Nothing is stored, so a player who joins later sees these values only with the next update.
    ToRoom(
        room,
        Make(ev::Serialized{c.actor, m.viewId, std::move(m.values), std::clamp(m.sentTime, 0.0, m_clock())}),
        c.actor);
}

} // namespace engine::net
