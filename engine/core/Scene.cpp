/*
 * Owns a scene's objects and keeps two indexes over their components: lists by concrete type for
 * searches, and lists by phase for the frame's walks. Register and Forget update both, and both
 * are sorted by the object's m_order, which CreateObject and Adopt hand out in rising order.
 * Destruction is delayed: objects and components are marked first, and FlushDestroyed later runs
 * the callbacks, unlinks transforms and frees them. The indexes hold raw pointers, so a component
 * has to be forgotten before its memory goes.
 */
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
    // Numbers only rise and new objects go to the back, so m_objects stays sorted by m_order.
    raw->m_order = m_nextOrder++;
    m_objects.push_back(std::move(o));
    if (parent) raw->transform().SetParent(parent, false);
    return raw;
}

GameObject* Scene::Find(std::string_view name) const
{
    // The oldest match wins. Inactive objects and those marked for destruction are passed over.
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
// Runs ahead of OnDestroy, so that callback finds the component deactivated and its routines
// stopped.
void Retire(Component& c)
{
    GameObject::Deactivate(c);
    c.StopAllRoutines();
}
} // namespace

size_t Scene::FlushDestroyed()
{
    // Counts objects and singly destroyed components; the components of a dying object are not
    // added. One object with three components plus one lone component gives 2.
    size_t total = 0;
    // OnDestroy may destroy more; go round until nothing is left marked.
    for (int round = 0; m_hasPendingDestroy && round < 64; ++round)
    {
        // Cleared before the callbacks, so that a mark made during this round can set it again and
        // cause another. After 64 rounds the flag is left as it stands for the next flush, which
        // keeps an endless chain from hanging the frame.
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
                // Indexed, with the size read each turn, because OnDestroy may add components to
                // this object and move the vector's storage.
                for (size_t i = 0; i < comps.size(); ++i)
                {
                    Component& c = *comps[i];
                    if (!c.m_destroyPending || c.m_destroyed) continue;
                    Retire(c);
                    // Set before OnDestroy, so type searches made inside the callback already pass
                    // over this component.
                    c.m_destroyed = true;
                    c.OnDestroy();
                    any = true;
                }
                if (any)
                {
                    // Forget reads the component's type and order, so it must come before the
                    // erase that frees it.
                    for (auto& c : comps)
                        if (c->m_destroyed) Forget(*c);
                    total += size_t(std::erase_if(comps, [](auto& c) { return c->m_destroyed; }));
                }
            }
        }
        // A separate pass over all the dying objects: their components are retired before the
        // first OnDestroy below, whichever object that belongs to.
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
            // Only a surviving parent needs its child list edited, as a dying one clears its own.
            // Children are cut loose too, so one that outlives its parent becomes a root and holds
            // no dangling pointer.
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
            // Must run while the object still has its old m_order, by which the lists are
            // searched; Adopt gives it a new one.
            ForgetAll(*o);
            auto out = std::move(*it);
            m_objects.erase(it);
            return out;
        }
    return nullptr;
}

void Scene::Adopt(std::unique_ptr<GameObject> o)
{
    o->m_scene = this;
    // The new number has to be in place before RegisterAll, which sorts by it. The object thus
    // comes last in its new scene.
    o->m_order = m_nextOrder++;
    GameObject& added = *o;
    m_objects.push_back(std::move(o));
    RegisterAll(added);
    m_startsPending = true;
}

// --- the per-type registry ---------------------------------------------------------

bool Scene::Before(const Component& a, const Component& b)
{
    const uint64_t oa = a.m_owner->m_order, ob = b.m_owner->m_order;
    return oa != ob ? oa < ob : a.InstanceId() < b.InstanceId();
}

bool Scene::Qualifies(const Component& c, bool includeInactive)
{
    const GameObject& o = *c.m_owner;
    // A component that is only marked still qualifies until the flush sets m_destroyed, whereas a
    // marked object drops out at once.
    return !c.m_destroyed && !o.m_destroyPending && (includeInactive || o.activeInHierarchy());
}

const Scene::TypeQuery& Scene::Query(std::type_index type, bool (*isA)(const Component&)) const
{
    // Queries are kept per type. One member is enough to classify a whole list, since all its
    // members share a concrete type; an empty list has nothing to test and goes to unknown. Lists
    // are never removed, so the stored pointers stay good.
    auto [it, made] = m_queries.try_emplace(type);
    TypeQuery& q = it->second;
    if (made)
    {
        q.isA = isA;
        for (const auto& [t, bucket] : m_buckets)
        {
            if (bucket->items.empty())
                q.unknown.push_back(bucket.get());
            else if (isA(*bucket->items.front()))
                q.buckets.push_back(bucket.get());
        }
        q.filledSeen = m_bucketsFilled;
    }
    else if (!q.unknown.empty() && q.filledSeen != m_bucketsFilled)
    {
        // A list that was empty when the query was made has a member now: tell it apart.
        std::erase_if(q.unknown,
                      [&](const TypeBucket* b)
                      {
                          // A list that is still empty stays unknown. One with a member is settled
                          // for good, whichever way the test goes.
                          if (b->items.empty()) return false;
                          if (q.isA(*b->items.front())) q.buckets.push_back(b);
                          return true;
                      });
        q.filledSeen = m_bucketsFilled;
    }
    return q;
}

void Scene::Register(Component& c)
{
    JoinPhaseWalks(c);
    auto [it, made] = m_buckets.try_emplace(std::type_index(typeid(c)));
    // A new type is tested at once against the existing queries, with c as the sample, so it never
    // enters their unknown lists.
    if (made)
    {
        it->second = std::make_unique<TypeBucket>();
        for (auto& [t, q] : m_queries)
            if (q.isA(c)) q.buckets.push_back(it->second.get());
    }
    // A component added late to an older object goes in the middle: with objects 1, 2 and 3, one
    // added to object 2 lands before those of object 3.
    std::vector<Component*>& items = it->second->items;
    if (items.empty()) ++m_bucketsFilled;
    // Nearly always the newest object: the end of the list.
    if (items.empty() || Before(*items.back(), c))
        items.push_back(&c);
    else
        items.insert(std::upper_bound(items.begin(), items.end(), &c,
                                      [](const Component* a, const Component* b) { return Before(*a, *b); }),
                     &c);
}

void Scene::Forget(Component& c)
{
    LeavePhaseWalks(c);
    // typeid must still give the type used in Register, so c has to be whole: once its destructors
    // are running, typeid would name a base class.
    auto it = m_buckets.find(std::type_index(typeid(c)));
    if (it == m_buckets.end()) return;
    std::vector<Component*>& items = it->second->items;
    auto at = std::lower_bound(items.begin(), items.end(), &c,
                               [](const Component* a, const Component* b) { return Before(*a, *b); });
    for (; at != items.end(); ++at)
        if (*at == &c)
        {
            items.erase(at);
            return;
        }
}

// --- the frame's walks ------------------------------------------------------------

bool Scene::WalkBefore(const Component* a, const Component* b)
{
    const uint64_t oa = a->m_owner->m_order, ob = b->m_owner->m_order;
    return oa != ob ? oa < ob : a->m_attachOrder < b->m_attachOrder;
}

void Scene::JoinPhaseWalks(Component& c)
{
    if (!(c.m_phases & Component::kPhaseAll)) return;
    if (m_phaseWalking > 0)
    {
        // Inserting now could move the list under the walk; EndPhaseWalk calls back here for each
        // waiting component.
        m_phaseJoining.push_back(&c);
        return;
    }
    for (uint8_t phase : {Component::kPhaseUpdate, Component::kPhaseFixedUpdate, Component::kPhaseLateUpdate})
    {
        if (!(c.m_phases & phase)) continue;
        std::vector<Component*>& walk = m_phaseWalks[PhaseWalkIndex(phase)];
        // Nearly always the newest object: the end of the list.
        if (walk.empty() || WalkBefore(walk.back(), &c))
            walk.push_back(&c);
        else
            walk.insert(std::upper_bound(walk.begin(), walk.end(), &c, WalkBefore), &c);
    }
}

void Scene::LeavePhaseWalks(Component& c)
{
    if (!(c.m_phases & Component::kPhaseAll)) return;
    // It may have been attached and forgotten within one walk; left here, it would be a dangling
    // pointer in EndPhaseWalk.
    if (!m_phaseJoining.empty()) std::erase(m_phaseJoining, &c);
    for (uint8_t phase : {Component::kPhaseUpdate, Component::kPhaseFixedUpdate, Component::kPhaseLateUpdate})
    {
        if (!(c.m_phases & phase)) continue;
        std::vector<Component*>& walk = m_phaseWalks[PhaseWalkIndex(phase)];
        // In walk order unless a walk left holes; no two components share a place.
        auto at = m_phaseHoles ? std::find(walk.begin(), walk.end(), &c)
                               : std::lower_bound(walk.begin(), walk.end(), &c, WalkBefore);
        if (at == walk.end() || *at != &c) continue;
        if (m_phaseWalking > 0)
        {
            *at = nullptr;
            m_phaseHoles = true;
        }
        else
            walk.erase(at);
    }
}

void Scene::EndPhaseWalk()
{
    // Walks can nest, and only the end of the outermost one may move the lists.
    if (--m_phaseWalking > 0) return;
    if (m_phaseHoles)
    {
        // Holes go before the joins below, whose comparisons dereference the list's entries.
        m_phaseHoles = false;
        for (auto& walk : m_phaseWalks)
            std::erase(walk, nullptr);
    }
    auto joining = std::move(m_phaseJoining);
    m_phaseJoining.clear();
    for (Component* c : joining)
        JoinPhaseWalks(*c);
}

void Scene::RegisterAll(GameObject& o)
{
    for (auto& c : o.m_components)
        if (!c->m_destroyed) Register(*c);
}

void Scene::ForgetAll(GameObject& o)
{
    // Components that were already forgotten are simply not found.
    for (auto& c : o.m_components)
        Forget(*c);
}

} // namespace engine
