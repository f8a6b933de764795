#pragma once
// lexiclaw-relay's core: ENet hosts on one UDP port, the room service behind them,
// and the checks the relay adds because it trusts no client (see README.md).
// ENet serves at most 4095 peers per host, and each service call walks every peer
// of its host, so clients are spread over several hosts, each with its own socket
// bound to the same port (SO_REUSEPORT: the kernel keeps each client's datagrams
// on one socket) and its own worker thread doing the receiving, decoding, encoding
// and sending (HostWorker.h). All of them feed the one room service.
//
// Threading: the thread that calls Step owns the room service and every client's
// state (Start, Step and Shutdown from that one thread); the host workers touch
// only their ENet host and reach the room thread through queues.
#include "engine/net/RelayWire.h"
#include "engine/net/RoomService.h"
#include "server/relay/ClientLimits.h"
#include "server/relay/HostWorker.h"
#include "server/relay/RelayDirectory.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct _ENetHost;
struct _ENetPeer;

namespace relay
{

struct RelayConfig
{
    std::string bind = "0.0.0.0";
    uint16_t port = engine::net::wire::kDefaultPort; ///< 0: the system picks a free one
    size_t maxClients = 4000;                        ///< over kPeersPerHost takes more hosts on the port
    double playerTtl = 30;                           ///< seconds a dropped player's seat is kept
    double messagesPerSecond = 600;                  ///< per client, sustained
    double messageBurst = 1200;
    double roomMessagesPerSecond = 1200; ///< per room, both players together
    double roomMessageBurst = 2400;
    int floodSecondsToDisconnect = 3; ///< seconds in a row over the rate
    int malformedToDisconnect = 20;   ///< undecodable frames or messages per connection
    int failedJoinsPerMinute = 10;    ///< joins by code that found no room
    double statsInterval = 10;
    /// redis://HOST:PORT[/DB]: share the lobby, room names and room places with the
    /// other nodes using the same Redis. Empty: this node is on its own.
    std::string redis;
    /// "host[:port]" other nodes' games dial to reach this one (the port defaults
    /// to the one bound). Empty: the bind address, or this machine's name.
    std::string nodeAddress;
    /// Threads serving the ENet hosts; 0: one per core this process may run on
    /// (at most one per host).
    size_t threads = 0;
    /// A connection silent this long is dropped (ENet's own timeout underneath).
    uint32_t peerTimeoutMs = engine::net::wire::kTimeoutMs;
};

/// ENet's limit of peers on one host.
constexpr size_t kPeersPerHost = 4095;
/// The most clients one relay process takes.
constexpr size_t kMaxClients = 16 * kPeersPerHost;
/// Clients per host the relay aims at: every ENet service call walks all the
/// host's peer slots, so smaller hosts (on more threads) cost less per packet.
constexpr size_t kClientsPerHost = 2048;

struct RelayStats
{
    uint64_t messagesIn = 0;
    uint64_t messagesOut = 0;
    uint64_t dropped = 0;   ///< over a rate limit
    uint64_t malformed = 0; ///< bytes that did not decode
    uint64_t refused = 0;   ///< refused by the relay's own rules
    uint64_t disconnected = 0;
};

class RelayServer : private engine::net::RoomSharing
{
  public:
    explicit RelayServer(RelayConfig config);
    ~RelayServer() override;
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    /// Opens the port. False with the reason in `error`.
    bool Start(std::string& error);
    /// The port actually bound (the chosen one for port 0).
    uint16_t port() const { return m_port; }
    /// ENet hosts sharing the port.
    size_t hostCount() const { return m_hostCount; }
    /// Threads serving the hosts (besides the one calling Step).
    size_t threadCount() const { return m_workers.size(); }
    /// One turn of the loop, waiting at most `waitMs` for the first packet.
    void Step(uint32_t waitMs);
    /// Tells every client it is disconnected by the server, waits up to `graceMs`
    /// for them to hear it, then closes the port.
    void Shutdown(uint32_t graceMs = 1000);

    /// Seconds since the relay started: the clock the clients synchronise to.
    double now() const;
    size_t clientCount() const { return m_clients.size(); }
    /// Dropped players whose seat is kept for their return.
    size_t awayCount() const { return m_parked.size(); }
    size_t roomCount() const { return m_service ? m_service->roomCount() : 0; }
    const RelayStats& stats() const { return m_stats; }
    /// What this node shares with the others (on its own: a MemoryDirectory).
    RelayDirectory& directory() { return *m_directory; }
    /// The address other nodes send games to for this node's rooms.
    const std::string& nodeAddress() const { return m_nodeAddress; }

  private:
    // Drives the per-message handling in-process, with no sockets (fuzz/).
    friend class InProcessProbe;

    struct Client;
    void Handle(Arrival& a);
    /// The client still read from on this connection: null once it ended or is closing.
    Client* Reading(const PeerRef& who);
    void OnConnect(PeerRef who, std::string address);
    void OnReceive(Client& c, uint8_t channel, std::string_view bytes);
    void OnPacket(Client& c, uint8_t channel, Decoded& packet);
    void OnDisconnect(Client& c, bool timedOut);
    void OnMessage(Client& c, engine::net::ClientMessage message);
    void Outgoing(engine::net::RoomService::ClientId id, const engine::net::ServerMessagePtr& message);
    void Malformed(Client& c, const char* what);
    void Kick(Client& c, engine::net::ErrorCode code, const std::string& reason);
    void SendFrame(Client& c, const engine::net::wire::Frame& frame);
    void Refuse(Client& c, engine::net::ErrorCode code, std::string message);
    void Owe(Client& c, std::string encoded);
    void Owe(Client& c, SharedBytes encoded);
    void Acknowledged(Client& c, double received);
    bool Rejoin(Client& fresh, const engine::net::wire::Hello& hello);
    void Park(Client& c, bool announce);
    void EndSession(Client& c, bool timedOut);
    void ExpireParked();
    void MarkDirty(Client& c);
    void FlushAll();
    std::vector<Departure>& DeparturesFor(const PeerRef& who);
    void Depart(const PeerRef& who, Departure::Kind kind, uint32_t data = 0);
    void PostAll();
    void Report();
    std::string NewToken();
    // The room service asks these when a room is not here, and tells them of its rooms.
    void Listed(const engine::net::RoomListing& room) override;
    void Unlisted(const std::string& name) override;
    bool Claim(const std::string& name) override;
    bool JoinElsewhere(ClientId client, const std::string& name) override;
    bool JoinRandomElsewhere(ClientId client, const engine::net::JoinRandomOptions& options,
                             const engine::net::SqlFilter* filter) override;
    void Redirect(ClientId client, const std::string& address, const std::string& room, bool random);

    RelayConfig m_config;
    std::vector<std::unique_ptr<HostWorker>> m_workers;
    size_t m_hostCount = 0;
    std::vector<std::vector<Departure>> m_departures; // per host, posted once a turn
    std::vector<Arrival> m_arrivals;
    int m_wake = -1; // the workers write it when arrivals wait
    uint16_t m_port = 0;
    double m_start = 0;
    std::unique_ptr<RelayDirectory> m_directory;
    std::string m_nodeAddress;
    std::unique_ptr<engine::net::RoomService> m_service;
    std::unordered_map<_ENetPeer*, std::unique_ptr<Client>> m_clients;
    std::unordered_map<engine::net::RoomService::ClientId, Client*> m_byId;
    // Seats kept for dropped players, until they rejoin or the player TTL runs out.
    std::unordered_map<engine::net::RoomService::ClientId, std::unique_ptr<Client>> m_parked;
    // Every rejoin token handed out and still good, live or parked.
    std::unordered_map<std::string, Client*> m_byToken;
    std::unordered_map<std::string, TokenBucket> m_roomBuckets;
    std::vector<_ENetPeer*> m_dirty; // clients owed something this turn
    AttemptLog m_failedJoins;
    RelayStats m_stats;
    RelayStats m_lastReport;
    double m_nextReport = 0;
    int64_t m_longestArrivalWait = 0; // ns, since the last stats line
    double m_nextTick = 0;
    // Broadcasts hand the same message to each recipient in a row: encode it once.
    engine::net::ServerMessagePtr m_encodedFor;
    SharedBytes m_encoded;
    bool m_started = false;
};

} // namespace relay
