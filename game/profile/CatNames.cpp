/*
 * Builds random cat names from a rule and named word sets. Shipped loads both from the resource,
 * through Parse, or falls back on the built-in names; Generate then walks the rule and draws the
 * words, and GenerateCatName joins the two with the engine's default random source.
 */
#include "game/profile/CatNames.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace lexiclaw
{

namespace
{

CatNames BuiltInNames()
{
    CatNames n;
    n.rule = "%100first%100last";
    n.sets = {{"first", {"Happy", "Jolly", "Brave", "Tiny", "Zany"}},
              {"last", {"Luna", "Milo", "Coco", "Leo", "Kiki"}}};
    return n;
}

} // namespace

std::optional<CatNames> CatNames::Parse(const std::string& json)
{
    auto j = nlohmann::json::parse(json, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("rule") || !j["rule"].is_string() ||
        !j.contains("sets") || !j["sets"].is_object())
        return std::nullopt;
    CatNames n;
    n.rule = j["rule"].get<std::string>();
    for (auto& [name, list] : j["sets"].items())
    {
        // One set that is not an array rejects the whole text, while entries that are not strings
        // are merely left out.
        if (!list.is_array()) return std::nullopt;
        std::vector<std::string> words;
        for (auto& w : list)
            if (w.is_string()) words.push_back(w.get<std::string>());
        n.sets.emplace_back(name, std::move(words));
    }
    return n;
}

const CatNames& CatNames::Shipped()
{
    // Settled once, by the first call: if no engine is current then, the built-in names stay for
    // the rest of the run.
    static const CatNames names = []
    {
        if (engine::Engine* e = engine::Engine::Current())
            if (auto text = e->resources().LoadText(kResource))
                if (auto parsed = Parse(*text)) return *parsed;
        engine::Log::Warn("[CatNames.Shipped] no readable {}; using the built-in names", kResource);
        return BuiltInNames();
    }();
    return names;
}

const std::vector<std::string>* CatNames::Set(const std::string& name) const
{
    for (auto& [n, words] : sets)
        if (n == name) return &words;
    return nullptr;
}

// With "%50first%100last" the first piece gives chance 50 and set "first", ending at the second
// percent sign; the next gives 100 and "last".
std::string CatNames::Generate(engine::Random& random) const
{
    std::string out;
    size_t i = 0;
    while (i < rule.size())
    {
        // Text before the first percent sign is skipped, not copied.
        if (rule[i] != '%')
        {
            ++i;
            continue;
        }
        ++i;
        int chance = 0;
        while (i < rule.size() && std::isdigit(static_cast<unsigned char>(rule[i])))
            chance = chance * 10 + (rule[i++] - '0');
        size_t end = rule.find('%', i);
        if (end == std::string::npos) end = rule.size();
        const std::string setName = rule.substr(i, end - i);
        i = end;
        const auto* words = Set(setName);
        if (!words || words->empty()) continue;
        // A draw at or above the chance drops the piece, so a piece without digits, chance 0,
        // never appears.
        if (random.Range(0, 100) >= chance) continue;
        out += (*words)[size_t(random.Range(0, int(words->size())))];
    }
    std::replace(out.begin(), out.end(), '_', ' ');
    return out;
}

std::string GenerateCatName()
{
    return CatNames::Shipped().Generate(engine::Random::Default());
}

} // namespace lexiclaw
