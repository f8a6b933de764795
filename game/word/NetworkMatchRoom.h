#pragma once
// MatchRoom over the networking service: the room the local client is in, online or
// in offline mode. Property changes (the writer's own too) are announced in the
// network-events phase of a later frame, as the service delivers them; a value
// written here reads back at once.
#include "engine/net/Network.h"
#include "engine/net/NetworkCallbacks.h"
#include "game/word/MatchRoom.h"

namespace lexiclaw {

class NetworkMatchRoom : public MatchRoom, private engine::net::NetworkCallbacks
{
public:
    /// `network` must outlive this object (it is an engine service; the match room
    /// belongs to a scene component).
    explicit NetworkMatchRoom(engine::net::Network& network);
    ~NetworkMatchRoom() override;

    bool IsOffline() const override { return m_network.offlineMode(); }
    bool IsMasterClient() const override { return m_network.isMasterClient(); }
    double ServerTime() const override { return m_network.time(); }
    std::optional<RoomValue> Get(std::string_view key) const override;
    void Set(const RoomUpdate& update) override;

    /// Conversions between the two value kinds; values of other kinds read as absent.
    static std::optional<RoomValue> FromNet(const engine::net::Value& v);
    static engine::net::Value ToNet(const RoomValue& v);

private:
    void OnRoomPropertiesChanged(const engine::net::Properties& changed) override;

    engine::net::Network& m_network;
};

} // namespace lexiclaw
