#pragma once
// Stored preferences: key -> int, float or string, in one JSON file in the data
// directory ("prefs.json"). Changes stay in memory until Save(), which replaces the
// file atomically. A damaged file is moved aside (kept as "prefs.json.damaged-N")
// and the game starts from defaults.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace engine
{

class Prefs
{
  public:
    /// Reads `file` now; an empty path keeps preferences in memory only.
    explicit Prefs(std::filesystem::path file);

    int GetInt(const std::string& key, int fallback = 0) const;
    float GetFloat(const std::string& key, float fallback = 0.f) const;
    std::string GetString(const std::string& key, const std::string& fallback = {}) const;
    bool HasKey(const std::string& key) const { return m_values.contains(key); }
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);
    void DeleteKey(const std::string& key);
    void DeleteAll();

    /// Writes the file if anything changed. Returns false (logged) if it could not.
    bool Save();
    bool dirty() const { return m_dirty; }
    const std::filesystem::path& file() const { return m_file; }

    /// The current engine's preferences.
    static Prefs& Current();

  private:
    void Load();
    std::filesystem::path m_file;
    nlohmann::json m_values = nlohmann::json::object();
    bool m_dirty = false;
};

} // namespace engine
