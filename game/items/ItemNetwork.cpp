/*
 * Looks the object up through the current engine on each call and keeps no pointer between calls.
 */
#include "game/items/ItemNetwork.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"

namespace lexiclaw
{

ItemNetwork* ItemNetwork::Find()
{
    engine::Engine* e = engine::Engine::Current();
    return e ? e->scenes().FindObjectOfType<ItemNetwork>(true) : nullptr;
}

} // namespace lexiclaw
