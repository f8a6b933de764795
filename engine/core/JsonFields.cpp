/*
 * Every reader looks its value up through one helper, which gives a null pointer for a non-object
 * or a missing key, then checks the stored type before converting. No reader converts between
 * types: the text "5" is not taken as a number.
 */
#include "engine/core/JsonFields.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace engine
{

namespace
{

const nlohmann::json* Field(const nlohmann::json& object, const char* key)
{
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

} // namespace

std::string JsonText(const nlohmann::json& object, const char* key, std::string fallback)
{
    const nlohmann::json* f = Field(object, key);
    return f && f->is_string() ? f->get<std::string>() : fallback;
}

float JsonNumber(const nlohmann::json& object, const char* key, float fallback)
{
    const nlohmann::json* f = Field(object, key);
    return f && f->is_number() ? f->get<float>() : fallback;
}

int JsonInt(const nlohmann::json& object, const char* key, int fallback)
{
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    const nlohmann::json* f = Field(object, key);
    if (!f || !f->is_number()) return fallback;
    // Unsigned values go first because is_number_integer() is true for them too, and one above
    // int64's range would turn negative there. 3000000000 becomes 2147483647.
    if (f->is_number_unsigned()) return int(std::min<uint64_t>(f->get<uint64_t>(), uint64_t(kMax)));
    if (f->is_number_integer()) return int(std::clamp<int64_t>(f->get<int64_t>(), kMin, kMax));
    const double d = f->get<double>();
    // Clamping comes before the cast, since converting an out-of-range double to int is undefined:
    // 1e12 gives 2147483647, -2.7 gives -2.
    return std::isnan(d) ? fallback : int(std::clamp(d, double(kMin), double(kMax)));
}

bool JsonFlag(const nlohmann::json& object, const char* key, bool fallback)
{
    const nlohmann::json* f = Field(object, key);
    return f && f->is_boolean() ? f->get<bool>() : fallback;
}

} // namespace engine
