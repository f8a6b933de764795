/*
 * Keeps factories by name and runs them on objects freshly created in a scene. The name is looked
 * up before anything is created, so an unknown one leaves the scene untouched.
 */
#include "engine/core/Prefabs.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"

namespace engine
{

void Prefabs::Register(const std::string& name, Factory factory)
{
    // Registering a name again replaces its factory; objects already built are not affected.
    m_factories[name] = std::move(factory);
}

GameObject* Prefabs::Instantiate(const std::string& name, Vec2 position, float rotation)
{
    Engine* e = Engine::Current();
    if (!e)
    {
        Log::Error("[Prefabs.Instantiate] no engine for '{}'", name);
        return nullptr;
    }
    return Instantiate(name, e->scenes().ActiveScene(), position, rotation);
}

GameObject* Prefabs::Instantiate(const std::string& name, Scene& scene, Vec2 position, float rotation)
{
    auto it = m_factories.find(name);
    if (it == m_factories.end())
    {
        Log::Error("[Prefabs.Instantiate] unknown prefab '{}'", name);
        return nullptr;
    }
    GameObject* go = scene.CreateObject(name);
    go->transform().SetPosition(position);
    go->transform().SetRotation(rotation);
    // Built inactive so every component is in place before the first Awake.
    go->SetActive(false);
    // The transform is already set, so the factory can read the position and rotation.
    it->second(*go);
    go->SetActive(true);
    return go;
}

Prefabs& Prefabs::Current()
{
    // Used while there is no engine. It is a separate registry: factories registered here are not
    // in the engine's own.
    static Prefabs fallback;
    Engine* e = Engine::Current();
    return e ? e->prefabs() : fallback;
}

} // namespace engine
