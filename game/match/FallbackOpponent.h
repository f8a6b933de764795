#pragma once
// The made-up opponent of the matchmaking fallback, and whether a profile can be
// shown as an opponent at all.
#include "game/battle/TroopDataLibrary.h"

namespace engine
{
class Random;
}

namespace lexiclaw
{

class CustomizationDataManager;

/// A made-up opponent for the matchmaking fallback that passes for a player found
/// online: a generated cat name; an avatar, troop skin and house drawn from the
/// computer's lists (only entries the customization catalogue knows, so each shows;
/// any selectable catalogue entry when none does); a level within one of the
/// player's (at least 1); the player's rating.
ProfileSet MakeFallbackOpponent(engine::Random& random, const BotTroopDatabase& bots,
                                const CustomizationDataManager* catalogue, int localLevel, int localRating);

/// True when `p` can be shown as an opponent: a name, and an avatar, troop skin and
/// house the catalogue knows (any ids when there is no catalogue).
bool IsShowableOpponent(const ProfileSet& p, const CustomizationDataManager* catalogue);

} // namespace lexiclaw
