/*
 * Adapts the networking service to MatchRoom by converting values in both directions and passing
 * change callbacks on as propertiesChanged. Reads go straight to the service and no copy is kept
 * here. Set only sends: listeners hear of a change when the service calls back, not from inside
 * Set.
 */
#include "game/word/NetworkMatchRoom.h"

#include "engine/core/Log.h"

namespace lexiclaw {

NetworkMatchRoom::NetworkMatchRoom(engine::net::Network& network) : m_network(network)
{
    m_network.AddCallbackTarget(this);
}

NetworkMatchRoom::~NetworkMatchRoom()
{
    // Pairs with the constructor, so the service holds no pointer to this object once it is gone.
    m_network.RemoveCallbackTarget(this);
}

std::optional<RoomValue> NetworkMatchRoom::FromNet(const engine::net::Value& v)
{
    using engine::net::Value;
    // A null property counts as absent, so Has gives false for it.
    if (v.isNull()) return std::nullopt;
    if (auto* b = v.get<bool>()) return RoomValue(*b);
    if (auto* i = v.get<int32_t>()) return RoomValue(*i);
    if (auto* f = v.get<float>()) return RoomValue(*f);
    if (auto* d = v.get<double>()) return RoomValue(*d);
    if (auto* s = v.get<std::string>()) return RoomValue(*s);
    if (auto* a = v.get<std::vector<bool>>()) return RoomValue(*a);
    return std::nullopt;
}

engine::net::Value NetworkMatchRoom::ToNet(const RoomValue& v)
{
    return std::visit(
        [](const auto& x) -> engine::net::Value {
            using T = std::decay_t<decltype(x)>;
            // The empty alternative becomes a null network value, which is how a removal is sent.
            if constexpr (std::is_same_v<T, std::monostate>)
                return engine::net::Value();
            else
                return engine::net::Value(x);
        },
        v);
}

std::optional<RoomValue> NetworkMatchRoom::Get(std::string_view key) const
{
    return FromNet(m_network.GetRoomProperty(key));
}

void NetworkMatchRoom::Set(const RoomUpdate& update)
{
    engine::net::Properties props;
    for (const auto& [key, value] : update) props[key] = ToNet(value);
    // A refusal is only logged; Set returns nothing, so the caller cannot tell that the update was
    // dropped.
    if (!m_network.SetRoomProperties(props))
        engine::Log::Error("[NetworkMatchRoom.Set] the room refused an update of {} keys", props.size());
}

void NetworkMatchRoom::OnRoomPropertiesChanged(const engine::net::Properties& changed)
{
    std::vector<std::string> keys;
    keys.reserve(changed.size());
    // Only the keys are passed on; listeners fetch values through Get.
    for (const auto& [key, value] : changed) keys.push_back(key);
    if (!keys.empty()) propertiesChanged.Invoke(keys);
}

} // namespace lexiclaw
