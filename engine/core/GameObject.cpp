/*
 * Keeps the transform tree and turns changes in it into component callbacks. World values are not
 * stored but worked out through the parent chain on each call. SetActive and SetParent compare
 * activeInHierarchy before and after the change, and PropagateActivation walks the subtree only
 * when it flipped. Destroy only marks objects and flags their scene; the delayed form runs a
 * routine that ends in the same marking.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Engine.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Singleton.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace engine
{

// ---- Transform ----

namespace
{
Vec2 Rotate(Vec2 v, float degrees)
{
    if (degrees == 0.f) return v;
    float r = degrees * math::kDeg2Rad, c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}
} // namespace

// Scale, then rotate, then move, then the same in each parent. With scale 2, rotation 90 and
// position (5, 0), local (1, 0) becomes (2, 0), (0, 2) and then (5, 2).
Vec2 Transform::TransformPoint(Vec2 local) const
{
    Vec2 p = Rotate(Vec2::Scale(local, m_localScale), m_localRotation) + m_localPosition;
    return m_parent ? m_parent->TransformPoint(p) : p;
}

// Undoes TransformPoint in reverse, outermost parent first: (5, 2) in that example goes to (0, 2),
// (2, 0) and back to (1, 0). An axis with zero scale has no inverse and yields 0.
Vec2 Transform::InverseTransformPoint(Vec2 world) const
{
    Vec2 p = m_parent ? m_parent->InverseTransformPoint(world) : world;
    p = Rotate(p - m_localPosition, -m_localRotation);
    return {m_localScale.x != 0 ? p.x / m_localScale.x : 0.f,
            m_localScale.y != 0 ? p.y / m_localScale.y : 0.f};
}

Vec2 Transform::position() const
{
    return m_parent ? m_parent->TransformPoint(m_localPosition) : m_localPosition;
}

void Transform::SetPosition(Vec2 world)
{
    m_localPosition = m_parent ? m_parent->InverseTransformPoint(world) : world;
}

float Transform::rotation() const
{
    return m_localRotation + (m_parent ? m_parent->rotation() : 0.f);
}

void Transform::SetRotation(float worldDegrees)
{
    m_localRotation = worldDegrees - (m_parent ? m_parent->rotation() : 0.f);
}

// Multiplies the scales axis by axis and ignores rotation, so it is only approximate under a
// rotated parent with uneven scale.
Vec2 Transform::lossyScale() const
{
    return m_parent ? Vec2::Scale(m_parent->lossyScale(), m_localScale) : m_localScale;
}

void Transform::SetParent(Transform* parent, bool keepWorld)
{
    if (parent == m_parent || parent == this) return;
    for (Transform* p = parent; p; p = p->m_parent)
        if (p == this) return; // would make a cycle
    // Activity and world values must be read before relinking, as they all depend on the old
    // parent chain.
    const bool wasActive = m_owner.activeInHierarchy();
    Vec2 worldPos = position();
    float worldRot = rotation();
    Vec2 worldScale = lossyScale();
    if (m_parent) std::erase(m_parent->m_children, this);
    m_parent = parent;
    if (m_parent) m_parent->m_children.push_back(this);
    if (keepWorld)
    {
        // These setters convert through the new m_parent, so they must follow the relinking.
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vec2 ps = m_parent ? m_parent->lossyScale() : Vec2{1, 1};
        // A world scale of 6 under a parent scale of 2 gives a local scale of 3; a parent axis of
        // 0 gives 0 instead of a division by zero.
        m_localScale = {ps.x != 0 ? worldScale.x / ps.x : 0.f, ps.y != 0 ? worldScale.y / ps.y : 0.f};
    }
    const bool nowActive = m_owner.activeInHierarchy();
    if (wasActive != nowActive) m_owner.PropagateActivation(nowActive);
}

Transform* Transform::Find(std::string_view childName) const
{
    for (Transform* c : m_children)
        if (c->m_owner.name() == childName) return c;
    return nullptr;
}

int Transform::GetSiblingIndex() const
{
    if (!m_parent) return 0;
    auto& sib = m_parent->m_children;
    return int(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetAsLastSibling()
{
    if (!m_parent) return;
    auto& sib = m_parent->m_children;
    std::erase(sib, this);
    sib.push_back(this);
}

void Transform::SetAsFirstSibling()
{
    if (!m_parent) return;
    auto& sib = m_parent->m_children;
    std::erase(sib, this);
    sib.insert(sib.begin(), this);
}

// ---- GameObject ----

GameObject::GameObject(Scene& scene, std::string name)
    : m_scene(&scene), m_name(std::move(name)), m_transform(*this)
{
}

GameObject::~GameObject()
{
    // Components go first, while the object they point to is still whole.
    m_scene->ForgetAll(*this);
    m_components.clear();
}

// One inactive ancestor is enough to make the whole subtree inactive.
bool GameObject::activeInHierarchy() const
{
    for (const Transform* t = &m_transform; t; t = t->parent())
        if (!t->gameObject().m_activeSelf) return false;
    return true;
}

void GameObject::SetActive(bool value)
{
    if (m_activeSelf == value) return;
    const bool was = activeInHierarchy();
    m_activeSelf = value;
    // Under an inactive parent both values are false, so toggling the flag sends no callbacks.
    const bool now = activeInHierarchy();
    if (was != now) PropagateActivation(now);
}

void GameObject::PropagateActivation(bool nowActive)
{
    // Loop by index, since a callback may add components and reallocate the vector. One that is
    // reached after Attach already activated it is skipped by the m_live test.
    for (size_t i = 0; i < m_components.size(); ++i)
    {
        Component& c = *m_components[i];
        if (c.m_destroyed) continue;
        if (nowActive)
            Activate(c);
        else
            Deactivate(c);
    }
    auto children = m_transform.children(); // callbacks may reparent
    // A child switched off by its own flag was inactive before and stays so, hence its subtree is
    // left alone.
    for (Transform* ch : children)
        if (ch->gameObject().m_activeSelf) ch->gameObject().PropagateActivation(nowActive);
}

namespace
{
std::atomic<uint64_t> g_componentsAttached{0};
} // namespace

uint64_t ComponentsAttached()
{
    // Relaxed order is enough: the counter publishes no other data.
    return g_componentsAttached.load(std::memory_order_relaxed);
}

void GameObject::Attach(std::unique_ptr<Component> c)
{
    c->m_attachOrder = g_componentsAttached.fetch_add(1, std::memory_order_relaxed);
    c->m_owner = this;
    Component& ref = *c;
    m_components.push_back(std::move(c));
    // Owner and registration are set before Activate, so Awake already finds both in place. On an
    // inactive object Awake waits for the first activation.
    m_scene->Register(ref);
    if (activeInHierarchy()) Activate(ref);
}

// Awake runs once in a component's life, OnEnable at each change to live. Both flags are set
// before their callback, so a nested call from inside it does not deliver it twice.
void GameObject::Activate(Component& c)
{
    if (c.m_destroyed) return;
    if (!c.m_awoken)
    {
        c.m_awoken = true;
        c.Awake();
    }
    // Awake may have disabled the component or the object.
    if (c.m_enabled && !c.m_live && !c.m_destroyPending && c.m_owner->activeInHierarchy())
    {
        c.m_live = true;
        // Tells the scene that a component still waits for its start.
        if (!c.m_started) c.m_owner->m_scene->m_startsPending = true;
        c.OnEnable();
    }
}

void GameObject::Deactivate(Component& c)
{
    // Only a live component gets OnDisable, which pairs each one with an earlier OnEnable.
    if (!c.m_live) return;
    c.m_live = false;
    c.StopAllRoutines();
    c.OnDisable();
}

// ---- free functions ----

void Destroy(GameObject* object)
{
    // The pending test makes repeated calls harmless and ends the recursion at children already
    // marked.
    if (!object || object->m_destroyPending) return;
    object->m_destroyPending = true;
    object->m_scene->m_hasPendingDestroy = true;
    for (Transform* ch : object->transform().children())
        Destroy(&ch->gameObject());
}

void Destroy(Component* component)
{
    if (!component || component->m_destroyPending) return;
    component->m_destroyPending = true;
    component->gameObject().scene().m_hasPendingDestroy = true;
}

namespace
{
// Has no behaviour of its own; it only gives the timer routine an owner on the object.
class DelayedDestroyer : public Component
{
};
Routine DestroyLater(Ref<GameObject> target, float delay)
{
    co_await Wait(delay);
    // The object may have gone during the wait, so the Ref is resolved again here.
    if (GameObject* go = target.Get()) Destroy(go);
}
} // namespace

void Destroy(GameObject* object, float delaySeconds)
{
    // An object already on its way out gets no timer: a component added to it now
    // would outlive the teardown of the object's other components.
    if (!object || object->isDestroyPending()) return;
    if (delaySeconds <= 0.f)
    {
        Destroy(object);
        return;
    }
    // The timer lives on the object itself, so it dies with it if destroyed earlier.
    auto* d = object->GetComponent<DelayedDestroyer>();
    if (!d) d = object->AddComponent<DelayedDestroyer>();
    // On an inactive object the routine goes straight to the scheduler, still owned by d. Without
    // a current engine no timer starts.
    if (!d->isActiveAndEnabled())
    {
        Engine* e = Engine::Current();
        if (e) e->routines().Start(d, DestroyLater(Ref<GameObject>(object), delaySeconds));
        return;
    }
    d->StartRoutine(DestroyLater(Ref<GameObject>(object), delaySeconds));
}

void DontDestroyOnLoad(GameObject* object)
{
    if (!object) return;
    if (Engine* e = Engine::Current()) e->scenes().MarkPersistent(object);
}

} // namespace engine
