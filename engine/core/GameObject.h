#pragma once
// A game object: name, tag, active flag, transform and components. Objects are
// owned by their scene; keep a Ref<GameObject>, not a pointer, across frames.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine
{

class Scene;

namespace detail
{
/// dynamic_cast<T*>(c) for a component, with the answer remembered per dynamic type:
/// a failed cast walks the class tree, and type lookups (GetComponent up a parent
/// chain, on every slot of a grid) try every component of every object they pass,
/// many times a frame. Per thread, as casts may run on any.
template <typename T> T* ComponentCast(Component* c)
{
    if constexpr (std::is_base_of_v<T, Component>)
        return c;
    else
    {
        thread_local std::unordered_map<const std::type_info*, bool> known;
        const std::type_info* type = &typeid(*c);
        if (auto it = known.find(type); it != known.end())
        {
            if (!it->second) return nullptr;
            // A virtual base cannot be cast down statically, nor a side cast made.
            if constexpr (requires(Component * p) { static_cast<T*>(p); })
                return static_cast<T*>(c);
            else
                return dynamic_cast<T*>(c);
        }
        T* t = dynamic_cast<T*>(c);
        known.emplace(type, t != nullptr);
        return t;
    }
}
} // namespace detail

/// Position, rotation (degrees, counter-clockwise) and scale relative to the parent.
class Transform
{
  public:
    explicit Transform(GameObject& owner) : m_owner(owner) {}

    GameObject& gameObject() const { return m_owner; }

    Vec2 localPosition() const { return m_localPosition; }
    void SetLocalPosition(Vec2 p) { m_localPosition = p; }
    float localRotation() const { return m_localRotation; }
    void SetLocalRotation(float degrees) { m_localRotation = degrees; }
    Vec2 localScale() const { return m_localScale; }
    void SetLocalScale(Vec2 s) { m_localScale = s; }

    /// World-space values, through the parent chain.
    Vec2 position() const;
    void SetPosition(Vec2 world);
    float rotation() const;
    void SetRotation(float worldDegrees);
    Vec2 lossyScale() const;

    Vec2 TransformPoint(Vec2 local) const;
    Vec2 InverseTransformPoint(Vec2 world) const;

    Transform* parent() const { return m_parent; }
    /// Keeps the world position when `keepWorld` is true.
    void SetParent(Transform* parent, bool keepWorld = true);
    const std::vector<Transform*>& children() const { return m_children; }
    int childCount() const { return int(m_children.size()); }
    Transform* GetChild(int i) const { return m_children.at(size_t(i)); }
    Transform* Find(std::string_view childName) const;
    int GetSiblingIndex() const;
    void SetAsLastSibling();
    void SetAsFirstSibling();

  private:
    friend class GameObject;
    friend class Scene;
    GameObject& m_owner;
    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
    Vec2 m_localPosition{};
    float m_localRotation = 0.f;
    Vec2 m_localScale{1.f, 1.f};
};

class GameObject : public Object
{
  public:
    GameObject(Scene& scene, std::string name);
    ~GameObject() override;

    const std::string& name() const { return m_name; }
    void SetName(std::string n) { m_name = std::move(n); }
    const std::string& tag() const { return m_tag; }
    void SetTag(std::string t) { m_tag = std::move(t); }
    bool CompareTag(std::string_view t) const { return m_tag == t; }
    int layer = 0;

    Transform& transform() { return m_transform; }
    const Transform& transform() const { return m_transform; }
    Scene& scene() const { return *m_scene; }

    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const;
    void SetActive(bool value);

    /// Constructs a component in place; Awake and OnEnable run at once if the
    /// object is active.
    template <typename T, typename... Args> T* AddComponent(Args&&... args)
    {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        c->m_phases = PhasesOf<T>();
        Attach(std::move(c));
        return raw;
    }
    template <typename T> T* GetComponent() const
    {
        for (auto& c : m_components)
            if (!c->m_destroyed)
                if (auto* t = detail::ComponentCast<T>(c.get())) return t;
        return nullptr;
    }
    template <typename T> std::vector<T*> GetComponents() const
    {
        std::vector<T*> out;
        for (auto& c : m_components)
            if (!c->m_destroyed)
                if (auto* t = detail::ComponentCast<T>(c.get())) out.push_back(t);
        return out;
    }
    /// Searches this object, then its children depth first.
    template <typename T> T* GetComponentInChildren(bool includeInactive = false) const
    {
        if (includeInactive || activeInHierarchy())
            if (auto* t = GetComponent<T>()) return t;
        for (Transform* ch : m_transform.children())
            if (auto* t = ch->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <typename T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const
    {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    template <typename T> T* GetComponentInParent() const
    {
        for (const Transform* t = &m_transform; t; t = t->parent())
            if (auto* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }
    bool isDestroyPending() const { return m_destroyPending; }

  private:
    // A class that does not define Update itself names Component's: that callback
    // would do nothing. An override the walk cannot see (one not public) counts as
    // defined, so it is always called.
    template <typename T> static constexpr uint8_t PhasesOf()
    {
        uint8_t p = 0;
        if (!requires { requires std::is_same_v<decltype(&T::Update), void (Component::*)()>; })
            p |= Component::kPhaseUpdate;
        if (!requires { requires std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>; })
            p |= Component::kPhaseFixedUpdate;
        if (!requires { requires std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>; })
            p |= Component::kPhaseLateUpdate;
        return p;
    }

    friend class Scene;
    friend class Engine;
    friend class Component;
    friend class Transform;
    friend class SceneManager;
    friend void Destroy(GameObject*);
    friend void Destroy(Component*);
    template <typename T> void CollectInChildren(std::vector<T*>& out, bool includeInactive) const
    {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto& c : m_components)
            if (!c->m_destroyed)
                if (auto* t = detail::ComponentCast<T>(c.get())) out.push_back(t);
        for (Transform* ch : m_transform.children())
            ch->gameObject().CollectInChildren(out, includeInactive);
    }
    void Attach(std::unique_ptr<Component> c);
    void PropagateActivation(bool nowActive);

  public:
    // Engine internals: deliver Awake/OnEnable or OnDisable to one component.
    static void Activate(Component& c);
    static void Deactivate(Component& c);

  private:
    Scene* m_scene;
    std::string m_name;
    std::string m_tag = "Untagged";
    bool m_activeSelf = true;
    bool m_destroyPending = false;
    bool m_persistent = false;
    uint64_t m_order = 0; // place in its scene's object list, for the type registry
    Transform m_transform;
    std::vector<std::unique_ptr<Component>> m_components;
};

/// Destroys an object (and its children) or a component at the end of this frame.
void Destroy(GameObject* object);
void Destroy(Component* component);
/// Destroys after `delaySeconds` of scaled time.
void Destroy(GameObject* object, float delaySeconds);
/// Keeps the object (a root) alive across single-mode scene loads.
void DontDestroyOnLoad(GameObject* object);

} // namespace engine
