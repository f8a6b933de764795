#pragma once
// Components are the behaviours attached to game objects. The engine calls them in
// this order each frame: network events, fixed steps (physics, contacts,
// FixedUpdate, sequences waiting for the physics step), Update, sequences waiting
// for a frame or for time, tweens, LateUpdate, render. All callbacks run on the
// main thread; none may throw.
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

#include <cstdint>
#include <functional>

namespace engine
{

class GameObject;
class Transform;
class Collider2D;

class Component : public Object
{
  public:
    ~Component() override;

    GameObject& gameObject() const { return *m_owner; }
    Transform& transform() const;

    /// An enabled component on an active object gets Update and friends.
    bool enabled() const { return m_enabled; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const;
    /// True from Destroy until the end of the frame, when it is freed.
    bool isDestroyPending() const { return m_destroyPending; }

    /// Runs `routine` now up to its first wait, then from the scheduler. The routine
    /// ends when this component is disabled or destroyed. Returns an id for StopRoutine.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();
    /// Calls `fn` after `delaySeconds` of scaled time, unless this component is
    /// disabled or destroyed first.
    RoutineId Invoke(std::function<void()> fn, float delaySeconds);

    // Callbacks. Awake once, when the object is first active; OnEnable each time the
    // component becomes active and enabled; Start once, before its first Update or
    // FixedUpdate; OnDestroy once, at the end of the frame of the Destroy.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    /// Which of Update, FixedUpdate and LateUpdate a component's class defines; the
    /// frame walks visit only the components whose class defines the one being run.
    enum Phase : uint8_t
    {
        kPhaseUpdate = 1,
        kPhaseFixedUpdate = 2,
        kPhaseLateUpdate = 4,
        kPhaseAll = 7,
    };

  private:
    friend class GameObject;
    friend class Scene;
    friend class Engine;
    GameObject* m_owner = nullptr;
    uint8_t m_phases = kPhaseAll;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_started = false;
    bool m_live = false; // OnEnable delivered and OnDisable not yet
    bool m_destroyPending = false;
    bool m_destroyed = false;
    int m_routineCount = 0;
    uint64_t m_attachOrder = 0; // orders an object's components as its list does
    friend class RoutineScheduler;
    friend void Destroy(Component*);
    friend void Destroy(GameObject*);
};

} // namespace engine
