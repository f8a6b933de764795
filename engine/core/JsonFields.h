#pragma once
// Fields of JSON records that may be missing or of the wrong type. Every reader
// gives its fallback then, so one bad field never costs the rest of a record.
#include <nlohmann/json.hpp>

#include <string>

namespace engine
{

/// The string at `key`; `fallback` when `object` is not an object or the field is
/// missing or not a string.
std::string JsonText(const nlohmann::json& object, const char* key, std::string fallback = {});
/// The number at `key` as a float (integers too); `fallback` otherwise.
float JsonNumber(const nlohmann::json& object, const char* key, float fallback = 0.f);
/// The number at `key` as an int: clamped to int's range, a fraction cut off;
/// `fallback` for a missing field, a non-number or NaN.
int JsonInt(const nlohmann::json& object, const char* key, int fallback = 0);
/// The boolean at `key`; `fallback` when it is missing or not a boolean.
bool JsonFlag(const nlohmann::json& object, const char* key, bool fallback = false);

} // namespace engine
