#pragma once
// What a player can personalise (avatar, troop skin, house) and the catalogue entry
// records read from data/customizations.json.
#include <cstdint>
#include <string>

namespace lexiclaw
{

enum class CustomizationType : int32_t
{
    Avatar = 0,
    Troops = 1,
    House = 2,
};

/// How an entry becomes selectable.
enum class UnlockType : int32_t
{
    None = 0,        ///< available from the start
    Achievement = 1, ///< once the achievement named by unlockParam is cleared
    Never = 2,       ///< shown, never selectable
};

struct CustomizationData
{
    virtual ~CustomizationData() = default;
    std::string name;         ///< identity in lookups, the profile and player properties; also shown
    std::string previewImage; ///< board art id of the preview picture or sequence
    UnlockType unlockType = UnlockType::None;
    std::string unlockParam; ///< the achievement id, for UnlockType::Achievement
};

struct AvatarData : CustomizationData
{
    std::string sounds; ///< kept with the entry; no current use
};

struct TroopCustomizationData : CustomizationData
{
    std::string troopData; ///< id of the troop skin record spawned with this entry
};

struct HouseData : CustomizationData
{
    std::string playerHouseImage, playerFenceImage; ///< when it is the local player's house
    std::string enemyHouseImage, enemyFenceImage;   ///< when it is the opponent's
    std::string enemyFenceBGColor;                  ///< HTML colour behind the opponent's fence
};

} // namespace lexiclaw
