#pragma once
// A scene owns its game objects. Objects created while the scene is being walked
// join the walk in the next frame; destroyed ones leave at the end of the frame.
#include "engine/core/GameObject.h"

#include <memory>
#include <string>
#include <vector>

namespace engine
{

class Scene
{
  public:
    explicit Scene(std::string name) : m_name(std::move(name)) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return m_name; }

    /// A new active root object with no components.
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return m_objects; }

    GameObject* Find(std::string_view name) const;
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindAllWithTag(std::string_view tag) const;
    template <typename T> T* FindObjectOfType(bool includeInactive = false) const
    {
        for (auto& o : m_objects)
        {
            if (o->m_destroyPending || (!includeInactive && !o->activeInHierarchy())) continue;
            if (auto* t = o->GetComponent<T>()) return t;
        }
        return nullptr;
    }
    template <typename T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const
    {
        std::vector<T*> out;
        for (auto& o : m_objects)
        {
            if (o->m_destroyPending || (!includeInactive && !o->activeInHierarchy())) continue;
            for (T* t : o->GetComponents<T>())
                out.push_back(t);
        }
        return out;
    }

  private:
    friend class Engine;
    friend class SceneManager;
    friend class GameObject;
    friend void Destroy(GameObject*);
    friend void Destroy(Component*);
    // Runs OnDisable/OnDestroy for everything marked and frees it. Returns the count.
    size_t FlushDestroyed();
    void DestroyAll(bool keepPersistent);
    std::unique_ptr<GameObject> Release(GameObject* o);
    void Adopt(std::unique_ptr<GameObject> o);

    std::string m_name;
    std::vector<std::unique_ptr<GameObject>> m_objects;
    bool m_hasPendingDestroy = false;
};

} // namespace engine
