#pragma once
// BaseEquippableItem: one item definition of the item library - what a powerup
// looks like, what it may be dropped on and for which side, and the actions it
// runs when used. Definitions are JSON records in the content folder
// "ItemLibrary"; the file name (without extension) is the item's asset name.
#include "engine/core/Math.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace lexiclaw
{

enum class eItemTargetType
{
    TARGET_LANE = 0,
    TARGET_TROOP = 1,
    TARGET_HOUSE = 2,
    TARGET_BOARD = 3,
};

enum class eItemTargetTeam
{
    TEAM_ANY = 0,
    TEAM_PLAYER = 1,
    TEAM_ENEMY = 2,
};

enum class eItemActionMod
{
    ACT_ADD = 0,
    ACT_SUBTRACT = 1,
    ACT_DIVIDE = 2,
    ACT_MULTIPLY = 3,
};

enum class ItemType
{
    Powerup = 0,
};

/// One action entry: the name of the action template ("IA_DoubleTroopSize", ...).
struct ItemActionData
{
    std::string actionTemplate;
};

struct BaseEquippableItem
{
    /// Asset name: the identifier used by "DisabledPowerups".
    std::string assetName;
    std::string itemName;
    /// Sprite name under data/art/ ("items/item_double").
    std::string icon;
    std::string itemDescription;
    ItemType itemType = ItemType::Powerup;
    eItemTargetType targetType = eItemTargetType::TARGET_BOARD;
    eItemTargetTeam targetTeam = eItemTargetTeam::TEAM_ANY;
    float lifeTime = 1.f;
    /// Sound cue names; empty for none (an empty pickup sound uses the library default).
    std::string useSound;
    std::string pickupSound;
    /// Prefab name of the effect spawned where the item is used; empty for none.
    std::string useEffect;
    engine::Color highlightColor = engine::Color::Clear();
    bool baseItem = false;
    eItemActionMod modify = eItemActionMod::ACT_ADD;
    std::vector<ItemActionData> ItemActions;

    /// Plays the pickup sound (the library default when empty) and tells the opponent.
    void Store() const;
    void Equip() const {}
    void Unequip() const {}

    /// Reads one record; nullopt (with `error` set) when it is not an object or a
    /// field has the wrong type or an unknown enumeration name. Missing fields keep
    /// their defaults.
    static std::optional<BaseEquippableItem> FromJson(const std::string& assetName, const nlohmann::json& j,
                                                      std::string* error = nullptr);
};

const char* ToString(eItemTargetType t);
const char* ToString(eItemTargetTeam t);

} // namespace lexiclaw
