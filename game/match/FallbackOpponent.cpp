/*
 * Makes up a profile for a computer opponent from random draws and the local player's level and
 * rating, and tests whether a profile is complete enough to display. Both parts check ids against
 * the customization catalogue when there is one; without it, any id that is not empty passes.
 */
#include "game/match/FallbackOpponent.h"

#include "engine/core/Random.h"
#include "game/profile/CatNames.h"
#include "game/profile/CustomizationDataManager.h"

#include <algorithm>

namespace lexiclaw
{

namespace
{
// One of `ids` the catalogue knows as a `type`, or, when none is, any of the
// catalogue's entries a player could own; empty when there is nothing at all.
std::string PickCustomization(engine::Random& random, const std::vector<std::string>& ids,
                              const CustomizationDataManager* catalogue, CustomizationType type)
{
    std::vector<std::string> known;
    for (const std::string& id : ids)
        if (!id.empty() && (!catalogue || catalogue->IsValidCustomization(type, id))) known.push_back(id);
    if (known.empty() && catalogue)
    {
        auto add = [&](const auto& entries)
        {
            for (const auto& e : entries)
                if (e.unlockType != UnlockType::Never) known.push_back(e.name);
        };
        if (type == CustomizationType::Avatar) add(catalogue->AvatarsReadOnly());
        if (type == CustomizationType::Troops) add(catalogue->TroopsReadOnly());
        if (type == CustomizationType::House) add(catalogue->HousesReadOnly());
    }
    if (known.empty()) return {};
    // Range leaves out its upper end, so three ids give index 0, 1 or 2. The check for an empty
    // list has to come first, as there would be nothing to index.
    return known[size_t(random.Range(0, int(known.size())))];
}
} // namespace

ProfileSet MakeFallbackOpponent(engine::Random& random, const BotTroopDatabase& bots,
                                const CustomizationDataManager* catalogue, int localLevel, int localRating)
{
    ProfileSet p;
    p.profileName = CatNames::Shipped().Generate(random);
    p.avatar = PickCustomization(random, bots.selectableAvatars, catalogue, CustomizationType::Avatar);
    p.house = PickCustomization(random, bots.selectableHouses, catalogue, CustomizationType::House);
    p.troop = PickCustomization(random, bots.selectableTroops, catalogue, CustomizationType::Troops);
    // The draw is -1, 0 or 1, so a level 5 player meets level 4, 5 or 6. At level 1 a draw of -1
    // gives 0, which is raised to 1.
    p.level = std::max(1, localLevel + random.Range(-1, 2));
    p.mmr = localRating;
    return p;
}

bool IsShowableOpponent(const ProfileSet& p, const CustomizationDataManager* catalogue)
{
    // PickCustomization returns an empty id when it finds nothing, so even a made-up profile can
    // fail here.
    if (p.profileName.empty() || p.avatar.empty() || p.troop.empty() || p.house.empty()) return false;
    if (!catalogue) return true;
    return catalogue->IsValidCustomization(CustomizationType::Avatar, p.avatar) &&
           catalogue->IsValidCustomization(CustomizationType::Troops, p.troop) &&
           catalogue->IsValidCustomization(CustomizationType::House, p.house);
}

} // namespace lexiclaw
