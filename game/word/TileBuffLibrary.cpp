/*
 * Loads one optional template per buff kind and builds buff objects from them. The constructor
 * reads all kinds up front through ReadTemplate, so a kind that failed to load stays empty for the
 * library's lifetime and Instantiate returns null for it. Of keeps the library as an engine
 * service, so later calls reuse the templates already read.
 */
#include "game/word/TileBuffLibrary.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"

#include <memory>

namespace lexiclaw
{

namespace
{
std::optional<TileBuffTemplate> ReadTemplate(const engine::Resources& resources, TileBuffType type)
{
    // The kind's name doubles as its file name, so renaming an entry in kTileBuffNames also
    // changes the path looked up here.
    std::string path = std::string(TileBuffLibrary::kFolder) + std::string(TileBuffTypeName(type));
    if (!resources.Exists(path))
    {
        engine::Log::Warn("[TileBuffLibrary.Load] no template {}", path);
        return std::nullopt;
    }
    nlohmann::json j = resources.LoadJson(path);
    if (j.is_discarded() || !j.is_object())
    {
        engine::Log::Warn("[TileBuffLibrary.Load] template {} is not a JSON object", path);
        return std::nullopt;
    }
    TileBuffTemplate t;
    t.buffType = type;
    // A missing key or a value that is not a JSON integer, such as "3" or 3.5, gives the fallback
    // instead of rejecting the template.
    auto readInt = [&](const char* key, int fallback)
    {
        auto it = j.find(key);
        return it != j.end() && it->is_number_integer() ? it->get<int>() : fallback;
    };
    t.BaseValue = readInt("BaseValue", 0);
    t.MaxValue = readInt("MaxValue", -1);
    // TileBuff treats exactly -1 as uncapped. A cap of -5 left as it is would pull any sum above
    // -5 down to -5.
    if (t.MaxValue < -1) t.MaxValue = -1;
    // The match is exact: a string other than "Debuff" means Buff, and a missing key keeps the
    // default.
    if (auto it = j.find("buffOrDebuff"); it != j.end() && it->is_string())
        t.buffOrDebuff = it->get<std::string>() == "Debuff" ? BuffOrDebuff::Debuff : BuffOrDebuff::Buff;
    if (auto it = j.find("buffIcon"); it != j.end() && it->is_string()) t.buffIcon = it->get<std::string>();
    return t;
}
} // namespace

TileBuffLibrary::TileBuffLibrary(const engine::Resources& resources)
{
    for (int i = 0; i < int(TileBuffType::TILE_BUFF_LAST); ++i)
        m_templates[size_t(i)] = ReadTemplate(resources, TileBuffType(i));
}

TileBuffLibrary& TileBuffLibrary::Of(engine::Engine& engine)
{
    if (auto* lib = engine.GetService<TileBuffLibrary>()) return *lib;
    return engine.SetService(std::make_shared<TileBuffLibrary>(engine.resources()));
}

const std::optional<TileBuffTemplate>& TileBuffLibrary::Template(TileBuffType type) const
{
    // Gives out-of-range kinds, TILE_BUFF_LAST included, an empty optional that outlives the call,
    // since the result is a reference.
    static const std::optional<TileBuffTemplate> none;
    int i = int(type);
    return i >= 0 && i < int(TileBuffType::TILE_BUFF_LAST) ? m_templates[size_t(i)] : none;
}

TileBuff* TileBuffLibrary::Instantiate(TileBuffType type, engine::Transform& parent) const
{
    const auto& t = Template(type);
    if (!t)
    {
        engine::Log::Warn("[TileBuffLibrary.Instantiate] no template for tile buff {}", int(type));
        return nullptr;
    }
    engine::GameObject* go =
        parent.gameObject().scene().CreateObject("TileBuff_" + std::string(TileBuffTypeName(type)), &parent);
    go->transform().SetLocalPosition({0.f, 0.f});
    auto* buff = go->AddComponent<TileBuff>();
    buff->buffType = type;
    buff->BaseValue = t->BaseValue;
    // Matching the two base values keeps TileBuff::Update from taking the template's value for a
    // change. The buff's own value is still 0 here; TileBuffs::ChangeBuff adds the amount
    // afterwards.
    buff->lastBaseValue = t->BaseValue;
    buff->MaxValue = t->MaxValue;
    buff->buffOrDebuff = t->buffOrDebuff;
    buff->buffIcon = t->buffIcon;
    return buff;
}

} // namespace lexiclaw
