#pragma once
// The text form of the save file: "02", 32 hex digits of the body's 128-bit hash
// (XXH3-128), then the body, a compact JSON object. Pure functions, no files, so the
// store and cloud save read and write exactly the same form.
#include "game/profile/SaveSection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lexiclaw
{

struct SaveHash
{
    uint64_t high = 0;
    uint64_t low = 0;

    bool IsZero() const { return high == 0 && low == 0; }
    bool operator==(const SaveHash&) const = default;
    /// 32 lower-case hex digits, high half first.
    std::string ToHex() const;
    /// Parses exactly 32 hex digits (either case); nullopt otherwise.
    static std::optional<SaveHash> FromHex(std::string_view hex);
};

namespace savefile
{

inline constexpr int kVersion = 2;
inline constexpr size_t kHeaderLength = 34;

SaveHash Hash(std::string_view body);

/// Compact JSON: no whitespace, members in insertion order, numbers in plain
/// decimal notation, invalid UTF-8 in texts replaced rather than refused.
std::string WriteCompact(const SaveJson& value);

/// Header plus body, as stored.
std::string Compose(std::string_view body, const SaveHash& hash);

enum class ReadStatus
{
    Loaded,  ///< body parsed; `hash` is its hash
    Nothing, ///< the text holds no object; leave the file alone
    Discard, ///< foreign version, hash mismatch or not JSON; `error` says which
};

struct ReadResult
{
    ReadStatus status = ReadStatus::Nothing;
    SaveJson body;
    SaveHash hash;
    std::string error;
    bool parseError = false; ///< Discard because the text is not JSON
    bool hadHeader = false;
};

/// Reads a whole file's text (or a cloud copy): with a header when it has one,
/// else as bare JSON (files from before the header).
ReadResult Read(std::string_view text);

} // namespace savefile

namespace savefile
{
/// A member read "as integer": numbers (fractions cut off, clamped to 32 bits);
/// anything else, including an absent member, is 0.
int32_t AsInt(const SaveJson& value);
int32_t AsInt(const SaveJson& object, const char* key);
/// True when `object` has `key` holding JSON null.
bool IsNull(const SaveJson& object, const char* key);
} // namespace savefile

} // namespace lexiclaw
