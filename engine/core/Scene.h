#pragma once
// A scene owns its game objects. Objects created while the scene is being walked
// join the walk in the next frame; destroyed ones leave at the end of the frame.
#include "engine/core/GameObject.h"

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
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
    /// The first T (in object order, then component order) on a live object; the
    /// search looks only at the components whose type is a T (a per-type registry),
    /// so a miss costs a table lookup, not a walk over the scene.
    template <typename T> T* FindObjectOfType(bool includeInactive = false) const
    {
        const TypeQuery& q = Query(typeid(T), &IsA<T>);
        Component* best = nullptr;
        for (const TypeBucket* b : q.buckets)
            for (Component* c : b->items)
                if (Qualifies(*c, includeInactive))
                {
                    if (!best || Before(*c, *best)) best = c;
                    break;
                }
        return best ? Cast<T>(best) : nullptr;
    }
    template <typename T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const
    {
        const TypeQuery& q = Query(typeid(T), &IsA<T>);
        std::vector<T*> out;
        if (q.buckets.size() == 1)
        {
            for (Component* c : q.buckets.front()->items)
                if (Qualifies(*c, includeInactive)) out.push_back(Cast<T>(c));
            return out;
        }
        std::vector<Component*> found;
        for (const TypeBucket* b : q.buckets)
            for (Component* c : b->items)
                if (Qualifies(*c, includeInactive)) found.push_back(c);
        std::sort(found.begin(), found.end(), [](Component* a, Component* b) { return Before(*a, *b); });
        out.reserve(found.size());
        for (Component* c : found)
            out.push_back(Cast<T>(c));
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

    // The per-type registry: every component of the scene filed under its own
    // type, each list in scene order. A query for T keeps the lists whose type is a T.
    struct TypeBucket
    {
        std::vector<Component*> items; // by (object order, component id)
    };
    struct TypeQuery
    {
        bool (*isA)(const Component&) = nullptr;
        std::vector<const TypeBucket*> buckets;
        std::vector<const TypeBucket*> unknown; // empty when the query was made: not yet told apart
        uint64_t filledSeen = 0;
    };
    template <typename T> static bool IsA(const Component& c)
    {
        // A search for a base every component has needs no cast, and GCC's
        // release build rejects comparing that cast of a reference with null.
        if constexpr (std::is_base_of_v<T, Component>)
            return true;
        else
            return dynamic_cast<const T*>(&c) != nullptr;
    }
    // Every member of a query's lists passed its IsA test, so a downcast needs no
    // run-time check; only a virtual or ambiguous base needs dynamic_cast's walk.
    template <typename T> static T* Cast(Component* c)
    {
        if constexpr (requires(Component * p) { static_cast<T*>(p); })
            return static_cast<T*>(c);
        else
            return dynamic_cast<T*>(c);
    }
    static bool Before(const Component& a, const Component& b);
    static bool Qualifies(const Component& c, bool includeInactive);
    const TypeQuery& Query(std::type_index type, bool (*isA)(const Component&)) const;
    void Register(Component& c);
    void Forget(Component& c);
    void RegisterAll(GameObject& o);
    void ForgetAll(GameObject& o);

    // The frame's walks: for each of Update, FixedUpdate and LateUpdate, the components
    // whose class defines it, in walk order (the scene's objects in order, then each
    // object's components in order), so a frame visits the few that need the call
    // instead of every object. A list never moves while it is walked: a component
    // attached meanwhile waits in `m_phaseJoining` (it has not started, so the walk
    // would pass it by anyway) and one forgotten meanwhile leaves a hole.
    static constexpr int kPhaseWalks = 3;
    static int PhaseWalkIndex(uint8_t phase)
    {
        return phase == Component::kPhaseUpdate ? 0 : phase == Component::kPhaseFixedUpdate ? 1 : 2;
    }
    static bool WalkBefore(const Component* a, const Component* b);
    const std::vector<Component*>& PhaseWalk(uint8_t phase) const
    {
        return m_phaseWalks[PhaseWalkIndex(phase)];
    }
    void BeginPhaseWalk() { ++m_phaseWalking; }
    void EndPhaseWalk();
    void JoinPhaseWalks(Component& c);
    void LeavePhaseWalks(Component& c);

    std::string m_name;
    // Declared before the objects, so the registry outlives every object freed with the scene.
    std::unordered_map<std::type_index, std::unique_ptr<TypeBucket>> m_buckets;
    // Searches run many times a frame, and the standard hash of a type reads its
    // whole mangled name: queries go by the name's address instead (a type seen
    // under two addresses would only get two queries, each answering alike).
    struct SameTypeName
    {
        size_t operator()(std::type_index t) const noexcept { return std::hash<const void*>{}(t.name()); }
        bool operator()(std::type_index a, std::type_index b) const noexcept { return a.name() == b.name(); }
    };
    mutable std::unordered_map<std::type_index, TypeQuery, SameTypeName, SameTypeName> m_queries;
    uint64_t m_bucketsFilled = 0; // counts lists that went from empty to not empty
    uint64_t m_nextOrder = 1;
    // Before the objects too, for the same reason.
    std::vector<Component*> m_phaseWalks[kPhaseWalks];
    std::vector<Component*> m_phaseJoining;
    int m_phaseWalking = 0;
    bool m_phaseHoles = false;
    std::vector<std::unique_ptr<GameObject>> m_objects;
    bool m_hasPendingDestroy = false;
    // A component went live before its Start: the engine's next Start pass walks this scene.
    bool m_startsPending = false;
};

} // namespace engine
