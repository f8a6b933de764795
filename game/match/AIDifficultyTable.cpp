/*
 * Loads named lists of numbers from JSON text and answers lookups by name and 1-based level. Awake
 * fills the table from the resource unless lists were passed to the constructor, and a successful
 * ReadJson replaces the previous content.
 */
#include "game/match/AIDifficultyTable.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace lexiclaw
{

void AIDifficultyTable::Awake()
{
    if (m_given) return;
    engine::Engine* e = engine::Engine::Current();
    const auto text = e ? e->resources().LoadText(kResource) : std::nullopt;
    if (!text || !ReadJson(*text))
        engine::Log::Error(
            "[AIDifficultyTable.Awake] no readable difficulty table '{}'; the opponent will not play",
            kResource);
}

bool AIDifficultyTable::ReadJson(const std::string& text)
{
    // With exceptions turned off, broken text yields a discarded value, which is not an object;
    // the return comes before clear(), so the old lists survive.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return false;
    lists.clear();
    for (auto it = j.begin(); it != j.end(); ++it)
    {
        if (!it.value().is_array())
        {
            if (it.key().rfind('_', 0) != 0) // "_comment" and friends
                engine::Log::Warn("[AIDifficultyTable.ReadJson] '{}' is not a list of numbers", it.key());
            continue;
        }
        std::vector<float> values;
        bool ok = true;
        for (const auto& v : it.value())
        {
            if (!v.is_number())
            {
                ok = false;
                break;
            }
            values.push_back(v.get<float>());
        }
        // One entry that is not a number rejects the whole list, since dropping it alone would
        // shift later levels.
        if (ok && !values.empty())
            lists[it.key()] = std::move(values);
        else
            engine::Log::Warn("[AIDifficultyTable.ReadJson] '{}' is not a list of numbers", it.key());
    }
    return true;
}

float AIDifficultyTable::Lookup(const std::string& name, int level) const
{
    const auto it = lists.find(name);
    if (it == lists.end() || it->second.empty())
    {
        engine::Log::Warn("[AIDifficultyTable.Lookup] no list named '{}'", name);
        return -1.f;
    }
    const auto& v = it->second;
    // With 5 entries, level 1 reads index 0, level 9 index 4 and level 0 index 0.
    const int index = std::clamp(level - 1, 0, int(v.size()) - 1);
    return v[size_t(index)];
}

int AIDifficultyTable::LevelCount() const
{
    size_t n = 0;
    for (const auto& [k, v] : lists)
        n = std::max(n, v.size());
    return int(n);
}

} // namespace lexiclaw
