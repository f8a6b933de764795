#pragma once
// The match's view of its network room: room properties with change events, who
// is master, offline mode and the shared clock. The word game reads and writes its
// match settings and deals only through this, so it runs the same in an offline
// room, a test and an online match. The match installs its binding to the
// networking service as the engine service `MatchRoom`; GameController uses that,
// or a LocalMatchRoom of its own when none is installed.
#include "engine/core/Event.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lexiclaw
{

/// A room property value: the types the match settings and deal keys use.
using RoomValue = std::variant<std::monostate, bool, int32_t, float, double, std::string, std::vector<bool>>;
/// Keys and values written together, in one update.
using RoomUpdate = std::vector<std::pair<std::string, RoomValue>>;

class MatchRoom
{
  public:
    virtual ~MatchRoom() = default;

    virtual bool IsOffline() const = 0;
    /// The room's master client (player 0); true offline.
    virtual bool IsMasterClient() const = 0;
    /// This device's player number (0 or 1): its seat in the room, which a master
    /// switch does not change. 0 offline.
    virtual int LocalSeat() const { return IsOffline() || IsMasterClient() ? 0 : 1; }
    /// The service's synchronised time in seconds, the same on both devices.
    virtual double ServerTime() const = 0;
    /// The property, or nullopt when the room has no such key.
    virtual std::optional<RoomValue> Get(std::string_view key) const = 0;
    /// Writes the keys as one update; a null (monostate) value removes its key. The
    /// change is announced through propertiesChanged to every client, the writer too.
    virtual void Set(const RoomUpdate& update) = 0;

    /// The keys that changed in one update.
    engine::Event<const std::vector<std::string>&> propertiesChanged;

    bool Has(std::string_view key) const { return Get(key).has_value(); }
    // Typed reads: a missing key, or one of another type, gives `fallback`. Numbers
    // convert between int and float as the service's own values would.
    int GetInt(std::string_view key, int fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.f) const;
    bool GetBool(std::string_view key, bool fallback = false) const;
    std::string GetString(std::string_view key, std::string fallback = {}) const;
    std::vector<bool> GetBoolArray(std::string_view key) const;
};

/// An offline room held in memory: connected, master, named "local". Updates are
/// applied and announced at once.
class LocalMatchRoom : public MatchRoom
{
  public:
    bool IsOffline() const override { return offline; }
    bool IsMasterClient() const override { return master; }
    double ServerTime() const override { return serverTime; }
    std::optional<RoomValue> Get(std::string_view key) const override;
    void Set(const RoomUpdate& update) override;

    /// Test knobs: an "online" room seen from a given side, with a settable clock.
    bool offline = true;
    bool master = true;
    double serverTime = 0;
    std::map<std::string, RoomValue, std::less<>> properties;
};

} // namespace lexiclaw
