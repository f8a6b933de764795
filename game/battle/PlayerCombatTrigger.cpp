/*
 * Passes trigger colliders on to OnHit subscribers and ignores solid ones.
 */
#include "game/battle/PlayerCombatTrigger.h"

#include "engine/physics/Collider2D.h"

namespace lexiclaw
{

void PlayerCombatTrigger::OnTriggerEnter2D(engine::Collider2D& other)
{
    if (other.isTrigger) OnHit.Invoke(other);
}

} // namespace lexiclaw
