/*
 * Holds the preferences as one JSON object in memory, read once at construction and written back
 * by Save. Setters and deletions change only that object and mark it dirty, and Save clears the
 * mark after a successful write. Getters check the stored type, so a key holding text gives the
 * fallback when asked for a number.
 */
#include "engine/core/Prefs.h"

#include "engine/core/Engine.h"
#include "engine/core/FileUtil.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace engine
{

namespace fs = std::filesystem;

Prefs::Prefs(fs::path file) : m_file(std::move(file))
{
    Load();
}

void Prefs::Load()
{
    if (m_file.empty()) return;
    std::error_code ec;
    // No file yet is the normal first start, so it is not logged.
    if (!fs::exists(m_file, ec)) return;
    auto text = ReadFile(m_file);
    // Stays as the reason when the file could not be read; ParseJson replaces it with the parser's
    // message.
    std::string err = "unreadable";
    nlohmann::json j = text ? ParseJson(*text, &err) : nlohmann::json(nlohmann::json::value_t::discarded);
    if (!j.is_discarded() && j.is_object())
    {
        // Booleans, nulls, arrays and objects are left out, and so vanish from the file at the
        // next Save that writes.
        for (auto& [k, v] : j.items())
            if (v.is_number() || v.is_string()) m_values[k] = v;
        return;
    }
    // Keep the damaged file for a bug report; never overwrite an earlier one.
    fs::path aside;
    // Finds the first free number: with ".damaged-1" present, the file becomes ".damaged-2".
    for (int n = 1;; ++n)
    {
        aside = m_file.string() + ".damaged-" + std::to_string(n);
        if (!fs::exists(aside, ec)) break;
    }
    fs::rename(m_file, aside, ec);
    Log::Warn("[Prefs.Load] damaged preferences file {} ({}), moved to {}; starting from defaults",
              m_file.string(), j.is_discarded() ? err : "not an object", aside.string());
}

int Prefs::GetInt(const std::string& key, int fallback) const
{
    auto it = m_values.find(key);
    // Goes through double so that a stored fraction also works: 2.9 reads as 2.
    return (it != m_values.end() && it->is_number()) ? int(it->get<double>()) : fallback;
}

float Prefs::GetFloat(const std::string& key, float fallback) const
{
    auto it = m_values.find(key);
    return (it != m_values.end() && it->is_number()) ? it->get<float>() : fallback;
}

std::string Prefs::GetString(const std::string& key, const std::string& fallback) const
{
    auto it = m_values.find(key);
    return (it != m_values.end() && it->is_string()) ? it->get<std::string>() : fallback;
}

void Prefs::SetInt(const std::string& key, int value)
{
    m_values[key] = value;
    m_dirty = true;
}
void Prefs::SetFloat(const std::string& key, float value)
{
    m_values[key] = value;
    m_dirty = true;
}
void Prefs::SetString(const std::string& key, const std::string& value)
{
    m_values[key] = value;
    m_dirty = true;
}
void Prefs::DeleteKey(const std::string& key)
{
    // Erasing an absent key changes nothing, so it does not cause a write.
    m_dirty |= m_values.erase(key) > 0;
}
void Prefs::DeleteAll()
{
    m_values = nlohmann::json::object();
    m_dirty = true;
}

bool Prefs::Save()
{
    if (!m_dirty || m_file.empty()) return true;
    std::string err;
    if (!WriteFileAtomic(m_file, m_values.dump(2), &err))
    {
        Log::Error("[Prefs.Save] cannot write {}: {}", m_file.string(), err);
        // The dirty mark stays set, so a later Save tries again.
        return false;
    }
    m_dirty = false;
    return true;
}

Prefs& Prefs::Current()
{
    // The empty path makes this one memory-only: its Save succeeds without writing.
    static Prefs fallback{fs::path{}};
    Engine* e = Engine::Current();
    return e ? e->prefs() : fallback;
}

} // namespace engine
