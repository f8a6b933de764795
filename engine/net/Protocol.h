#pragma once
// The messages between a client and the room service. The service is transport
// neutral: it takes client messages in and hands server messages out, so the
// in-process hub, the offline loopback and the relay program all run the same
// room logic (RoomService) and differ only in how messages travel.
#include "engine/core/Math.h"
#include "engine/net/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace engine::net
{

/// Failure codes reported by the service (and by the client for refused calls).
enum class ErrorCode : int32_t
{
    Ok = 0,
    NotConnected = 1,
    InvalidOperation = 2, ///< e.g. creating a room while already in one
    RoomNameTaken = 3,
    RoomNotFound = 4,
    RoomFull = 5,
    RoomClosed = 6,
    NoMatchFound = 7,   ///< join random found no open room that matches
    InvalidFilter = 8,  ///< the lobby filter text is outside its grammar
    NotAllowed = 9,     ///< e.g. writing another player's properties
    ValueTooLarge = 10, ///< a property over 32 KB or an RPC over 64 KB
    InvalidArgument = 11,
    VersionMismatch = 12, ///< the game and the relay speak different protocol versions
    TooManyTries = 13,    ///< too many failed joins by code in a short time: wait
    RateLimited = 14,     ///< too many messages: some were dropped
    SeatLost = 15,        ///< a rejoin came after the seat was given up, or with a token nobody holds
};
const char* ErrorCodeName(ErrorCode code);

enum class DisconnectCause : int32_t
{
    None = 0,
    ByClient = 1, ///< the local client asked for it
    Timeout = 2,  ///< the connection went quiet (a dropped device)
    ByServer = 3,
};
const char* DisconnectCauseName(DisconnectCause cause);

enum class LobbyType : uint8_t
{
    Default,     ///< join random matches lobby-visible properties by equality
    SqlFiltered, ///< join random takes a filter over the columns C0 ... C9
};

struct Lobby
{
    std::string name; ///< empty: the default lobby
    LobbyType type = LobbyType::Default;
    bool operator==(const Lobby&) const = default;
};

enum class RpcTarget : uint8_t
{
    All,          ///< every client in the room, the sender too
    Others,       ///< every client but the sender
    MasterClient, ///< the room's master client only
};

enum class MatchmakingMode : uint8_t
{
    FillRoom, ///< the oldest open room that matches, so rooms fill before new ones
};

struct RoomOptions
{
    int maxPlayers = 0; ///< 0: no limit
    bool isVisible = true;
    bool isOpen = true;
    Properties customProperties;
    /// Property keys a lobby shows (and filters on) before anyone joins.
    std::vector<std::string> lobbyProperties;
    /// Seconds a player who left as inactive keeps its place; 0 removes at once.
    double playerTtl = 0;
    /// Objects of a player who leaves for good are destroyed on every client.
    bool cleanupOnLeave = true;
};

struct JoinRandomOptions
{
    Lobby lobby;
    /// SqlFiltered lobby: e.g. "C0 BETWEEN 930 AND 1070". Empty matches every room.
    std::string sqlFilter;
    /// Default lobby: lobby-visible properties that must be equal.
    Properties expectedProperties;
    int expectedMaxPlayers = 0; ///< 0: any
    MatchmakingMode mode = MatchmakingMode::FillRoom;
};

/// A player as the room sees it. Actor numbers are given in join order from 1.
struct PlayerInfo
{
    int actorNumber = 0;
    std::string nickname;
    Properties properties;
    bool isInactive = false;
};

/// Ids of network views. Scene views (built into a scene on every device) use
/// ids below kViewIdsPerActor; an actor's objects use actor * kViewIdsPerActor + n.
constexpr int32_t kViewIdsPerActor = 1'000'000;
/// Owner number of room-owned views (controlled by the master client).
constexpr int32_t kRoomOwner = 0;

constexpr size_t kMaxPropertyBytes = 32 * 1024;
constexpr size_t kMaxRpcBytes = 64 * 1024;

// ---- client -> service --------------------------------------------------------

namespace msg
{

struct Connect
{
    std::string nickname;
};
struct Disconnect
{
};
struct SetNickname
{
    std::string nickname;
};
struct JoinLobby
{
    Lobby lobby;
};
struct LeaveLobby
{
};
struct CreateRoom
{
    std::string name;
    RoomOptions options;
    Lobby lobby;
};
struct JoinRoom
{
    std::string name;
};
struct JoinRandomRoom
{
    JoinRandomOptions options;
};
struct LeaveRoom
{
    bool becomeInactive = false;
};
struct SetRoomProperties
{
    Properties properties;
};
struct SetPlayerProperties
{
    int actorNumber = 0;
    Properties properties;
};
struct SetRoomFlags
{
    std::optional<bool> isOpen;
    std::optional<bool> isVisible;
};
struct Rpc
{
    int32_t viewId = 0;
    std::string name;
    RpcTarget target = RpcTarget::All;
    ValueArray args;
    double sentTime = 0;
};
struct Instantiate
{
    int32_t viewId = 0;
    bool roomOwned = false;
    std::string prefab;
    Vec2 position;
    float rotation = 0;
    ValueArray data;
    double sentTime = 0;
};
struct Destroy
{
    int32_t viewId = 0;
};
struct Serialize
{
    int32_t viewId = 0;
    ValueArray values;
    double sentTime = 0;
};

} // namespace msg

using ClientMessage =
    std::variant<msg::Connect, msg::Disconnect, msg::SetNickname, msg::JoinLobby, msg::LeaveLobby,
                 msg::CreateRoom, msg::JoinRoom, msg::JoinRandomRoom, msg::LeaveRoom, msg::SetRoomProperties,
                 msg::SetPlayerProperties, msg::SetRoomFlags, msg::Rpc, msg::Instantiate, msg::Destroy,
                 msg::Serialize>;

// ---- service -> client --------------------------------------------------------

namespace ev
{

struct Connected
{
};
struct Disconnected
{
    DisconnectCause cause = DisconnectCause::None;
};
/// A refused operation that has no failure event of its own.
struct Error
{
    ErrorCode code = ErrorCode::Ok;
    std::string message;
};
struct LobbyJoined
{
    Lobby lobby;
};
struct LobbyLeft
{
};
struct RoomCreated
{
};
struct CreateRoomFailed
{
    ErrorCode code = ErrorCode::Ok;
    std::string message;
};
struct JoinRoomFailed
{
    ErrorCode code = ErrorCode::Ok;
    std::string message;
};
struct JoinRandomFailed
{
    ErrorCode code = ErrorCode::Ok;
    std::string message;
};
/// Everything a client needs on entering a room; the room's objects follow as
/// Instantiated events.
struct JoinedRoom
{
    std::string name;
    int localActor = 0;
    int masterActor = 0;
    int maxPlayers = 0;
    bool isOpen = true;
    bool isVisible = true;
    Properties properties;
    std::vector<std::string> lobbyProperties;
    std::vector<PlayerInfo> players; ///< join order
};
struct LeftRoom
{
};
struct PlayerEntered
{
    PlayerInfo player;
};
struct PlayerLeft
{
    int actorNumber = 0;
    bool becameInactive = false;
};
/// A player's connection dropped (`away`, the seat kept `secondsLeft` more) or came back.
struct PlayerConnection
{
    int actorNumber = 0;
    bool away = false;
    double secondsLeft = 0;
};
struct MasterSwitched
{
    int masterActor = 0;
};
struct RoomPropertiesChanged
{
    Properties changed;
};
struct PlayerPropertiesChanged
{
    int actorNumber = 0;
    Properties changed;
};
struct PlayerNicknameChanged
{
    int actorNumber = 0;
    std::string nickname;
};
struct RoomFlagsChanged
{
    bool isOpen = true;
    bool isVisible = true;
};
struct Rpc
{
    int sender = 0;
    int32_t viewId = 0;
    std::string name;
    ValueArray args;
    double sentTime = 0;
};
struct Instantiated
{
    int owner = 0; ///< actor number, or kRoomOwner
    int creator = 0;
    int32_t viewId = 0;
    std::string prefab;
    Vec2 position;
    float rotation = 0;
    ValueArray data;
    double sentTime = 0;
};
struct Destroyed
{
    int32_t viewId = 0;
};
struct Serialized
{
    int sender = 0;
    int32_t viewId = 0;
    ValueArray values;
    double sentTime = 0;
};

} // namespace ev

using ServerMessage =
    std::variant<ev::Connected, ev::Disconnected, ev::Error, ev::LobbyJoined, ev::LobbyLeft, ev::RoomCreated,
                 ev::CreateRoomFailed, ev::JoinRoomFailed, ev::JoinRandomFailed, ev::JoinedRoom, ev::LeftRoom,
                 ev::PlayerEntered, ev::PlayerLeft, ev::MasterSwitched, ev::RoomPropertiesChanged,
                 ev::PlayerPropertiesChanged, ev::PlayerNicknameChanged, ev::RoomFlagsChanged, ev::Rpc,
                 ev::Instantiated, ev::Destroyed, ev::Serialized, ev::PlayerConnection>;
/// Broadcasts share one message among their recipients.
using ServerMessagePtr = std::shared_ptr<const ServerMessage>;

} // namespace engine::net
