/*
 * Shared typed reads for match rooms, and the in-memory room. Each typed read goes through the
 * virtual Get, so a room kept in a map and one backed by the network convert values alike and
 * differ only in where values come from. LocalMatchRoom applies an update to its map first and
 * then announces the touched keys from inside Set.
 */
#include "game/word/MatchRoom.h"

#include <cmath>

namespace lexiclaw
{

int MatchRoom::GetInt(std::string_view key, int fallback) const
{
    auto v = Get(key);
    if (!v) return fallback;
    if (auto* i = std::get_if<int32_t>(&*v)) return *i;
    // The fraction is cut toward zero, so 2.9 reads as 2 and -2.9 as -2. NaN and infinity have no
    // int value and give the fallback.
    if (auto* f = std::get_if<float>(&*v)) return std::isfinite(*f) ? int(*f) : fallback;
    if (auto* d = std::get_if<double>(&*v)) return std::isfinite(*d) ? int(*d) : fallback;
    return fallback;
}

float MatchRoom::GetFloat(std::string_view key, float fallback) const
{
    auto v = Get(key);
    if (!v) return fallback;
    if (auto* f = std::get_if<float>(&*v)) return *f;
    if (auto* d = std::get_if<double>(&*v)) return float(*d);
    if (auto* i = std::get_if<int32_t>(&*v)) return float(*i);
    return fallback;
}

bool MatchRoom::GetBool(std::string_view key, bool fallback) const
{
    auto v = Get(key);
    if (!v) return fallback;
    // Strict, unlike the number reads: a stored int 1 is not taken as true but gives the fallback.
    if (auto* b = std::get_if<bool>(&*v)) return *b;
    return fallback;
}

std::string MatchRoom::GetString(std::string_view key, std::string fallback) const
{
    auto v = Get(key);
    if (!v) return fallback;
    if (auto* s = std::get_if<std::string>(&*v)) return *s;
    return fallback;
}

std::vector<bool> MatchRoom::GetBoolArray(std::string_view key) const
{
    auto v = Get(key);
    if (!v) return {};
    if (auto* a = std::get_if<std::vector<bool>>(&*v)) return *a;
    return {};
}

std::optional<RoomValue> LocalMatchRoom::Get(std::string_view key) const
{
    auto it = properties.find(key);
    if (it == properties.end()) return std::nullopt;
    return it->second;
}

void LocalMatchRoom::Set(const RoomUpdate& update)
{
    std::vector<std::string> keys;
    keys.reserve(update.size());
    for (const auto& [key, value] : update)
    {
        // A null erases the entry, so a later Get gives nullopt and Has turns false.
        if (std::holds_alternative<std::monostate>(value))
            properties.erase(key);
        else
            properties[key] = value;
        // The key is listed even if its value is the same as before or there was nothing to erase.
        keys.push_back(key);
    }
    // Announced after the whole update is in, so a listener reading two related keys never sees
    // one new and one old.
    if (!keys.empty()) propertiesChanged.Invoke(keys);
}

} // namespace lexiclaw
