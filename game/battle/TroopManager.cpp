/*
 * Caches the instance that wakes while no other is held.
 */
#include "game/battle/TroopManager.h"

namespace lexiclaw
{

void TroopManager::Awake()
{
    TroopManager* existing = Cache().Get();
    if (existing && existing != this)
    {
        engine::Destroy(&gameObject());
        // Skips the write below, so the earlier holder stays cached.
        return;
    }
    Cache() = engine::Ref<TroopManager>(this);
}

} // namespace lexiclaw
