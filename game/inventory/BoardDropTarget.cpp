/*
 * Finds the scene's BoardDropTarget through the current engine, or gives null when there is no
 * engine.
 */
#include "game/inventory/BoardDropTarget.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"

namespace Tessel
{

BoardDropTarget* BoardDropTarget::Find()
{
    engine::Engine* e = engine::Engine::Current();
    return e ? e->scenes().FindObjectOfType<BoardDropTarget>(true) : nullptr;
}

} // namespace Tessel
