/*
 * Destroys the marked objects before asking for scene 0, so the restarted flow does not carry them
 * over; without a current engine it does nothing.
 */
#include "game/menu/DestroyAndReload.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "game/menu/PersistentObjectMarker.h"

namespace lexiclaw
{

void DestroyAndReload::Start()
{
    engine::Engine* e = engine::Engine::Current();
    if (!e) return;
    for (PersistentObjectMarker* m : e->scenes().FindObjectsOfType<PersistentObjectMarker>(true))
        engine::Destroy(&m->gameObject());
    e->scenes().LoadScene(0, engine::LoadSceneMode::Single);
}

} // namespace lexiclaw
