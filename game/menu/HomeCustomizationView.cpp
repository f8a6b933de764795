/*
 * Compares the profile's three choices with the ones last applied and changes the pictures only
 * when one differs. It is polled on every update, so no other code has to announce a change.
 */
#include "game/menu/HomeCustomizationView.h"

#include "game/profile/DataManager.h"
#include "game/profile/PlayerLocalData.h"

namespace lexiclaw
{

void HomeCustomizationView::Refresh()
{
    const PlayerLocalData* profile = PlayerLocalData::Instance();
    const DataManager* data = DataManager::Instance();
    const CustomizationDataManager* catalogue = data ? data->customizationDataManager() : nullptr;
    // Returns before anything is remembered, so the choices are still applied once the profile and
    // the catalogue exist.
    if (!profile || !catalogue) return;
    const std::string avatar = profile->GetCurrentCustomization(CustomizationType::Avatar);
    const std::string troops = profile->GetCurrentCustomization(CustomizationType::Troops);
    const std::string house = profile->GetCurrentCustomization(CustomizationType::House);
    // Without m_applied, three empty names would match the fresh members and the first pass would
    // be skipped.
    if (m_applied && avatar == m_avatar && troops == m_troops && house == m_house) return;
    // Remembered before the lookups, so a name without a picture is not looked up again on every
    // update.
    m_applied = true;
    m_avatar = avatar;
    m_troops = troops;
    m_house = house;

    // An unknown name keeps the picture the screen was built with.
    if (engine::ui::Image* img = avatarImage.Get(); img && catalogue->GetAvatarData(avatar))
        if (std::string sprite = catalogue->GetAvatarSprite(avatar); !sprite.empty()) img->SetSprite(sprite);
    if (engine::ui::Image* img = houseImage.Get())
    {
        // The lookup fills in two sprites; the fence is received but not drawn here.
        std::string houseSprite, fence;
        if (catalogue->GetPlayerHouseSprites(house, houseSprite, fence) && !houseSprite.empty())
            img->SetSprite(houseSprite);
    }
    // data needs no test of its own, because a non-null catalogue can only have come from it.
    if (engine::ui::Image* img = troopImage.Get())
        if (const TroopData* skin = data->GetTroopData(catalogue->GetTroopDataId(troops));
            skin && !skin->walkFrames.empty())
            img->SetSprite(skin->walkFrames.front());
}

} // namespace lexiclaw
