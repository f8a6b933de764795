#pragma once
// Where the save file, preferences and logs live: the --data-dir flag, else
// LEXICLAW_DATA_DIR, else $XDG_DATA_HOME/lexiclaw, else ~/.local/share/lexiclaw.
#include <filesystem>

namespace engine
{

/// Resolves and creates the data directory. `flag` is the --data-dir value, if any.
std::filesystem::path ResolveDataDirectory(const std::filesystem::path& flag = {});

} // namespace engine
