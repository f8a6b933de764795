#pragma once
// What relay nodes serving the same players share: the lobby listing (with the
// "C0" … "C9" values join-random filters on), room names (friend codes among them,
// one namespace across the nodes) and which node holds which room. Rooms
// themselves live on one node, in its RoomService; the directory only says where.
//
// MemoryDirectory is a node on its own (the default): nothing is shared, every
// room is here. RedisDirectory shares through a Redis server.
//
// Threading: the relay's one thread calls everything.
#include "engine/net/RoomService.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace relay
{

/// A room held by another node, and the address games dial to reach that node.
struct RemoteRoom
{
    std::string address; ///< "host:port"
    std::string room;
};

class RelayDirectory
{
  public:
    virtual ~RelayDirectory() = default;
    /// Joins the shared directory. False, with the reason in `error`, when the
    /// node can not start (a bad address); a store that is merely down is
    /// retried by Beat.
    virtual bool Start(std::string& error) = 0;
    /// This node's id, unique among the nodes (the room names it makes up carry it).
    virtual const std::string& nodeId() const = 0;
    /// A room of this node was created or its listing changed.
    virtual void Publish(const engine::net::RoomListing& room) = 0;
    /// A room of this node closed.
    virtual void Withdraw(const std::string& name) = 0;
    /// Takes a name for a new room of this node: false when a live node holds it.
    virtual bool Claim(const std::string& name) = 0;
    /// Where a room not on this node is, when a live node holds it.
    virtual std::optional<std::string> Locate(const std::string& name) = 0;
    /// A joinable room on another live node that the join-random would take.
    virtual std::optional<RemoteRoom> FindRandom(const engine::net::JoinRandomOptions& options,
                                                 const engine::net::SqlFilter* filter) = 0;
    /// Now and then (each loop turn; it keeps its own pace): says this node is
    /// alive, drops what stopped nodes left behind, and puts this node's rooms
    /// back after the store lost them. `now` in seconds, any steady origin.
    virtual void Beat(double now) = 0;
    /// The node is stopping: its rooms leave the listing now.
    virtual void Stop() = 0;
};

/// A node on its own: nothing to share, nothing elsewhere.
class MemoryDirectory final : public RelayDirectory
{
  public:
    bool Start(std::string&) override { return true; }
    const std::string& nodeId() const override { return m_id; }
    void Publish(const engine::net::RoomListing& room) override { m_rooms[room.name] = room; }
    void Withdraw(const std::string& name) override { m_rooms.erase(name); }
    bool Claim(const std::string&) override { return true; }
    std::optional<std::string> Locate(const std::string&) override { return std::nullopt; }
    std::optional<RemoteRoom> FindRandom(const engine::net::JoinRandomOptions&,
                                         const engine::net::SqlFilter*) override
    {
        return std::nullopt;
    }
    void Beat(double) override {}
    void Stop() override { m_rooms.clear(); }
    size_t roomCount() const { return m_rooms.size(); }

  private:
    std::string m_id;
    std::unordered_map<std::string, engine::net::RoomListing> m_rooms;
};

/// Checks a listing against a join-random's wishes, as the room service does
/// for its own rooms (filter on the columns, maximum players, equal properties).
bool ListingMatches(const engine::net::RoomListing& room, const engine::net::JoinRandomOptions& options,
                    const engine::net::SqlFilter* filter);

} // namespace relay
