/*
 * Turns one JSON record of the item library into a definition and plays the pickup feedback for
 * it. FromJson starts from the defaults and overwrites them field by field, mostly through
 * ReadString and ReadEnum, which report whether the record is still acceptable. The first field
 * they reject ends the read, so a caller gets a complete definition or none. ToString uses the
 * same name tables in the other direction.
 */
#include "game/items/BaseEquippableItem.h"

#include "game/battle/BattleBoard.h"
#include "game/items/ItemsManager.h"

#include <array>
#include <string_view>

namespace lexiclaw
{

namespace
{

// Position in each table is the enumerator's value: ReadEnum casts the index to the enum and
// ToString indexes with the enum. A new enumerator needs its name at the matching position, or
// names and values drift apart.
constexpr std::array kTargetTypeNames{"TARGET_LANE", "TARGET_TROOP", "TARGET_HOUSE", "TARGET_BOARD"};
constexpr std::array kTargetTeamNames{"TEAM_ANY", "TEAM_PLAYER", "TEAM_ENEMY"};
constexpr std::array kActionModNames{"ACT_ADD", "ACT_SUBTRACT", "ACT_DIVIDE", "ACT_MULTIPLY"};
constexpr std::array kItemTypeNames{"Powerup"};

/// An enumeration given by name or by number; false for anything else.
template <typename E, size_t N>
bool ReadEnum(const nlohmann::json& j, const char* key, const std::array<const char*, N>& names, E& out,
              std::string* error)
{
    auto it = j.find(key);
    // An absent key succeeds and leaves out untouched, which keeps the default. A null value does
    // not count as absent here and is rejected.
    if (it == j.end()) return true;
    if (it->is_number_integer())
    {
        const auto v = it->get<long long>();
        // N bounds the number: targetTeam has three names, so 2 gives TEAM_ENEMY while 3 and -1
        // fall through to the error.
        if (v >= 0 && v < static_cast<long long>(N))
        {
            out = static_cast<E>(v);
            return true;
        }
    }
    else if (it->is_string())
    {
        const auto& s = it->get_ref<const std::string&>();
        for (size_t i = 0; i < N; ++i)
            if (s == names[i])
            {
                out = static_cast<E>(i);
                return true;
            }
    }
    if (error) *error = std::string("bad value for \"") + key + "\"";
    return false;
}

bool ReadString(const nlohmann::json& j, const char* key, std::string& out, std::string* error)
{
    auto it = j.find(key);
    // Unlike ReadEnum, this treats null as missing, so out keeps what the caller put there.
    if (it == j.end() || it->is_null()) return true;
    if (!it->is_string())
    {
        if (error) *error = std::string("\"") + key + "\" is not a string";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

} // namespace

const char* ToString(eItemTargetType t)
{
    return kTargetTypeNames[size_t(t)];
}
const char* ToString(eItemTargetTeam t)
{
    return kTargetTeamNames[size_t(t)];
}

std::optional<BaseEquippableItem> BaseEquippableItem::FromJson(const std::string& assetName,
                                                               const nlohmann::json& j, std::string* error)
{
    if (!j.is_object())
    {
        if (error) *error = "not a JSON object";
        return std::nullopt;
    }
    BaseEquippableItem d;
    d.assetName = assetName;
    d.itemName = assetName;
    std::string highlight;
    if (!ReadString(j, "itemName", d.itemName, error) || !ReadString(j, "icon", d.icon, error) ||
        !ReadString(j, "itemDescription", d.itemDescription, error) ||
        !ReadString(j, "useSound", d.useSound, error) ||
        !ReadString(j, "pickupSound", d.pickupSound, error) ||
        !ReadString(j, "useEffect", d.useEffect, error) || !ReadString(j, "highlightColor", highlight, error))
        return std::nullopt;
    if (!ReadEnum(j, "itemType", kItemTypeNames, d.itemType, error) ||
        !ReadEnum(j, "targetType", kTargetTypeNames, d.targetType, error) ||
        !ReadEnum(j, "targetTeam", kTargetTeamNames, d.targetTeam, error) ||
        !ReadEnum(j, "modify", kActionModNames, d.modify, error))
        return std::nullopt;
    // lifeTime and baseItem are read leniently: a value of another type is ignored and the default
    // stays, with no error. An integer such as 3 counts as a number and becomes 3.0.
    if (auto it = j.find("lifeTime"); it != j.end() && it->is_number()) d.lifeTime = it->get<float>();
    if (auto it = j.find("baseItem"); it != j.end() && it->is_boolean()) d.baseItem = it->get<bool>();
    if (!highlight.empty())
        d.highlightColor = engine::Color::FromHex(highlight.c_str(), engine::Color::Clear());
    if (auto it = j.find("ItemActions"); it != j.end())
    {
        if (!it->is_array())
        {
            if (error) *error = "\"ItemActions\" is not a list";
            return std::nullopt;
        }
        for (const auto& a : *it)
        {
            // An unset template is kept: it is skipped when the item is used.
            d.ItemActions.push_back({a.is_string() ? a.get<std::string>() : std::string()});
        }
    }
    return d;
}

void BaseEquippableItem::Store() const
{
    ItemsManager* mgr = ItemsManager::Instance();
    // Without a manager nothing plays locally, but the opponent is still told.
    const std::string& cue =
        !pickupSound.empty() ? pickupSound : (mgr ? mgr->defaultPickupSound : pickupSound);
    if (mgr) mgr->PlaySound(cue);
    Board().PlaySoundIDForEnemy("snd-powerup-pickup-enemy");
}

} // namespace lexiclaw
