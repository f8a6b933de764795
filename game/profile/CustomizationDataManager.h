#pragma once
// The catalogue of avatars, troop skins and houses, parsed once from the customization
// file's text. Lookups by name ignore letter case. Images are board art ids; the
// board art lookup turns an id into sprite names (one, or the frames of a sequence).
#include "engine/core/Math.h"
#include "game/profile/CustomizationData.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace lexiclaw
{

class CustomizationDataManager
{
  public:
    /// Board art id -> sprite names ("customizations/avatar-tabby-1", ...); empty when unknown.
    using ArtLookup = std::function<std::vector<std::string>(const std::string& id)>;

    /// Parses `fileContents`; bad JSON leaves empty lists (logged).
    explicit CustomizationDataManager(std::string fileContents, ArtLookup art = {});

    std::span<const AvatarData> AvatarsReadOnly() const { return avatars; }
    std::span<const TroopCustomizationData> TroopsReadOnly() const { return troops; }
    std::span<const HouseData> HousesReadOnly() const { return houses; }

    /// First entry whose name equals `name` ignoring case; nullptr for none or an empty name.
    const AvatarData* GetAvatarData(const std::string& name) const;
    const TroopCustomizationData* GetTroopCustomizationData(const std::string& name) const;
    const HouseData* GetHouseData(const std::string& name) const;
    const CustomizationData* GetCustomizationData(CustomizationType type, const std::string& name) const;
    bool IsValidCustomization(CustomizationType type, const std::string& name) const;

    /// Name of the first entry, or empty text when the list is empty.
    std::string GetDefaultAvatar() const;
    std::string GetDefaultTroops() const;
    std::string GetDefaultHouse() const;

    /// The entry's preview picture (first frame), or empty for no entry / no art.
    std::string GetPreviewSprite(const CustomizationData* entry) const;
    /// Every frame of the entry's preview sequence (one for a still picture).
    std::vector<std::string> GetPreviewSequence(const CustomizationData* entry) const;
    std::string GetCustomizationSprite(const std::string& id) const;
    /// The named avatar's preview; the default avatar's when the name finds nothing.
    std::string GetAvatarSprite(const std::string& name) const;
    /// The troop entry's troop data id, or empty text.
    std::string GetTroopDataId(const std::string& name) const;
    /// False (both empty) when the name finds nothing.
    bool GetPlayerHouseSprites(const std::string& name, std::string& house, std::string& fence) const;
    /// `bgFenceColor` starts white and stays so when the entry's colour does not parse.
    bool GetEnemyHouseSprites(const std::string& name, std::string& house, std::string& fence,
                              engine::Color& bgFenceColor) const;

    /// Art lookup used when none is given: data/art/customizations/<id>.svg, or the
    /// sequence <id>-1.svg, <id>-2.svg, ...
    static std::vector<std::string> DefaultArtLookup(const std::string& id);
    /// "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or a colour name; false when not a colour.
    static bool ParseHtmlColor(const std::string& text, engine::Color& out);

    std::string customizationFileContents;
    std::vector<AvatarData> avatars;
    std::vector<TroopCustomizationData> troops;
    std::vector<HouseData> houses;

  private:
    std::vector<std::string> Art(const std::string& id) const;
    ArtLookup m_art;
};

} // namespace lexiclaw
