/*
 * Picks the data directory from the first source that is set, creates it and returns it.
 */
#include "engine/core/DataDirectory.h"

#include "engine/core/Log.h"

#include <cstdlib>

namespace engine
{

namespace fs = std::filesystem;

fs::path ResolveDataDirectory(const fs::path& flag)
{
    fs::path dir;
    // An empty variable counts as unset, so the next source is tried.
    if (!flag.empty())
        dir = flag;
    else if (const char* env = std::getenv("LEXICLAW_DATA_DIR"); env && *env)
        dir = env;
    else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        dir = fs::path(xdg) / "lexiclaw";
    else if (const char* home = std::getenv("HOME"); home && *home)
        dir = fs::path(home) / ".local/share/lexiclaw";
    else
        dir = fs::current_path() / "lexiclaw-data";
    std::error_code ec;
    // The error_code form does not throw; after a failure the path is still returned.
    fs::create_directories(dir, ec);
    if (ec) Log::Error("[DataDirectory.Resolve] cannot create {}: {}", dir.string(), ec.message());
    return dir;
}

} // namespace engine
