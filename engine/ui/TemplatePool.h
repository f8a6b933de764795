#pragma once
// A pool of UI items made from one template: the factory builds a fresh item (a
// clone of the template) under the pool's parent; released items are hidden and
// handed out again before new ones are made. Items are owned by their scene; the
// pool only keeps handles, so an item destroyed elsewhere simply leaves the pool.
#include "engine/core/GameObject.h"

#include <functional>
#include <vector>

namespace engine::ui
{

class TemplatePool
{
  public:
    using Factory = std::function<GameObject*(Transform* parent)>;

    TemplatePool() = default;
    TemplatePool(Transform* parent, Factory factory)
        : m_parent(parent ? &parent->gameObject() : nullptr), m_factory(std::move(factory))
    {
    }

    /// An active item, last among its siblings; null when the factory gives none.
    GameObject* Get();
    /// Hides the item and keeps it for reuse; items not from this pool are ignored.
    void Release(GameObject* item);
    void ReleaseAll();
    /// Makes items ahead of time, hidden.
    void Prewarm(int count);

    /// Items handed out and not released, in the order they were handed out.
    std::vector<GameObject*> Active() const;
    size_t activeCount() const { return Active().size(); }
    size_t size() const;

  private:
    void Prune();
    Ref<GameObject> m_parent;
    Factory m_factory;
    std::vector<Ref<GameObject>> m_active;
    std::vector<Ref<GameObject>> m_free;
};

} // namespace engine::ui
