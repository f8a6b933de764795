#include "engine/core/Scene.h"

#include "engine/core/Engine.h"
#include "engine/core/RoutineScheduler.h"

#include <algorithm>

namespace engine
{

Scene::~Scene()
{
    DestroyAll(false);
}

GameObject* Scene::CreateObject(std::string name, Transform* parent)
{
    auto o = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* raw = o.get();
    m_objects.push_back(std::move(o));
    if (parent) raw->transform().SetParent(parent, false);
    return raw;
}

GameObject* Scene::Find(std::string_view name) const
{
    for (auto& o : m_objects)
        if (!o->m_destroyPending && o->name() == name && o->activeInHierarchy()) return o.get();
    return nullptr;
}

GameObject* Scene::FindWithTag(std::string_view tag) const
{
    for (auto& o : m_objects)
        if (!o->m_destroyPending && o->CompareTag(tag) && o->activeInHierarchy()) return o.get();
    return nullptr;
}

std::vector<GameObject*> Scene::FindAllWithTag(std::string_view tag) const
{
    std::vector<GameObject*> out;
    for (auto& o : m_objects)
        if (!o->m_destroyPending && o->CompareTag(tag) && o->activeInHierarchy()) out.push_back(o.get());
    return out;
}

namespace
{
void Retire(Component& c)
{
    GameObject::Deactivate(c);
    c.StopAllRoutines();
}
} // namespace

size_t Scene::FlushDestroyed()
{
    size_t total = 0;
    // OnDestroy may destroy more; go round until nothing is left marked.
    for (int round = 0; m_hasPendingDestroy && round < 64; ++round)
    {
        m_hasPendingDestroy = false;
        std::vector<GameObject*> dying;
        for (auto& o : m_objects)
        {
            if (o->m_destroyPending)
                dying.push_back(o.get());
            else
            {
                auto& comps = o->m_components;
                bool any = false;
                for (size_t i = 0; i < comps.size(); ++i)
                {
                    Component& c = *comps[i];
                    if (!c.m_destroyPending || c.m_destroyed) continue;
                    Retire(c);
                    c.m_destroyed = true;
                    c.OnDestroy();
                    any = true;
                }
                if (any)
                {
                    total += size_t(std::erase_if(comps, [](auto& c) { return c->m_destroyed; }));
                }
            }
        }
        for (GameObject* o : dying)
            for (size_t i = 0; i < o->m_components.size(); ++i)
                if (!o->m_components[i]->m_destroyed) Retire(*o->m_components[i]);
        for (GameObject* o : dying)
            for (size_t i = 0; i < o->m_components.size(); ++i)
            {
                Component& c = *o->m_components[i];
                if (c.m_destroyed) continue;
                c.m_destroyed = true;
                c.OnDestroy();
            }
        for (GameObject* o : dying)
        {
            Transform& t = o->transform();
            if (t.m_parent && !t.m_parent->gameObject().m_destroyPending)
                std::erase(t.m_parent->m_children, &t);
            for (Transform* ch : t.m_children)
                ch->m_parent = nullptr;
            t.m_children.clear();
            t.m_parent = nullptr;
        }
        total += size_t(std::erase_if(m_objects, [](auto& o) { return o->m_destroyPending; }));
    }
    return total;
}

void Scene::DestroyAll(bool keepPersistent)
{
    for (auto& o : m_objects)
        if (!keepPersistent || !o->m_persistent) Destroy(o.get());
    FlushDestroyed();
}

std::unique_ptr<GameObject> Scene::Release(GameObject* o)
{
    for (auto it = m_objects.begin(); it != m_objects.end(); ++it)
        if (it->get() == o)
        {
            auto out = std::move(*it);
            m_objects.erase(it);
            return out;
        }
    return nullptr;
}

void Scene::Adopt(std::unique_ptr<GameObject> o)
{
    o->m_scene = this;
    m_objects.push_back(std::move(o));
}

} // namespace engine
