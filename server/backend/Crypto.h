#pragma once
// Secrets of the service: tickets and ids come from the kernel's random source,
// and only their SHA-256 digests are stored, so a copy of the database does not
// let anyone sign in.
#include <string>
#include <string_view>

namespace backend
{

/// `bytes` random bytes from getrandom(), as lower-case hex (2 characters a byte).
/// Throws std::runtime_error when the kernel refuses (never expected in practice).
std::string RandomHex(size_t bytes);

/// SHA-256 of `text` as 64 lower-case hex characters.
std::string Sha256Hex(std::string_view text);

} // namespace backend
