/*
 * Reads the avatars, troop skins and houses from JSON once, in the constructor, and afterwards
 * answers lookups by name and turns art ids into sprite names. The typed getters share one search,
 * and GetCustomizationData picks among them by type. Sprite queries go through Art, which asks the
 * lookup given at construction or else DefaultArtLookup. The getters return pointers into the
 * three lists, so these hold only while the lists stay unchanged.
 */
#include "game/profile/CustomizationDataManager.h"

#include "engine/core/ColorParse.h"
#include "engine/core/Engine.h"
#include "engine/core/JsonFields.h"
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

using engine::JsonText;

using nlohmann::json;

// The lengths are compared first because std::equal reads as many characters of b as a has. The
// casts matter: std::tolower is undefined for negative char values.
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
        // Checked before the cast, so a number such as 3 is refused rather than becoming an enum
        // value with no name.
        if (n >= 0 && n <= 2) return UnlockType(n);
    }
    return std::nullopt;
}

// An absent or unrecognised unlock type leaves the entry available from the start, and its
// unlockParam is then not read.
void ReadCommon(const json& o, CustomizationData& d)
{
    d.name = JsonText(o, "name");
    d.previewImage = JsonText(o, "previewImage");
    d.unlockType = UnlockType::None;
    if (auto it = o.find("unlockType"); it != o.end())
        if (auto t = ParseUnlockType(*it))
        {
            d.unlockType = *t;
            d.unlockParam = JsonText(o, "unlockParam");
        }
}

// Appends each object in file order, skipping other values. The common fields are read before fill
// runs, so fill can look at them, as the house reader does with previewImage.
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

// Of entries with the same name, ignoring case, the first wins. An empty name matches nothing, not
// even an entry without a name.
template <typename T> const T* Find(const std::vector<T>& list, const std::string& name)
{
    if (name.empty()) return nullptr;
    for (const T& d : list)
        if (EqualsIgnoreCase(d.name, name)) return &d;
    return nullptr;
}

} // namespace

CustomizationDataManager::CustomizationDataManager(std::string fileContents, ArtLookup art)
    : customizationFileContents(std::move(fileContents)), m_art(std::move(art))
{
    std::string error;
    // Parses the member, since the parameter has been moved from.
    const json root = engine::ParseJson(customizationFileContents, &error);
    if (root.is_discarded() || !root.is_object())
    {
        engine::Log::Error("[CustomizationDataManager.Parse] customization file unreadable: {}",
                           error.empty() ? std::string("not a JSON object") : error);
        return;
    }
    ReadList(root, "avatars", avatars,
             [](const json& o, AvatarData& d) { d.sounds = JsonText(o, "sounds"); });
    ReadList(root, "troops", troops,
             [](const json& o, TroopCustomizationData& d) { d.troopData = JsonText(o, "troopData"); });
    ReadList(root, "houses", houses,
             [](const json& o, HouseData& d)
             {
                 d.playerHouseImage = JsonText(o, "playerHouseImage");
                 d.playerFenceImage = JsonText(o, "playerFenceImage");
                 d.enemyHouseImage = JsonText(o, "enemyHouseImage");
                 d.enemyFenceImage = JsonText(o, "enemyFenceImage");
                 d.enemyFenceBGColor = JsonText(o, "enemyFenceBGColor");
                 if (d.previewImage.empty()) d.previewImage = d.enemyHouseImage;
             });
    if (!houses.empty())
    {
        // Houses without a fence picture borrow the first house's. If the first has player fence
        // "f1" and the second has none, the second gets "f1"; if the first has none either, it
        // stays empty. The house pictures themselves are not filled in.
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

// The first entry in file order is the default; an empty list gives an empty name, which no lookup
// matches.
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
    // A single picture wins over numbered frames. The check uses the full path with "art/" and
    // ".svg", while the returned name has neither.
    if (res.Exists(base + ".svg")) return {"customizations/" + id};
    std::vector<std::string> frames;
    // Frames count from 1 and stop at the first gap: with cat-1, cat-2 and cat-4 present, the
    // result has two frames. At most 64 are taken, and none found gives an empty list.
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

// An unknown name falls back on the default avatar. With no avatars at all the second lookup also
// gives null, and the result is an empty string.
std::string CustomizationDataManager::GetAvatarSprite(const std::string& name) const
{
    const AvatarData* a = GetAvatarData(name);
    if (!a) a = GetAvatarData(GetDefaultAvatar());
    return GetPreviewSprite(a);
}

// Unlike avatars, an unknown troop name has no fallback and gives an empty id.
std::string CustomizationDataManager::GetTroopDataId(const std::string& name) const
{
    const TroopCustomizationData* t = GetTroopCustomizationData(name);
    return t ? t->troopData : std::string();
}

// The outputs are cleared first, so an unknown name leaves no old sprites behind. True means that
// the house exists; either sprite may still be empty when its art is not found.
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
    // White stands whenever the house is unknown or its colour text does not parse.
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

// The output is written only on success; a failed parse leaves the caller's colour alone.
bool CustomizationDataManager::ParseHtmlColor(const std::string& text, engine::Color& out)
{
    const std::optional<engine::Color> c = engine::ParseColor(text);
    if (c) out = *c;
    return c.has_value();
}

} // namespace lexiclaw
