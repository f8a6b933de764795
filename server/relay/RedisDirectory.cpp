/*
 * Mirrors this node's rooms into Redis, where other nodes look them up by name or for a random
 * join. Beat drives what takes time: connecting, renewing the heartbeat, rebuilding the shared
 * listing and sweeping out dead nodes. Publish, Withdraw and Claim work between beats, and the
 * local map stays current while Redis is away. Commands go through Run, which gives an empty list
 * once the connection is lost, so the reply count is checked before any reply is read.
 */
#include "server/relay/RedisDirectory.h"

#include "engine/core/Log.h"
#include "engine/core/ParseNumber.h"
#include "engine/net/Value.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>

namespace relay
{

namespace Log = engine::Log;
using engine::net::FilterColumns;
using engine::net::Properties;
using engine::net::RoomListing;
using engine::net::Value;

namespace
{

const std::string kPrefix = "lexiclaw:";
// timeval holds seconds, then microseconds: 300'000 is 0.3 s, during which the calling thread
// blocks.
constexpr timeval kConnectTimeout{0, 300'000};
constexpr timeval kCommandTimeout{0, 300'000};
// A page of a lobby is enough: the first joinable match is taken.
constexpr int kLobbyPage = 200;

std::string NodeKey(const std::string& id)
{
    return kPrefix + "node:" + id;
}
std::string NodeRoomsKey(const std::string& id)
{
    return kPrefix + "noderooms:" + id;
}
std::string RoomKey(const std::string& name)
{
    return kPrefix + "room:" + name;
}
std::string LobbyKey(const engine::net::Lobby& lobby)
{
    return kPrefix + "lobby:" + std::to_string(int(lobby.type)) + ":" + lobby.name;
}

// The system clock rather than a steady one, since rooms from different machines are sorted by
// this value.
double WallMs()
{
    return double(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count());
}

std::string EncodeColumns(const FilterColumns& c)
{
    std::string out = std::to_string(c.present);
    for (int64_t v : c.value)
        out += "," + std::to_string(v);
    return out;
}

// `field` is -1 for `present` and then indexes the values: "3,7,9" gives present 3, value[0] 7 and
// value[1] 9. Text past the tenth value is ignored, and a part that is not a number drops
// everything for a default FilterColumns.
FilterColumns DecodeColumns(const std::string& text)
{
    FilterColumns c;
    size_t at = 0;
    int field = -1;
    while (at <= text.size() && field < 10)
    {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos) comma = text.size();
        const std::string part = text.substr(at, comma - at);
        if (field < 0)
        {
            unsigned present = 0;
            if (!engine::ParseNumber(part, present)) return {};
            c.present = uint16_t(present);
        }
        else if (!engine::ParseNumber(part, c.value[size_t(field)]))
            return {};
        ++field;
        // After the last part this lands one past the end, which stops the loop.
        at = comma + 1;
    }
    return c;
}

std::string EncodeProperties(const Properties& props)
{
    std::string out;
    for (const auto& [k, v] : props)
    {
        engine::net::EncodeValue(Value(k), out);
        engine::net::EncodeValue(v, out);
    }
    return out;
}

// Takes key and value in turn off the front of `bytes`. One value that does not decode, or a key
// that is not a string, drops the whole set and not just that pair.
Properties DecodeProperties(std::string_view bytes)
{
    Properties out;
    while (!bytes.empty())
    {
        auto k = engine::net::DecodeValue(bytes);
        auto v = engine::net::DecodeValue(bytes);
        if (!k || !v || !k->is<std::string>()) return {};
        out.emplace(*k->get<std::string>(), std::move(*v));
    }
    return out;
}

// Two draws of eight hex digits each: 16 characters and the terminator fill the 17 bytes.
std::string NewNodeId()
{
    static std::random_device device;
    char id[17];
    std::snprintf(id, sizeof id, "%08x%08x", unsigned(device()), unsigned(device()));
    return id;
}

} // namespace

// Owns copies of a hiredis reply's text and nested replies, so Run can free the original at once.
// A null pointer reads as nil.
struct RedisDirectory::Reply
{
    int type = REDIS_REPLY_NIL;
    std::string str;
    long long integer = 0;
    std::vector<Reply> elements;
    bool nil() const { return type == REDIS_REPLY_NIL; }
    bool error() const { return type == REDIS_REPLY_ERROR; }

    static Reply From(const redisReply* r)
    {
        Reply out;
        if (!r) return out;
        out.type = r->type;
        if (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS || r->type == REDIS_REPLY_ERROR)
            out.str.assign(r->str, r->len);
        out.integer = r->integer;
        for (size_t i = 0; r->type == REDIS_REPLY_ARRAY && i < r->elements; ++i)
            out.elements.push_back(From(r->element[i]));
        return out;
    }
};

RedisDirectory::RedisDirectory(std::string url, std::string nodeAddress)
    : m_url(std::move(url)), m_address(std::move(nodeAddress)), m_id(NewNodeId())
{
}

RedisDirectory::~RedisDirectory()
{
    if (m_ctx) redisFree(m_ctx);
}

bool RedisDirectory::ParseUrl(const std::string& url, std::string& host, int& port, int& db,
                              std::string& error)
{
    const std::string scheme = "redis://";
    // Set up front for the plain `return false` lines below; success clears it.
    error = "--redis needs an address such as redis://127.0.0.1:6379, not '" + url + "'";
    if (url.rfind(scheme, 0) != 0) return false;
    std::string rest = url.substr(scheme.size());
    db = 0;
    if (size_t slash = rest.find('/'); slash != std::string::npos)
    {
        const std::string number = rest.substr(slash + 1);
        if (!number.empty() && (!engine::ParseNumber(number, db) || db < 0 || db > 1000)) return false;
        rest.resize(slash);
    }
    // A password in the address would end up in process lists and logs.
    if (rest.find('@') != std::string::npos)
    {
        error = "--redis takes no password in the address (set LEXICLAW_REDIS_PASSWORD instead)";
        return false;
    }
    port = 6379;
    if (size_t colon = rest.rfind(':'); colon != std::string::npos)
    {
        if (!engine::ParseNumber(rest.substr(colon + 1), port) || port < 1 || port > 65535) return false;
        rest.resize(colon);
    }
    if (rest.empty()) return false;
    host = rest;
    error.clear();
    return true;
}

bool RedisDirectory::Start(std::string& error)
{
    // Connecting waits for the first Beat, so the node says what it serves first.
    return ParseUrl(m_url, m_host, m_port, m_db, error);
}

bool RedisDirectory::Connected() const
{
    return m_ctx && m_ctx->err == 0;
}

// Opens a fresh connection, then logs in and picks the database through Run. A failure leaves
// m_ctx null, so Beat tries again later.
bool RedisDirectory::Connect()
{
    if (m_ctx) redisFree(m_ctx);
    m_ctx = redisConnectWithTimeout(m_host.c_str(), m_port, kConnectTimeout);
    if (!m_ctx || m_ctx->err)
    {
        if (m_ctx) redisFree(m_ctx);
        m_ctx = nullptr;
        return false;
    }
    redisSetTimeout(m_ctx, kCommandTimeout);
    // The password comes from the environment, never the command line (process
    // lists show that), and is never logged.
    if (const char* password = std::getenv("LEXICLAW_REDIS_PASSWORD"); password && *password)
    {
        auto r = Run({{"AUTH", password}});
        if (r.empty() || r[0].error())
        {
            Log::Warn(
                "[RedisDirectory.Connect] Redis at {}:{} refused the password in LEXICLAW_REDIS_PASSWORD",
                m_host, m_port);
            // An error reply leaves the connection open, to be freed here; if Run lost it, Lost
            // has already freed it and set m_ctx to null.
            if (m_ctx) redisFree(m_ctx);
            m_ctx = nullptr;
            return false;
        }
    }
    if (m_db != 0)
    {
        auto r = Run({{"SELECT", std::to_string(m_db)}});
        if (r.empty() || r[0].error())
        {
            Log::Warn("[RedisDirectory.Connect] Redis at {}:{} has no database {}", m_host, m_port, m_db);
            if (m_ctx) redisFree(m_ctx);
            m_ctx = nullptr;
            return false;
        }
    }
    Log::Info("[RedisDirectory.Connect] sharing rooms through Redis at {}:{} as node {} ({})", m_host, m_port,
              m_id, m_address);
    m_warned = false;
    // Rooms may have opened, changed or closed while there was no connection, so Beat writes them
    // all again.
    m_rebuild = true;
    m_retryDelay = 1;
    return true;
}

// Warns once per outage: m_warned holds further warnings back until Connect succeeds. The message
// reads m_ctx->errstr, so the context is freed after it.
void RedisDirectory::Lost(const char* during)
{
    if (!m_warned)
        Log::Warn(
            "[RedisDirectory.{}] lost Redis at {}:{} ({}); this node serves its own rooms alone until it "
            "is back",
            during, m_host, m_port, m_ctx && m_ctx->errstr[0] ? m_ctx->errstr : "no answer");
    m_warned = true;
    if (m_ctx) redisFree(m_ctx);
    m_ctx = nullptr;
}

// Gives one reply per command, in order, or an empty list if the connection is or gets lost. Empty
// does not mean nothing happened: Redis may have carried out some commands before the link broke.
// A refused command still has its reply, of the error type. The batch is no transaction, so other
// nodes' commands can run in between.
std::vector<RedisDirectory::Reply> RedisDirectory::Run(const std::vector<std::vector<std::string>>& commands)
{
    std::vector<Reply> out;
    if (!Connected()) return out;
    // Pipelined: one round trip for the lot. Arguments go as binary-safe lengths,
    // so nothing a client named a room can change what a command does.
    for (const auto& args : commands)
    {
        std::vector<const char*> argv;
        std::vector<size_t> lens;
        for (const std::string& a : args)
        {
            argv.push_back(a.data());
            lens.push_back(a.size());
        }
        if (redisAppendCommandArgv(m_ctx, int(argv.size()), argv.data(), lens.data()) != REDIS_OK)
        {
            Lost("Run");
            return {};
        }
    }
    for (size_t i = 0; i < commands.size(); ++i)
    {
        void* raw = nullptr;
        if (redisGetReply(m_ctx, &raw) != REDIS_OK)
        {
            Lost("Run");
            return {};
        }
        out.push_back(Reply::From(static_cast<redisReply*>(raw)));
        freeReplyObject(raw);
    }
    return out;
}

// A node counts as alive while its heartbeat key exists. False can also mean that the connection
// broke during the question.
bool RedisDirectory::Alive(const std::string& node, std::string* address)
{
    auto r = Run({{"GET", NodeKey(node)}});
    if (r.empty() || r[0].type != REDIS_REPLY_STRING) return false;
    if (address) *address = r[0].str;
    return true;
}

// With `claim` it first settles who holds the name, as another node may have taken it before a
// rebuild. True does not mean the room was written, since one held elsewhere is skipped; false
// means Redis gave no full answer, which ends Beat's loop.
bool RedisDirectory::Write(Local& room, bool claim)
{
    const RoomListing& l = room.listing;
    if (claim)
    {
        // HSETNX sets a holder only where there is none and HGET reads who it is now, so the first
        // node to come wins.
        auto r = Run({{"HSETNX", RoomKey(l.name), "node", m_id}, {"HGET", RoomKey(l.name), "node"}});
        if (r.size() != 2) return false;
        const std::string holder = r[1].str;
        if (holder != m_id)
        {
            if (Alive(holder, nullptr))
            {
                room.owned = false;
                Log::Warn("[RedisDirectory.Write] room {} is also held by node {}: joins by name go there",
                          l.name, holder);
                return true;
            }
            // What a stopped node left behind does not hold the name.
            Run({{"HSET", RoomKey(l.name), "node", m_id}});
        }
        room.owned = true;
    }
    if (!room.owned) return true;
    // A full, closed or hidden room leaves the lobby's set but keeps its hash, so Locate still
    // finds it. With a maximum of 4, the fourth player takes it out and one leaving puts it back
    // at its old place, as `created` stays the same.
    const bool listed = l.isOpen && l.isVisible && (l.maxPlayers <= 0 || l.players < l.maxPlayers);
    std::vector<std::vector<std::string>> cmds;
    cmds.push_back({"HSET",    RoomKey(l.name),
                    "node",    m_id,
                    "lobby",   l.lobby.name,
                    "ltype",   std::to_string(int(l.lobby.type)),
                    "max",     std::to_string(l.maxPlayers),
                    "players", std::to_string(l.players),
                    "open",    l.isOpen ? "1" : "0",
                    "visible", l.isVisible ? "1" : "0",
                    "cols",    EncodeColumns(l.columns),
                    "props",   EncodeProperties(l.lobbyValues)});
    cmds.push_back({"SADD", NodeRoomsKey(m_id), l.name});
    if (listed)
        cmds.push_back({"ZADD", LobbyKey(l.lobby), std::to_string(int64_t(room.created)), l.name});
    else
        cmds.push_back({"ZREM", LobbyKey(l.lobby), l.name});
    return Run(cmds).size() == cmds.size();
}

// Remembers the listing in any case, but writes it only when Redis is up and no rebuild is due;
// otherwise the rebuild writes the latest one.
void RedisDirectory::Publish(const RoomListing& listing)
{
    auto [it, fresh] = m_rooms.try_emplace(listing.name);
    Local& room = it->second;
    if (!fresh && room.listing == listing) return;
    if (fresh)
    {
        room.created = WallMs();
        // Claim ran for this name just before the room was made.
        room.owned = true;
    }
    room.listing = listing;
    if (Connected() && !m_rebuild) Write(room, false);
}

// Offline, the shared entry stays until a rebuild finds a name that the map no longer has. The key
// of a room not owned names another node and must stay.
void RedisDirectory::Withdraw(const std::string& name)
{
    auto it = m_rooms.find(name);
    if (it == m_rooms.end()) return;
    const Local room = std::move(it->second);
    m_rooms.erase(it);
    if (!Connected() || !room.owned) return;
    Run({{"ZREM", LobbyKey(room.listing.lobby), name},
         {"SREM", NodeRoomsKey(m_id), name},
         {"DEL", RoomKey(name)}});
}

// Grants a name that is free, already ours or held by a node without a heartbeat. If the
// connection breaks on the way it says yes, as a node alone would.
bool RedisDirectory::Claim(const std::string& name)
{
    // Alone, this node can only vouch for its own rooms: the service checked those.
    if (!Connected()) return true;
    auto r = Run({{"HSETNX", RoomKey(name), "node", m_id}, {"HGET", RoomKey(name), "node"}});
    if (r.size() != 2) return true;
    const std::string holder = r[1].str;
    // Ours already: the service found no room of that name here, so it is a leftover of ours.
    if (holder == m_id) return true;
    if (Alive(holder, nullptr)) return false;
    // DEL first, so the dead node's players, properties and other fields do not linger under the
    // new holder.
    Run({{"DEL", RoomKey(name)}, {"HSET", RoomKey(name), "node", m_id}});
    return true;
}

std::optional<std::string> RedisDirectory::Locate(const std::string& name)
{
    if (!Connected()) return std::nullopt;
    auto r = Run({{"HGET", RoomKey(name), "node"}});
    if (r.empty() || r[0].type != REDIS_REPLY_STRING || r[0].str == m_id) return std::nullopt;
    std::string address;
    if (!Alive(r[0].str, &address)) return std::nullopt;
    return address;
}

// Reads the lobby's names, oldest first, then all their hashes in one round trip, and asks for a
// heartbeat only once a room matches.
std::optional<RemoteRoom> RedisDirectory::FindRandom(const engine::net::JoinRandomOptions& options,
                                                     const engine::net::SqlFilter* filter)
{
    if (!Connected()) return std::nullopt;
    auto names = Run({{"ZRANGE", LobbyKey(options.lobby), "0", std::to_string(kLobbyPage - 1)}});
    if (names.empty() || names[0].elements.empty()) return std::nullopt;
    std::vector<std::vector<std::string>> reads;
    for (const Reply& n : names[0].elements)
        reads.push_back(
            {"HMGET", RoomKey(n.str), "node", "max", "players", "open", "visible", "cols", "props"});
    auto rooms = Run(reads);
    if (rooms.size() != reads.size()) return std::nullopt;
    std::unordered_map<std::string, std::optional<std::string>> nodes; // id -> address, when alive
    for (size_t i = 0; i < rooms.size(); ++i)
    {
        const auto& f = rooms[i].elements;
        // The indexes follow the HMGET order above. A room that closed after the names were read
        // comes back as nils and is skipped, as are our own.
        if (f.size() != 7 || f[0].type != REDIS_REPLY_STRING || f[0].str == m_id) continue;
        RoomListing l;
        l.name = names[0].elements[i].str;
        l.lobby = options.lobby;
        if (!engine::ParseNumber(f[1].str, l.maxPlayers) || !engine::ParseNumber(f[2].str, l.players))
            continue;
        l.isOpen = f[3].str == "1";
        l.isVisible = f[4].str == "1";
        l.columns = DecodeColumns(f[5].str);
        l.lobbyValues = DecodeProperties(f[6].str);
        if (!ListingMatches(l, options, filter)) continue;
        // Each node is asked about once, dead ones included: 50 matching rooms on two nodes cost
        // at most two GETs.
        auto [node, fresh] = nodes.try_emplace(f[0].str);
        if (fresh)
        {
            std::string address;
            if (Alive(f[0].str, &address)) node->second = address;
        }
        if (node->second) return RemoteRoom{*node->second, l.name};
    }
    return std::nullopt;
}

void RedisDirectory::Beat(double now)
{
    if (now < m_nextBeat) return;
    // Counted from now, so a stall is followed by one beat and not a burst.
    m_nextBeat = now + 1.0;
    if (!Connected())
    {
        if (now < m_nextConnect) return;
        m_nextConnect = now + m_retryDelay;
        // Doubled before Connect, which sets it back to 1 on success. While Redis stays away the
        // gaps run 1, 2, 4, 8, 8 seconds.
        m_retryDelay = std::min(m_retryDelay * 2, 8.0);
        if (!Connect())
        {
            if (!m_warned)
                Log::Warn(
                    "[RedisDirectory.Beat] Redis at {}:{} does not answer; this node serves its own rooms "
                    "alone until it does",
                    m_host, m_port);
            m_warned = true;
            return;
        }
    }
    // With GET, SET answers with the value it replaced, so one command both renews the heartbeat
    // and tells whether it had expired.
    auto r = Run({{"SET", NodeKey(m_id), m_address, "EX", std::to_string(kNodeTtl), "GET"},
                  {"SADD", kPrefix + "nodes", m_id}});
    if (r.size() != 2) return;
    // No heartbeat of ours was there: Redis started afresh, or it was swept
    // while this node stalled. Either way the shared listing lacks our rooms.
    if (r[0].nil()) m_rebuild = true;
    if (m_rebuild)
    {
        // Cleared before the work: if the connection breaks halfway, the next Connect sets it
        // again.
        m_rebuild = false;
        if (!m_rooms.empty())
            Log::Info("[RedisDirectory.Beat] putting this node's {} rooms back into the shared listing",
                      m_rooms.size());
        // Rooms that closed while Redis was out of reach are still listed there.
        if (auto listed = Run({{"SMEMBERS", NodeRoomsKey(m_id)}}); !listed.empty())
        {
            std::vector<std::string> gone;
            for (const Reply& name : listed[0].elements)
                if (!m_rooms.count(name.str)) gone.push_back(name.str);
            Unlist(m_id, gone);
        }
        for (auto& [name, room] : m_rooms)
            if (!Write(room, true)) break;
    }
    if (now >= m_nextSweep)
    {
        m_nextSweep = now + 2.0;
        Sweep();
    }
}

void RedisDirectory::Sweep()
{
    auto members = Run({{"SMEMBERS", kPrefix + "nodes"}});
    if (members.empty()) return;
    std::vector<std::string> others;
    std::vector<std::vector<std::string>> checks;
    for (const Reply& m : members[0].elements)
        if (m.str != m_id)
        {
            others.push_back(m.str);
            checks.push_back({"EXISTS", NodeKey(m.str)});
        }
    // With no other nodes, `checks` is empty and so is the result: the sizes match and the loop
    // does nothing. After a lost connection they differ, and silence is not taken for death.
    auto alive = Run(checks);
    if (alive.size() != checks.size()) return;
    for (size_t i = 0; i < others.size(); ++i)
    {
        if (alive[i].integer != 0) continue;
        const std::string& dead = others[i];
        auto rooms = Run({{"SMEMBERS", NodeRoomsKey(dead)}});
        if (rooms.empty()) return;
        std::vector<std::string> names;
        for (const Reply& room : rooms[0].elements)
            names.push_back(room.str);
        const size_t removed = Unlist(dead, names);
        // The id leaves the set after its rooms, so a sweep that breaks off earlier finds the node
        // again next time.
        Run({{"DEL", NodeRoomsKey(dead)}, {"SREM", kPrefix + "nodes", dead}});
        Log::Info("[RedisDirectory.Sweep] node {} stopped beating; its {} rooms left the shared listing",
                  dead, removed);
    }
}

// Reads each hash before deleting it, because the lobby's key is built from the lobby and type
// stored there. The count leaves out names whose hash is gone or names another node.
size_t RedisDirectory::Unlist(const std::string& node, const std::vector<std::string>& names)
{
    size_t removed = 0;
    for (const std::string& name : names)
    {
        auto f = Run({{"HMGET", RoomKey(name), "node", "lobby", "ltype"}});
        if (f.empty() || f[0].elements.size() != 3) break;
        const auto& v = f[0].elements;
        Run({{"SREM", NodeRoomsKey(node), name}});
        // A name another node has taken since is that node's now.
        if (v[0].str != node) continue;
        // Write stored the type as a number: "1" reads as SqlFiltered, anything else as Default.
        engine::net::Lobby lobby{v[1].str, v[2].str == "1" ? engine::net::LobbyType::SqlFiltered
                                                           : engine::net::LobbyType::Default};
        Run({{"ZREM", LobbyKey(lobby), name}, {"DEL", RoomKey(name)}});
        ++removed;
    }
    return removed;
}

// Deletes the heartbeat too, so other nodes need not wait for it to expire. Without a connection
// the keys stay until it runs out and another node sweeps.
void RedisDirectory::Stop()
{
    if (Connected())
    {
        std::vector<std::vector<std::string>> cmds;
        for (auto& [name, room] : m_rooms)
            if (room.owned)
            {
                cmds.push_back({"ZREM", LobbyKey(room.listing.lobby), name});
                cmds.push_back({"DEL", RoomKey(name)});
            }
        cmds.push_back({"DEL", NodeRoomsKey(m_id), NodeKey(m_id)});
        cmds.push_back({"SREM", kPrefix + "nodes", m_id});
        Run(cmds);
    }
    m_rooms.clear();
}

} // namespace relay
