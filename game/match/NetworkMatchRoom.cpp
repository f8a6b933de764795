/*
 * Adapts the networking service to the match's room interface. Writes become network properties
 * through ToValue, and reads come back through FromValue. The service's change callback passes on
 * the changed keys only, so a listener that wants a value must ask Get for it. No room state is
 * copied here, and the Network must outlive this object because the destructor still calls it.
 */
#include "game/match/NetworkMatchRoom.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/net/Network.h"

namespace lexiclaw
{

using engine::net::Value;

NetworkMatchRoom::NetworkMatchRoom(engine::net::Network& network) : m_network(network)
{
    m_network.AddCallbackTarget(this);
}

NetworkMatchRoom::~NetworkMatchRoom()
{
    m_network.RemoveCallbackTarget(this);
}

NetworkMatchRoom& NetworkMatchRoom::Install(engine::Engine& engine, engine::net::Network& network)
{
    // A MatchRoom of another type fails the cast, so a new room is installed below; an existing
    // NetworkMatchRoom is returned as it is, whatever network was passed.
    if (auto* existing = dynamic_cast<NetworkMatchRoom*>(engine.GetService<MatchRoom>())) return *existing;
    auto room = std::make_shared<NetworkMatchRoom>(network);
    NetworkMatchRoom& ref = *room;
    engine.SetService<MatchRoom>(room);
    return ref;
}

bool NetworkMatchRoom::IsOffline() const
{
    return m_network.offlineMode();
}
bool NetworkMatchRoom::IsMasterClient() const
{
    return m_network.isMasterClient();
}
int NetworkMatchRoom::LocalSeat() const
{
    if (IsOffline()) return 0;
    // Any seat other than 0, a negative one included, gives 1, so the result always fits a
    // two-seat match.
    return m_network.localSeat() == 0 ? 0 : 1;
}
double NetworkMatchRoom::ServerTime() const
{
    return m_network.time();
}

std::optional<RoomValue> NetworkMatchRoom::Get(std::string_view key) const
{
    const Value v = m_network.GetRoomProperty(key);
    // Null reads as nullopt, while a kind that FromValue does not keep comes back as a filled
    // optional holding monostate.
    if (v.isNull()) return std::nullopt;
    return FromValue(v);
}

void NetworkMatchRoom::Set(const RoomUpdate& update)
{
    engine::net::Properties props;
    for (const auto& [k, v] : update)
        props[k] = ToValue(v);
    if (!m_network.SetRoomProperties(props))
        engine::Log::Warn("[NetworkMatchRoom.Set] room properties not written (no room)");
}

void NetworkMatchRoom::OnRoomPropertiesChanged(const engine::net::Properties& changed)
{
    std::vector<std::string> keys;
    keys.reserve(changed.size());
    for (const auto& [k, v] : changed)
        keys.push_back(k);
    propertiesChanged.Invoke(keys);
}

Value NetworkMatchRoom::ToValue(const RoomValue& v)
{
    return std::visit(
        [](const auto& x) -> Value
        {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return Value{};
            else
                return Value(x);
        },
        v);
}

RoomValue NetworkMatchRoom::FromValue(const Value& v)
{
    return std::visit(
        [](const auto& x) -> RoomValue
        {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, bool> ||
                          std::is_same_v<T, int32_t> || std::is_same_v<T, float> ||
                          std::is_same_v<T, double> || std::is_same_v<T, std::string> ||
                          std::is_same_v<T, std::vector<bool>>)
                return RoomValue(x);
            else
                return RoomValue(std::monostate{}); // the match keeps no other kinds in its room
        },
        v.storage());
}

} // namespace lexiclaw
