/*
 * Decides what a relay client may send and cleans up what it may not. The two time-based limits
 * keep their state between calls and take the time from the caller, in seconds that must not run
 * backwards. The nickname checks share one UTF-8 walk, so a cleaned name also passes the strict
 * check. Room writes are sorted key by key, by the writer's seat and whether it is the master.
 */
#include "server/relay/ClientLimits.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace relay
{

bool TokenBucket::Take(double now)
{
    // A negative m_last marks a bucket not used yet, which is still full. With rate 10 and burst
    // 20, an emptied bucket holds 5 tokens half a second later, and never more than 20.
    if (m_last >= 0) m_tokens = std::min(m_burst, m_tokens + (now - m_last) * m_rate);
    // Moved on even when the message is refused: the time up to now is already credited, and part
    // tokens are kept.
    m_last = now;
    if (m_tokens < 1) return false;
    m_tokens -= 1;
    return true;
}

void AttemptLog::Record(const std::string& key, double now)
{
    auto& times = m_times[key];
    times.push_back(now);
    // Times are appended in order, so the oldest is in front. An attempt exactly `m_window` old no
    // longer counts.
    while (!times.empty() && times.front() <= now - m_window)
        times.pop_front();
}

bool AttemptLog::Blocked(const std::string& key, double now)
{
    auto it = m_times.find(key);
    if (it == m_times.end()) return false;
    auto& times = it->second;
    while (!times.empty() && times.front() <= now - m_window)
        times.pop_front();
    return int(times.size()) >= m_limit;
}

void AttemptLog::Prune(double now)
{
    // Record and Blocked leave a key's entry in place even when its list is empty, so only this
    // keeps the map from growing with each new key.
    for (auto it = m_times.begin(); it != m_times.end();)
    {
        auto& times = it->second;
        while (!times.empty() && times.front() <= now - m_window)
            times.pop_front();
        it = times.empty() ? m_times.erase(it) : std::next(it);
    }
}

namespace
{

// Length of the UTF-8 sequence starting at `s[i]`, or 0 when it is broken.
size_t SequenceLength(std::string_view s, size_t i)
{
    const auto c = uint8_t(s[i]);
    // The lead byte's top bits give the length: 0xE2 shifted by 4 is 0xE, so 3 bytes. A
    // continuation byte such as 0x80 matches none and gives 0.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((uint8_t(s[i + k]) & 0xC0) != 0x80) return 0;
    return n;
}

bool Printable(std::string_view s, size_t i, size_t n)
{
    if (n > 1) return !(n == 2 && uint8_t(s[i]) == 0xC2 && uint8_t(s[i + 1]) < 0xA0); // C1 controls
    const auto c = uint8_t(s[i]);
    return c >= 0x20 && c != 0x7F;
}

} // namespace

bool NicknameAllowed(std::string_view name)
{
    // Counts characters, not bytes, so 32 four-byte characters (128 bytes) pass. An empty name
    // passes too.
    size_t chars = 0;
    for (size_t i = 0; i < name.size();)
    {
        const size_t n = SequenceLength(name, i);
        if (n == 0 || !Printable(name, i, n)) return false;
        i += n;
        if (++chars > kMaxNicknameChars) return false;
    }
    return true;
}

std::string CleanNickname(std::string_view name)
{
    std::string out;
    size_t chars = 0;
    for (size_t i = 0; i < name.size() && chars < kMaxNicknameChars;)
    {
        const size_t n = SequenceLength(name, i);
        if (n == 0)
        {
            // Skips one byte only, so reading resumes at the next good character: 'a', 0xFF, 'b'
            // becomes "ab".
            ++i;
            continue;
        }
        if (Printable(name, i, n))
        {
            out.append(name.substr(i, n));
            ++chars;
        }
        i += n;
    }
    return out;
}

int PlayerNamedByKey(std::string_view key)
{
    constexpr std::string_view prefix = "LastWordPlayAt";
    if (key.size() <= prefix.size() || key.substr(0, prefix.size()) != prefix) return -1;
    std::string_view digits = key.substr(prefix.size());
    int n = -1;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // "LastWordPlayAt1" gives 1; trailing text, a negative number or one too big for int gives -1.
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size() || n < 0) return -1;
    return n;
}

bool MasterOnlyKey(std::string_view key)
{
    // The size must match the list: spare slots would be empty views, and an empty key would match
    // them.
    static constexpr std::array<std::string_view, 22> keys = {
        "NumTiles",
        "MinLettersUsed",
        "MaxLettersUsed",
        "PlayerHealth",
        "TileRefresh",
        "TroopSpeed",
        "HurtOnFailed",
        "SuddenDeath",
        "UniqueWordsOnly",
        "SingleLaneOnly",
        "RandomTileLengths",
        "RandomTileLengthsMin",
        "RandomTileLengthsMax",
        "RequiresPalindrome",
        "ModeKillXTroops",
        "WordMode",
        "AIDifficulty",
        "GameTimer",
        "RequireUseAllTiles",
        "ItemsEnabledList",
        "C0",
        "mm_mode",
    };
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return true;
    // Every lobby-visible column is the master's, like "C0".
    return key.size() == 2 && key[0] == 'C' && key[1] >= '0' && key[1] <= '9';
}

engine::net::Properties AllowedRoomWrites(const engine::net::Properties& update, int seat, bool isMaster,
                                          std::string& refusedKeys)
{
    engine::net::Properties allowed;
    refusedKeys.clear();
    for (const auto& [key, value] : update)
    {
        const int named = PlayerNamedByKey(key);
        // A key naming a player belongs to that seat alone; even the master may not write
        // another's.
        const bool ok = named >= 0 ? named == seat : (!MasterOnlyKey(key) || isMaster);
        if (ok)
            allowed.emplace(key, value);
        else
            refusedKeys += (refusedKeys.empty() ? "" : ", ") + key;
    }
    return allowed;
}

} // namespace relay
