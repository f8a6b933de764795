#pragma once
// The match's room (MatchRoom) bound to the networking service: property reads and
// writes go to the Network's current room, and the service's room-property events
// become MatchRoom::propertiesChanged. Used for online rooms and for the service's
// offline mode alike; outside a room reads give nothing and writes are dropped.
//
// Main thread only. Install() makes it the engine's MatchRoom service, so the game
// controller and the match components find it.
#include "engine/net/NetworkCallbacks.h"
#include "engine/net/Value.h"
#include "game/word/MatchRoom.h"

namespace engine
{
class Engine;
namespace net
{
class Network;
}
} // namespace engine

namespace lexiclaw
{

class NetworkMatchRoom : public MatchRoom, public engine::net::NetworkCallbacks
{
  public:
    explicit NetworkMatchRoom(engine::net::Network& network);
    ~NetworkMatchRoom() override;

    /// The engine's MatchRoom over its Network (installed once; later calls return it).
    static NetworkMatchRoom& Install(engine::Engine& engine, engine::net::Network& network);

    bool IsOffline() const override;
    bool IsMasterClient() const override;
    int LocalSeat() const override;
    double ServerTime() const override;
    std::optional<RoomValue> Get(std::string_view key) const override;
    void Set(const RoomUpdate& update) override;

    void OnRoomPropertiesChanged(const engine::net::Properties& changed) override;

    static engine::net::Value ToValue(const RoomValue& v);
    static RoomValue FromValue(const engine::net::Value& v);

    engine::net::Network& network() const { return m_network; }

  private:
    engine::net::Network& m_network;
};

} // namespace lexiclaw
