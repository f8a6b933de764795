#pragma once
// Read-only game content under data/, looked up by resource path such as
// "Words/listofwords_5" or "levels/story/level01.json". A name without an
// extension also finds the file with ".json", ".txt" or ".csv". Paths that leave the
// content folder are refused.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine
{

class Resources
{
  public:
    explicit Resources(std::filesystem::path root);

    const std::filesystem::path& root() const { return m_root; }
    /// The file for `path`, or nullopt (logged) if there is none or it is refused.
    std::optional<std::filesystem::path> Locate(std::string_view path, bool logMissing = true) const;
    bool Exists(std::string_view path) const { return Locate(path, false).has_value(); }
    /// The text, or nullopt with a log line naming the file.
    std::optional<std::string> LoadText(std::string_view path) const;
    /// Parsed JSON, or a discarded value (is_discarded()) with a log line naming the file.
    nlohmann::json LoadJson(std::string_view path) const;
    /// File names (without folder) directly in `folder`, sorted.
    std::vector<std::string> List(std::string_view folder) const;

    /// Shortcuts to the current engine's resources.
    static std::optional<std::string> Text(std::string_view path);
    static nlohmann::json Json(std::string_view path);
    static Resources& Current();

  private:
    std::filesystem::path m_root;
};

/// Parses JSON text without throwing; a discarded value on error, with the error in `error`.
nlohmann::json ParseJson(std::string_view text, std::string* error = nullptr);

/// The content folder: LEXICLAW_DATA, else the source tree's data/.
std::filesystem::path DefaultContentDir();

} // namespace engine
