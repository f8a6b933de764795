/*
 * Walks up the parents to the topmost transform and keeps that object across scene loads.
 */
#include "game/menu/PersistentObjectMarker.h"

#include "engine/core/GameObject.h"

namespace lexiclaw
{

void PersistentObjectMarker::Start()
{
    engine::Transform* root = &transform();
    while (root->parent())
        root = root->parent();
    engine::DontDestroyOnLoad(&root->gameObject());
}

} // namespace lexiclaw
