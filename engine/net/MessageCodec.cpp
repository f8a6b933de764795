/*
 * Turns client and server messages into bytes and back. A message is one byte holding its index in
 * the variant, followed by its fields, each written as one or more encoded Values with no names or
 * field count. Fields lists the members of each type once, and the Io overloads write or read them
 * depending on whether they get a Writer or a Reader. Both directions therefore follow the same
 * order, and a change to a list changes the wire form. Reading failures collect in Reader::ok,
 * which Decode checks once at the end.
 */
#include "engine/net/MessageCodec.h"

#include <type_traits>
#include <utility>

namespace engine::net
{

namespace
{

// One field list per message serves both directions: a Writer appends, a Reader
// fills and remembers the first failure.
class Writer
{
  public:
    std::string out;
    bool ok = true;
    void operator()(const Value& v) { EncodeValue(v, out); }
};

// `in` is what is left to read, and shrinks as values are taken from its front. Once `ok` is false
// it stays false, so the field lists need no check after each field.
class Reader
{
  public:
    explicit Reader(std::string_view in) : in(in) {}
    std::string_view in;
    bool ok = true;
    Value Next()
    {
        // After a failure nothing more is decoded; the remaining fields get a null Value.
        if (!ok) return {};
        auto v = DecodeValue(in);
        if (!v) ok = false;
        return v ? std::move(*v) : Value{};
    }
};

// The value must hold exactly T; there is no conversion. On a mismatch the field keeps its old
// value and the reader is marked failed.
template <typename T> bool Take(Reader& r, T& field)
{
    Value v = r.Next();
    if (auto* p = v.get<T>())
    {
        // `v` is a local, non-const object, so casting away const from the pointer into it and
        // moving its content out is well defined.
        field = std::move(*const_cast<T*>(p));
        return true;
    }
    r.ok = false;
    return false;
}

// ---- field kinds ------------------------------------------------------------------

void Io(Writer& w, const std::string& s)
{
    w(Value(s));
}
void Io(Reader& r, std::string& s)
{
    Take(r, s);
}
void Io(Writer& w, const bool& b)
{
    w(Value(b));
}
void Io(Reader& r, bool& b)
{
    Take(r, b);
}
void Io(Writer& w, const int32_t& i)
{
    w(Value(i));
}
void Io(Reader& r, int32_t& i)
{
    Take(r, i);
}
void Io(Writer& w, const float& f)
{
    w(Value(f));
}
void Io(Reader& r, float& f)
{
    Take(r, f);
}
void Io(Writer& w, const double& d)
{
    w(Value(d));
}
void Io(Reader& r, double& d)
{
    Take(r, d);
}
void Io(Writer& w, const ValueArray& a)
{
    w(Value(a));
}
void Io(Reader& r, ValueArray& a)
{
    Take(r, a);
}
// Being a plain function, this wins over the vector template further down, so a list of strings
// travels as one Value rather than as a count and items.
void Io(Writer& w, const std::vector<std::string>& a)
{
    w(Value(a));
}
void Io(Reader& r, std::vector<std::string>& a)
{
    Take(r, a);
}

// Enums travel as their int32 number, so reordering the enumerators changes the wire form.
template <typename E>
requires std::is_enum_v<E>
void Io(Writer& w, const E& e)
{
    w(Value(int32_t(e)));
}

// The largest valid value of each enum, so a hostile number is refused.
constexpr int32_t MaxOf(ErrorCode)
{
    return int32_t(ErrorCode::RateLimited);
}
constexpr int32_t MaxOf(DisconnectCause)
{
    return int32_t(DisconnectCause::ByServer);
}
constexpr int32_t MaxOf(LobbyType)
{
    return int32_t(LobbyType::SqlFiltered);
}
constexpr int32_t MaxOf(RpcTarget)
{
    return int32_t(RpcTarget::MasterClient);
}
constexpr int32_t MaxOf(MatchmakingMode)
{
    return int32_t(MatchmakingMode::FillRoom);
}

// E{} only selects the MaxOf overload by type; its value is not used. An enum without an overload
// does not compile here, and an enumerator added after the one named in MaxOf is refused until
// MaxOf is updated.
template <typename E>
requires std::is_enum_v<E>
void Io(Reader& r, E& e)
{
    int32_t v = 0;
    if (!Take(r, v)) return;
    if (v < 0 || v > MaxOf(E{}))
        r.ok = false;
    else
        e = E(v);
}

void Io(Writer& w, const Vec2& v)
{
    Io(w, v.x);
    Io(w, v.y);
}
// Two separate values, x then y. If x fails, y fails as well, because the reader has stopped.
void Io(Reader& r, Vec2& v)
{
    Io(r, v.x);
    Io(r, v.y);
}

// Three states in one value: true, false, or null for not set.
void Io(Writer& w, const std::optional<bool>& o)
{
    w(o ? Value(*o) : Value());
}
void Io(Reader& r, std::optional<bool>& o)
{
    Value v = r.Next();
    if (v.isNull())
        o.reset();
    else if (auto* b = v.get<bool>())
        o = *b;
    else
        r.ok = false;
}

// Properties travel as a value array of key, value, key, value ...
void Io(Writer& w, const Properties& p)
{
    // {a: 1, b: 2} becomes [a, 1, b, 2], sent as a single Value.
    ValueArray flat;
    flat.reserve(p.size() * 2);
    for (auto& [k, v] : p)
    {
        flat.emplace_back(k);
        flat.push_back(v);
    }
    w(Value(std::move(flat)));
}
void Io(Reader& r, Properties& p)
{
    ValueArray flat;
    if (!Take(r, flat)) return;
    // An odd length means a key without its value, so the whole message is refused.
    if (flat.size() % 2 != 0)
    {
        r.ok = false;
        return;
    }
    for (size_t i = 0; i < flat.size(); i += 2)
    {
        auto* key = flat[i].get<std::string>();
        if (!key)
        {
            r.ok = false;
            return;
        }
        // If a key occurs twice, the later value wins.
        p.insert_or_assign(*key, std::move(flat[i + 1]));
    }
}

// Declared ahead because the two call each other: Io for a nested struct calls Fields, and Fields
// calls Io for each member.
template <typename A, typename T> void Fields(A& a, T& m);

// Only the structs named here may be nested inside a message. Another one needs its name in this
// list and a branch in Fields.
template <typename A, typename S>
requires(std::is_class_v<std::remove_const_t<S>> &&
         (std::is_same_v<std::remove_const_t<S>, RoomOptions> ||
          std::is_same_v<std::remove_const_t<S>, JoinRandomOptions> ||
          std::is_same_v<std::remove_const_t<S>, PlayerInfo> ||
          std::is_same_v<std::remove_const_t<S>, Lobby>)) void Io(A& a, S& s)
{
    // Fields compares T with the plain struct types, so const has to go first. With a Writer the
    // members are only read.
    Fields(a, const_cast<std::remove_const_t<S>&>(s));
}

// The count goes first, wrapped in a one-element array, and the items follow as their own values.
// Three players are [3] and then the fields of each in turn.
template <typename A, typename S> void Io(A& a, const std::vector<S>& list) requires std::is_same_v<A, Writer>
{
    ValueArray count{Value(int32_t(list.size()))};
    a(Value(std::move(count)));
    for (auto& s : list)
        Io(a, s);
}
template <typename S> void Io(Reader& r, std::vector<S>& list)
{
    // The count must be a single int32, not negative and no larger than the number of bytes left.
    // This is checked before the resize: a count of 1000 with 20 bytes left is refused without
    // allocating anything.
    ValueArray count;
    if (!Take(r, count) || count.size() != 1 || !count[0].is<int32_t>() || count[0].AsInt() < 0 ||
        size_t(count[0].AsInt()) > r.in.size())
    {
        r.ok = false;
        return;
    }
    list.resize(size_t(count[0].AsInt()));
    for (auto& s : list)
        Io(r, s);
}

// ---- field lists -------------------------------------------------------------------

template <typename A> struct F
{
    A& a;
    // A comma fold runs left to right, so the order of the arguments is the order on the wire.
    template <typename... X> void operator()(X&... x) { (Io(a, x), ...); }
};

// The branch is picked at compile time from T, and a type without one stops the build at the
// static_assert. The empty branches are messages without fields, which travel as the index byte
// alone. When adding or moving a field, both ends must use the same list, since a reader tells
// fields apart only by position and kind.
template <typename A, typename T> void Fields(A& a, T& m)
{
    F<A> f{a};
    if constexpr (std::is_same_v<T, Lobby>)
        f(m.name, m.type);
    else if constexpr (std::is_same_v<T, RoomOptions>)
        f(m.maxPlayers, m.isVisible, m.isOpen, m.customProperties, m.lobbyProperties, m.playerTtl,
          m.cleanupOnLeave);
    else if constexpr (std::is_same_v<T, JoinRandomOptions>)
        f(m.lobby, m.sqlFilter, m.expectedProperties, m.expectedMaxPlayers, m.mode);
    else if constexpr (std::is_same_v<T, PlayerInfo>)
        f(m.actorNumber, m.nickname, m.properties, m.isInactive);
    // client -> service
    else if constexpr (std::is_same_v<T, msg::Connect>)
        f(m.nickname);
    else if constexpr (std::is_same_v<T, msg::Disconnect> || std::is_same_v<T, msg::LeaveLobby>)
    {
    }
    else if constexpr (std::is_same_v<T, msg::SetNickname>)
        f(m.nickname);
    else if constexpr (std::is_same_v<T, msg::JoinLobby>)
        f(m.lobby);
    else if constexpr (std::is_same_v<T, msg::CreateRoom>)
        f(m.name, m.options, m.lobby);
    else if constexpr (std::is_same_v<T, msg::JoinRoom>)
        f(m.name);
    else if constexpr (std::is_same_v<T, msg::JoinRandomRoom>)
        f(m.options);
    else if constexpr (std::is_same_v<T, msg::LeaveRoom>)
        f(m.becomeInactive);
    else if constexpr (std::is_same_v<T, msg::SetRoomProperties>)
        f(m.properties);
    else if constexpr (std::is_same_v<T, msg::SetPlayerProperties>)
        f(m.actorNumber, m.properties);
    else if constexpr (std::is_same_v<T, msg::SetRoomFlags>)
        f(m.isOpen, m.isVisible);
    else if constexpr (std::is_same_v<T, msg::Rpc>)
        f(m.viewId, m.name, m.target, m.args, m.sentTime);
    else if constexpr (std::is_same_v<T, msg::Instantiate>)
        f(m.viewId, m.roomOwned, m.prefab, m.position, m.rotation, m.data, m.sentTime);
    else if constexpr (std::is_same_v<T, msg::Destroy>)
        f(m.viewId);
    else if constexpr (std::is_same_v<T, msg::Serialize>)
        f(m.viewId, m.values, m.sentTime);
    // service -> client
    else if constexpr (std::is_same_v<T, ev::Connected> || std::is_same_v<T, ev::LobbyLeft> ||
                       std::is_same_v<T, ev::RoomCreated> || std::is_same_v<T, ev::LeftRoom>)
    {
    }
    else if constexpr (std::is_same_v<T, ev::Disconnected>)
        f(m.cause);
    else if constexpr (std::is_same_v<T, ev::Error> || std::is_same_v<T, ev::CreateRoomFailed> ||
                       std::is_same_v<T, ev::JoinRoomFailed> || std::is_same_v<T, ev::JoinRandomFailed>)
        f(m.code, m.message);
    else if constexpr (std::is_same_v<T, ev::LobbyJoined>)
        f(m.lobby);
    else if constexpr (std::is_same_v<T, ev::JoinedRoom>)
        f(m.name, m.localActor, m.masterActor, m.maxPlayers, m.isOpen, m.isVisible, m.properties,
          m.lobbyProperties, m.players);
    else if constexpr (std::is_same_v<T, ev::PlayerEntered>)
        f(m.player);
    else if constexpr (std::is_same_v<T, ev::PlayerLeft>)
        f(m.actorNumber, m.becameInactive);
    else if constexpr (std::is_same_v<T, ev::MasterSwitched>)
        f(m.masterActor);
    else if constexpr (std::is_same_v<T, ev::RoomPropertiesChanged>)
        f(m.changed);
    else if constexpr (std::is_same_v<T, ev::PlayerPropertiesChanged>)
        f(m.actorNumber, m.changed);
    else if constexpr (std::is_same_v<T, ev::PlayerNicknameChanged>)
        f(m.actorNumber, m.nickname);
    else if constexpr (std::is_same_v<T, ev::RoomFlagsChanged>)
        f(m.isOpen, m.isVisible);
    else if constexpr (std::is_same_v<T, ev::Rpc>)
        f(m.sender, m.viewId, m.name, m.args, m.sentTime);
    else if constexpr (std::is_same_v<T, ev::Instantiated>)
        f(m.owner, m.creator, m.viewId, m.prefab, m.position, m.rotation, m.data, m.sentTime);
    else if constexpr (std::is_same_v<T, ev::Destroyed>)
        f(m.viewId);
    else if constexpr (std::is_same_v<T, ev::Serialized>)
        f(m.sender, m.viewId, m.values, m.sentTime);
    else if constexpr (std::is_same_v<T, ev::PlayerConnection>)
        f(m.actorNumber, m.away, m.secondsLeft);
    else
        static_assert(sizeof(T) == 0, "message without a field list");
}

template <typename Variant> std::string Encode(const Variant& message)
{
    Writer w;
    // The index is the alternative's position in the variant, so inserting a message type in the
    // middle renumbers those after it. One byte has room for indices 0 to 255.
    w.out.push_back(char(uint8_t(message.index())));
    // The const is cast away so that one Fields template with T& serves both directions. The
    // Writer overloads take their fields by const reference and do not change the message.
    std::visit([&](const auto& m) { Fields(w, const_cast<std::decay_t<decltype(m)>&>(m)); }, message);
    // A member of a local is not moved implicitly on return, so without std::move the string would
    // be copied.
    return std::move(w.out);
}

// Turns a run-time index into a compile-time alternative. For index 3, I = 0, 1 and 2 give false,
// then emplace<3> puts a default-constructed message in `v` and the || fold stops. An index beyond
// the last alternative gives false.
template <typename Variant, size_t... I>
bool EmplaceByIndex(Variant& v, size_t index, std::index_sequence<I...>)
{
    return ((index == I ? (v.template emplace<I>(), true) : false) || ...);
}

template <typename Variant> std::optional<Variant> Decode(std::string_view bytes)
{
    if (bytes.empty()) return std::nullopt;
    // Converted through uint8_t because char may be signed: byte 200 would otherwise turn into a
    // huge size_t.
    const size_t index = uint8_t(bytes.front());
    Variant v;
    if (!EmplaceByIndex(v, index, std::make_index_sequence<std::variant_size_v<Variant>>{}))
        return std::nullopt;
    Reader r(bytes.substr(1));
    std::visit([&](auto& m) { Fields(r, m); }, v);
    // Leftover bytes count as a failure just like missing ones, so a message with an extra field
    // at the end is refused rather than cut short.
    if (!r.ok || !r.in.empty()) return std::nullopt;
    return v;
}

} // namespace

// The bytes do not record the direction. The same index byte means one message in ClientMessage
// and another in ServerMessage, so the receiver must call the decoder that matches the sender.
std::string EncodeMessage(const ClientMessage& message)
{
    return Encode(message);
}
std::string EncodeMessage(const ServerMessage& message)
{
    return Encode(message);
}
// Gives nothing for empty input, an unknown index, a field of the wrong kind or out of range, or
// bytes left over. A partly read message is never returned.
std::optional<ClientMessage> DecodeClientMessage(std::string_view bytes)
{
    return Decode<ClientMessage>(bytes);
}
std::optional<ServerMessage> DecodeServerMessage(std::string_view bytes)
{
    return Decode<ServerMessage>(bytes);
}

} // namespace engine::net
