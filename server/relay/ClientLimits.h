#pragma once
// The relay's own limits on what one client may send, on top of the room
// service's checks: message rates, failed joins by room code, nicknames and who
// may write which room property. Plain values and functions, so each rule is
// tested alone. Threading: the relay's loop thread.
#include "engine/net/Value.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace relay
{

/// Tokens refill at `rate` per second up to `burst`; each message takes one.
class TokenBucket
{
  public:
    TokenBucket(double rate = 0, double burst = 0) : m_rate(rate), m_burst(burst), m_tokens(burst) {}
    /// False when the bucket is empty at time `now` (seconds): drop the message.
    bool Take(double now);

  private:
    double m_rate;
    double m_burst;
    double m_tokens;
    double m_last = -1;
};

/// Failed attempts per key (a client, an address) within a sliding window.
class AttemptLog
{
  public:
    AttemptLog(int limit, double window) : m_limit(limit), m_window(window) {}
    void Record(const std::string& key, double now);
    /// The key has used up its tries for now.
    bool Blocked(const std::string& key, double now);
    /// Forgets keys with no attempt inside the window.
    void Prune(double now);

  private:
    int m_limit;
    double m_window;
    std::unordered_map<std::string, std::deque<double>> m_times;
};

constexpr size_t kMaxNicknameChars = 32;
/// At most 32 characters, valid UTF-8, none of them a control character.
bool NicknameAllowed(std::string_view name);
/// The name cut to what is allowed: control characters and broken bytes go, at
/// most 32 characters stay.
std::string CleanNickname(std::string_view name);

/// Player number named by a key such as "LastWordPlayAt1", or -1.
int PlayerNamedByKey(std::string_view key);
/// Keys only the room's master client writes: the match settings and "C0".
bool MasterOnlyKey(std::string_view key);

/// Splits a room-property update into what `seat` (the writer's player number)
/// may write and the keys refused; `isMaster`: the writer is the master client.
engine::net::Properties AllowedRoomWrites(const engine::net::Properties& update, int seat, bool isMaster,
                                          std::string& refusedKeys);

} // namespace relay
