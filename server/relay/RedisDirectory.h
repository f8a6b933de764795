#pragma once
// The relay directory on a Redis server, for several relay nodes serving the same
// players. Keys (all under "lexiclaw:"):
//   node:ID          the address games dial for node ID; expires kNodeTtl seconds
//                    after its last heartbeat, so a stopped node reads as gone
//   nodes            the set of node ids that have beaten at least once
//   noderooms:ID     the names of node ID's rooms
//   room:NAME        hash: the node holding it and its listing
//   lobby:TYPE:NAME  sorted set of the joinable visible rooms of a lobby, by age
// Each node beats every second and sweeps out the rooms of nodes whose heartbeat
// expired; readers also skip rooms whose node is gone. A node that finds its own
// heartbeat missing (the Redis server restarted, or the node stalled past the TTL)
// writes all its rooms again. While Redis can not be reached the node serves its
// own rooms alone and tries again, after 1 s, then less and less often (at most
// every 8 s), since each try may hold the loop for the connect timeout.
//
// Calls are synchronous, each given at most kCommandTimeout: the directory is
// consulted when rooms are made, joined, left or relisted, not per message.
#include "server/relay/RelayDirectory.h"

#include <string>
#include <unordered_map>
#include <vector>

struct redisContext;

namespace relay
{

class RedisDirectory final : public RelayDirectory
{
  public:
    /// `url`: redis://HOST:PORT or redis://HOST:PORT/DB. `nodeAddress`: "host:port"
    /// that other nodes' games dial to reach this node.
    RedisDirectory(std::string url, std::string nodeAddress);
    ~RedisDirectory() override;

    /// Seconds a node's heartbeat lasts without a renewal.
    static constexpr int kNodeTtl = 4;

    bool Start(std::string& error) override;
    const std::string& nodeId() const override { return m_id; }
    void Publish(const engine::net::RoomListing& room) override;
    void Withdraw(const std::string& name) override;
    bool Claim(const std::string& name) override;
    std::optional<std::string> Locate(const std::string& name) override;
    std::optional<RemoteRoom> FindRandom(const engine::net::JoinRandomOptions& options,
                                         const engine::net::SqlFilter* filter) override;
    void Beat(double now) override;
    void Stop() override;

    /// Parses a redis:// address. False with the reason when it is not one.
    static bool ParseUrl(const std::string& url, std::string& host, int& port, int& db, std::string& error);

  private:
    struct Reply;
    struct Local
    {
        engine::net::RoomListing listing;
        double created = 0; // wall-clock ms: the lobby's order across nodes
        bool owned = false; // the room's key in Redis names this node
    };
    bool Connected() const;
    bool Connect();
    void Lost(const char* during);
    std::vector<Reply> Run(const std::vector<std::vector<std::string>>& commands);
    bool Write(Local& room, bool claim);
    bool Alive(const std::string& node, std::string* address);
    void Sweep();
    /// Takes `node`'s rooms of these names out of the listing; how many were its.
    size_t Unlist(const std::string& node, const std::vector<std::string>& names);

    std::string m_url;
    std::string m_host;
    int m_port = 0;
    int m_db = 0;
    std::string m_address;
    std::string m_id;
    redisContext* m_ctx = nullptr;
    double m_nextBeat = 0;
    double m_nextConnect = 0;
    double m_retryDelay = 1; // seconds; grows while Redis stays away
    double m_nextSweep = 0;
    bool m_rebuild = true;
    bool m_warned = false;
    std::unordered_map<std::string, Local> m_rooms;
};

} // namespace relay
