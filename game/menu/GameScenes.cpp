/*
 * Registers the two builders under the names in kSceneOrder; scene numbers follow the order of
 * registration, so the menu has to go in first.
 */
#include "game/menu/GameScenes.h"

#include "engine/core/Log.h"

namespace lexiclaw
{

void RegisterGameScenes(engine::SceneManager& scenes, engine::SceneManager::Builder menu,
                        engine::SceneManager::Builder match)
{
    // An empty list passes, and so does one that already begins with the menu.
    if (!scenes.RegisteredNames().empty() && scenes.RegisteredNames().front() != kSceneOrder[0])
        engine::Log::Error(
            "[GameScenes.Register] '{}' was registered before the menu; a restart would load it",
            scenes.RegisteredNames().front());
    scenes.Register(kSceneOrder[0], std::move(menu));
    scenes.Register(kSceneOrder[1], std::move(match));
}

} // namespace lexiclaw
