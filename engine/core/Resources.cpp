/*
 * Turns resource paths into files under one root and loads them as text or JSON. LoadJson builds
 * on LoadText, which builds on Locate, and each step logs its own failure, so a caller only has to
 * test the result. The static shortcuts go through the current engine, or through a fallback on
 * the default folder when there is none.
 */
#include "engine/core/Resources.h"

#include "engine/core/Engine.h"
#include "engine/core/FileUtil.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdlib>

#ifndef LEXICLAW_SOURCE_DATA
#define LEXICLAW_SOURCE_DATA "data"
#endif

namespace engine
{

namespace fs = std::filesystem;

Resources::Resources(fs::path root) : m_root(std::move(root)) {}

std::optional<fs::path> Resources::Locate(std::string_view path, bool logMissing) const
{
    fs::path rel(path);
    // Joining an absolute path to m_root would drop the root altogether, hence the refusal.
    bool refused = path.empty() || rel.is_absolute();
    // Compares whole path parts, so "a..b" is accepted, while "levels/../Words" is refused
    // although it would stay inside.
    for (auto& part : rel)
        if (part == "..") refused = true;
    if (refused)
    {
        // Logged even when logMissing is false, which silences only the missing-file warning.
        Log::Error("[Resources.Locate] refused resource path '{}'", path);
        return std::nullopt;
    }
    std::error_code ec;
    fs::path full = m_root / rel;
    if (fs::is_regular_file(full, ec)) return full;
    // The exact name has been tried first; after that the order decides, so "x.json" wins over
    // "x.txt".
    for (const char* ext : {".json", ".txt", ".csv"})
    {
        fs::path withExt = full;
        // Appends instead of replacing an extension: "level.v2" becomes "level.v2.json".
        withExt += ext;
        if (fs::is_regular_file(withExt, ec)) return withExt;
    }
    if (logMissing) Log::Warn("[Resources.Locate] missing resource '{}' under {}", path, m_root.string());
    return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view path) const
{
    auto file = Locate(path);
    if (!file) return std::nullopt;
    auto text = ReadFile(*file);
    if (!text) Log::Error("[Resources.LoadText] cannot read {}", file->string());
    return text;
}

nlohmann::json ParseJson(std::string_view text, std::string* error)
{
    try
    {
        return nlohmann::json::parse(text.begin(), text.end());
    }
    catch (const nlohmann::json::exception& e)
    {
        if (error) *error = e.what();
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
}

nlohmann::json Resources::LoadJson(std::string_view path) const
{
    auto text = LoadText(path);
    // LoadText has already logged the reason.
    if (!text) return nlohmann::json(nlohmann::json::value_t::discarded);
    std::string err;
    auto j = ParseJson(*text, &err);
    if (j.is_discarded()) Log::Error("[Resources.LoadJson] malformed JSON in '{}': {}", path, err);
    return j;
}

std::vector<std::string> Resources::List(std::string_view folder) const
{
    std::vector<std::string> out;
    auto dir =
        folder.empty() ? std::optional<fs::path>(m_root) : std::optional<fs::path>(m_root / fs::path(folder));
    std::error_code ec;
    // A missing folder gives an empty list, without a log line.
    if (!fs::is_directory(*dir, ec)) return out;
    for (auto& e : fs::directory_iterator(*dir, ec))
        if (e.is_regular_file()) out.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

Resources& Resources::Current()
{
    // The folder is chosen at the first call; a later change of the environment does not move it.
    static Resources fallback(DefaultContentDir());
    Engine* e = Engine::Current();
    return e ? e->resources() : fallback;
}

std::optional<std::string> Resources::Text(std::string_view path)
{
    return Current().LoadText(path);
}
nlohmann::json Resources::Json(std::string_view path)
{
    return Current().LoadJson(path);
}

fs::path DefaultContentDir()
{
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("LEXICLAW_DATA"); env && *env) return env;
    return LEXICLAW_SOURCE_DATA;
}

} // namespace engine
