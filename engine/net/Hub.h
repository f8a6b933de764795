#pragma once
// The in-process hub: one room service shared by several clients in one process
// (tests play two devices this way), with simulated network conditions per
// device: one-way latency and jitter in both directions, and a device that drops
// without leaving. Messages on one link always arrive in the order sent.
//
// The hub's clock is the service's server time. By default it is advanced by the
// owner (Advance); UseSteadyClock makes it follow real time instead.
// Threading: one thread, the one that steps the clients' engines.
#include "engine/net/Protocol.h"
#include "engine/net/RoomService.h"
#include "engine/net/Transport.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace engine::net
{

struct LinkConditions
{
    double latency = 0; ///< one-way delay in seconds, each direction
    double jitter = 0;  ///< up to this many seconds more, drawn per message
};

class Hub
{
  public:
    explicit Hub(uint64_t seed = 1, ServiceConfig config = {});
    ~Hub();
    Hub(const Hub&) = delete;
    Hub& operator=(const Hub&) = delete;

    double now() const;
    /// Moves the simulated clock on and delivers whatever has become due.
    void Advance(double seconds);
    void UseSteadyClock();

    /// A new connection for the device `deviceName` (a later one of the same name
    /// replaces nothing; conditions are looked up by name).
    std::unique_ptr<Transport> Open(const std::string& deviceName);
    void SetConditions(const std::string& deviceName, LinkConditions conditions);
    /// The device's connection goes silent: nothing more arrives from or for it, the
    /// service removes its player as if timed out (the others get "player left") and
    /// the device itself is told it was disconnected (Timeout).
    void Drop(const std::string& deviceName);
    /// What the relay tells a room while it keeps a dropped device's seat: the
    /// others hear the device is away (for `secondsLeft`) or back. The device itself
    /// stays connected here; only the announcement is simulated.
    void SetAway(const std::string& deviceName, bool away, double secondsLeft = 0);

    /// Every message goes through its wire form (MessageCodec) on the way, as it
    /// would to and from the relay; one that does not survive is logged and lost.
    void SetWireEncoding(bool on) { m_wire = on; }

    RoomService& service() { return *m_service; }
    /// Messages still travelling, both directions.
    size_t inFlight() const;

  private:
    class Connection;
    friend class Connection;
    struct Uplink
    {
        double at;
        uint64_t seq;
        RoomService::ClientId client;
        std::optional<ClientMessage> message; // none: the connection closes here
    };
    struct Link
    {
        std::string device;
        Connection* connection = nullptr;
        std::deque<std::pair<double, ServerMessagePtr>> downlink;
        double lastUp = 0;
        double lastDown = 0;
        bool closing = false;
    };
    double Delay(const std::string& device);
    void Deliver(RoomService::ClientId client, const ServerMessagePtr& message);
    void SendUp(RoomService::ClientId client, ClientMessage message);
    void Pump();
    void TickIfDue();
    void Close(RoomService::ClientId client);

    std::unique_ptr<RoomService> m_service;
    std::map<std::string, LinkConditions> m_conditions;
    std::map<RoomService::ClientId, Link> m_links;
    std::multimap<std::pair<double, uint64_t>, Uplink> m_uplink;
    std::mt19937_64 m_rng;
    uint64_t m_seq = 0;
    double m_now = 0;
    bool m_steady = false;
    double m_steadyStart = 0;
    bool m_pumping = false;
    bool m_wire = false;
    double m_lastTick = 0;
};

} // namespace engine::net
