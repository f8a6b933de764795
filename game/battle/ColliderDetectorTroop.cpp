/*
 * Passes each trigger contact to the linked crowd, and drops it when none remains.
 */
#include "game/battle/ColliderDetectorTroop.h"

#include "game/battle/Troop.h"

namespace lexiclaw
{

void ColliderDetectorTroop::OnTriggerEnter2D(engine::Collider2D& other)
{
    if (Troop* t = myTroop.Get()) t->OnTriggered(other);
}

} // namespace lexiclaw
