#include "game/profile/CustomizationDataManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

namespace lexiclaw
{

namespace
{

using nlohmann::json;

std::string Text(const json& o, const char* key)
{
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) {
                                                  return std::tolower(static_cast<unsigned char>(x)) ==
                                                         std::tolower(static_cast<unsigned char>(y));
                                              });
}

// Exact enum names, or the number of a value; anything else means no lock.
std::optional<UnlockType> ParseUnlockType(const json& v)
{
    if (v.is_string())
    {
        const std::string& s = v.get_ref<const std::string&>();
        if (s == "None" || s == "0") return UnlockType::None;
        if (s == "Achievement" || s == "1") return UnlockType::Achievement;
        if (s == "Never" || s == "2") return UnlockType::Never;
    }
    else if (v.is_number_integer())
    {
        const auto n = v.get<int64_t>();
        if (n >= 0 && n <= 2) return UnlockType(n);
    }
    return std::nullopt;
}

void ReadCommon(const json& o, CustomizationData& d)
{
    d.name = Text(o, "name");
    d.previewImage = Text(o, "previewImage");
    d.unlockType = UnlockType::None;
    if (auto it = o.find("unlockType"); it != o.end())
        if (auto t = ParseUnlockType(*it))
        {
            d.unlockType = *t;
            d.unlockParam = Text(o, "unlockParam");
        }
}

template <typename T, typename Fill>
void ReadList(const json& root, const char* key, std::vector<T>& out, Fill&& fill)
{
    auto it = root.find(key);
    if (it == root.end() || !it->is_array()) return;
    for (const json& o : *it)
    {
        if (!o.is_object()) continue;
        T d;
        ReadCommon(o, d);
        fill(o, d);
        out.push_back(std::move(d));
    }
}

template <typename T> const T* Find(const std::vector<T>& list, const std::string& name)
{
    if (name.empty()) return nullptr;
    for (const T& d : list)
        if (EqualsIgnoreCase(d.name, name)) return &d;
    return nullptr;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

CustomizationDataManager::CustomizationDataManager(std::string fileContents, ArtLookup art)
    : customizationFileContents(std::move(fileContents)), m_art(std::move(art))
{
    std::string error;
    const json root = engine::ParseJson(customizationFileContents, &error);
    if (root.is_discarded() || !root.is_object())
    {
        engine::Log::Error("[CustomizationDataManager.Parse] customization file unreadable: {}",
                           error.empty() ? std::string("not a JSON object") : error);
        return;
    }
    ReadList(root, "avatars", avatars, [](const json& o, AvatarData& d) { d.sounds = Text(o, "sounds"); });
    ReadList(root, "troops", troops,
             [](const json& o, TroopCustomizationData& d) { d.troopData = Text(o, "troopData"); });
    ReadList(root, "houses", houses,
             [](const json& o, HouseData& d)
             {
                 d.playerHouseImage = Text(o, "playerHouseImage");
                 d.playerFenceImage = Text(o, "playerFenceImage");
                 d.enemyHouseImage = Text(o, "enemyHouseImage");
                 d.enemyFenceImage = Text(o, "enemyFenceImage");
                 d.enemyFenceBGColor = Text(o, "enemyFenceBGColor");
                 if (d.previewImage.empty()) d.previewImage = d.enemyHouseImage;
             });
    if (!houses.empty())
    {
        const HouseData first = houses.front();
        for (HouseData& h : houses)
        {
            if (h.enemyFenceImage.empty()) h.enemyFenceImage = first.enemyFenceImage;
            if (h.playerFenceImage.empty()) h.playerFenceImage = first.playerFenceImage;
        }
    }
}

const AvatarData* CustomizationDataManager::GetAvatarData(const std::string& name) const
{
    return Find(avatars, name);
}
const TroopCustomizationData*
CustomizationDataManager::GetTroopCustomizationData(const std::string& name) const
{
    return Find(troops, name);
}
const HouseData* CustomizationDataManager::GetHouseData(const std::string& name) const
{
    return Find(houses, name);
}

const CustomizationData* CustomizationDataManager::GetCustomizationData(CustomizationType type,
                                                                        const std::string& name) const
{
    switch (type)
    {
    case CustomizationType::Avatar:
        return GetAvatarData(name);
    case CustomizationType::Troops:
        return GetTroopCustomizationData(name);
    case CustomizationType::House:
        return GetHouseData(name);
    }
    return nullptr;
}

bool CustomizationDataManager::IsValidCustomization(CustomizationType type, const std::string& name) const
{
    return GetCustomizationData(type, name) != nullptr;
}

std::string CustomizationDataManager::GetDefaultAvatar() const
{
    return avatars.empty() ? "" : avatars.front().name;
}
std::string CustomizationDataManager::GetDefaultTroops() const
{
    return troops.empty() ? "" : troops.front().name;
}
std::string CustomizationDataManager::GetDefaultHouse() const
{
    return houses.empty() ? "" : houses.front().name;
}

std::vector<std::string> CustomizationDataManager::Art(const std::string& id) const
{
    if (id.empty()) return {};
    return m_art ? m_art(id) : DefaultArtLookup(id);
}

std::vector<std::string> CustomizationDataManager::DefaultArtLookup(const std::string& id)
{
    // Ids are content names; anything that could walk out of the art folder is refused.
    if (id.empty() || id.find_first_of("/\\") != std::string::npos || id.find("..") != std::string::npos)
        return {};
    engine::Engine* e = engine::Engine::Current();
    if (!e) return {};
    const engine::Resources& res = e->resources();
    const std::string base = "art/customizations/" + id;
    if (res.Exists(base + ".svg")) return {"customizations/" + id};
    std::vector<std::string> frames;
    for (int i = 1; i <= 64; ++i)
    {
        const std::string frame = id + "-" + std::to_string(i);
        if (!res.Exists("art/customizations/" + frame + ".svg")) break;
        frames.push_back("customizations/" + frame);
    }
    return frames;
}

std::string CustomizationDataManager::GetPreviewSprite(const CustomizationData* entry) const
{
    if (!entry) return {};
    std::vector<std::string> frames = Art(entry->previewImage);
    return frames.empty() ? std::string() : frames.front();
}

std::vector<std::string> CustomizationDataManager::GetPreviewSequence(const CustomizationData* entry) const
{
    return entry ? Art(entry->previewImage) : std::vector<std::string>{};
}

std::string CustomizationDataManager::GetCustomizationSprite(const std::string& id) const
{
    std::vector<std::string> frames = Art(id);
    return frames.empty() ? std::string() : frames.front();
}

std::string CustomizationDataManager::GetAvatarSprite(const std::string& name) const
{
    const AvatarData* a = GetAvatarData(name);
    if (!a) a = GetAvatarData(GetDefaultAvatar());
    return GetPreviewSprite(a);
}

std::string CustomizationDataManager::GetTroopDataId(const std::string& name) const
{
    const TroopCustomizationData* t = GetTroopCustomizationData(name);
    return t ? t->troopData : std::string();
}

bool CustomizationDataManager::GetPlayerHouseSprites(const std::string& name, std::string& house,
                                                     std::string& fence) const
{
    house.clear();
    fence.clear();
    const HouseData* h = GetHouseData(name);
    if (!h) return false;
    house = GetCustomizationSprite(h->playerHouseImage);
    fence = GetCustomizationSprite(h->playerFenceImage);
    return true;
}

bool CustomizationDataManager::GetEnemyHouseSprites(const std::string& name, std::string& house,
                                                    std::string& fence, engine::Color& bgFenceColor) const
{
    bgFenceColor = engine::Color::White();
    house.clear();
    fence.clear();
    const HouseData* h = GetHouseData(name);
    if (!h) return false;
    house = GetCustomizationSprite(h->enemyHouseImage);
    fence = GetCustomizationSprite(h->enemyFenceImage);
    engine::Color c;
    if (ParseHtmlColor(h->enemyFenceBGColor, c)) bgFenceColor = c;
    return true;
}

bool CustomizationDataManager::ParseHtmlColor(const std::string& text, engine::Color& out)
{
    if (text.empty()) return false;
    if (text[0] == '#')
    {
        const std::string hex = text.substr(1);
        const size_t n = hex.size();
        if (n != 3 && n != 4 && n != 6 && n != 8) return false;
        int v[8];
        for (size_t i = 0; i < n; ++i)
            if ((v[i] = HexDigit(hex[i])) < 0) return false;
        auto channel = [&](size_t i)
        { return n <= 4 ? float(v[i] * 17) / 255.f : float(v[2 * i] * 16 + v[2 * i + 1]) / 255.f; };
        const bool alpha = n == 4 || n == 8;
        out = engine::Color{channel(0), channel(1), channel(2), alpha ? channel(3) : 1.f};
        return true;
    }
    static const std::pair<const char*, engine::Color> kNames[] = {
        {"red", {1, 0, 0, 1}},
        {"cyan", {0, 1, 1, 1}},
        {"blue", {0, 0, 1, 1}},
        {"darkblue", {0, 0, 0.627f, 1}},
        {"lightblue", {0.678f, 0.847f, 0.902f, 1}},
        {"purple", {0.502f, 0, 0.502f, 1}},
        {"yellow", {1, 1, 0, 1}},
        {"lime", {0, 1, 0, 1}},
        {"fuchsia", {1, 0, 1, 1}},
        {"white", {1, 1, 1, 1}},
        {"silver", {0.753f, 0.753f, 0.753f, 1}},
        {"grey", {0.502f, 0.502f, 0.502f, 1}},
        {"gray", {0.502f, 0.502f, 0.502f, 1}},
        {"black", {0, 0, 0, 1}},
        {"orange", {1, 0.647f, 0, 1}},
        {"brown", {0.647f, 0.165f, 0.165f, 1}},
        {"maroon", {0.502f, 0, 0, 1}},
        {"green", {0, 0.502f, 0, 1}},
        {"olive", {0.502f, 0.502f, 0, 1}},
        {"navy", {0, 0, 0.502f, 1}},
        {"teal", {0, 0.502f, 0.502f, 1}},
        {"aqua", {0, 1, 1, 1}},
        {"magenta", {1, 0, 1, 1}},
    };
    for (const auto& [n, c] : kNames)
        if (EqualsIgnoreCase(text, n))
        {
            out = c;
            return true;
        }
    return false;
}

} // namespace lexiclaw
