#pragma once
// Whole-file reads and crash-safe writes.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine
{

/// The file's bytes, or nullopt if it cannot be read.
std::optional<std::string> ReadFile(const std::filesystem::path& path);

/// Writes `content` to "<path>.tmp", flushes it to disk, then renames it over
/// `path`, so a crash at any moment leaves either the old or the new file whole.
/// On failure returns false, leaves `path` untouched and says why in `error`.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view content,
                     std::string* error = nullptr);

} // namespace engine
