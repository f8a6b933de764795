#pragma once
// Prefabs: factories registered under their resource name ("TroopMaster",
// "DeerObject", ...) that build an object in a scene.
#include "engine/core/Math.h"

#include <functional>
#include <map>
#include <string>

namespace engine
{

class GameObject;
class Scene;

class Prefabs
{
  public:
    /// Builds the object's components into `object`, which is already in the scene
    /// at its position, inactive until the factory returns.
    using Factory = std::function<void(GameObject& object)>;

    void Register(const std::string& name, Factory factory);
    bool Has(const std::string& name) const { return m_factories.count(name) != 0; }
    /// A new object built by the named factory, in the active scene; nullptr (logged)
    /// for an unknown name.
    GameObject* Instantiate(const std::string& name, Vec2 position = {}, float rotation = 0.f);
    GameObject* Instantiate(const std::string& name, Scene& scene, Vec2 position = {}, float rotation = 0.f);

    static Prefabs& Current();

  private:
    std::map<std::string, Factory> m_factories;
};

} // namespace engine
