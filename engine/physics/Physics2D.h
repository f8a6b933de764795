#pragma once
// The 2D physics world of one engine: a Box2D world behind our own small interface,
// stepped in every fixed step (FramePhase::PhysicsStep). Main thread only.
//
// Units: canvas units (1080 x 1920 canvas, origin at its centre, y up) outside,
// metres inside (kUnitsPerMeter canvas units to a metre) so Box2D's tolerances fit
// our sizes.
//
// Contacts: Box2D reports a contact begin during its step; we only record it there
// and call Component::OnTriggerEnter2D(other) on every enabled component of both
// objects after the step, when the world may be changed again. A contact begins
// once per overlap start; it begins again only after the two have separated. A
// collider destroyed (or disabled) before its turn gets no more calls. The calls
// go to the components of the collider's own object (a crowd's child detector),
// not to the object of the rigidbody that carries it. Only contacts in which at
// least one collider is a trigger are reported.
//
// Known limit: a kinematic body with a solid (non-trigger) collider is a Box2D
// kinematic body and, as usual, meets neither static nor other kinematic bodies.
#include "engine/core/Math.h"
#include "engine/core/Object.h"

#include <memory>
#include <utility>
#include <vector>

class b2World;
class b2Body;

namespace engine
{

class Engine;
class Collider2D;
class Rigidbody2D;

class Physics2D
{
  public:
    static constexpr float kUnitsPerMeter = 100.f;

    /// The engine's physics world, created (and hooked into the frame) on first use.
    static Physics2D& Get(Engine& engine);
    /// The engine's physics world if it exists already.
    static Physics2D* Find(Engine& engine);

    explicit Physics2D(Engine& engine);
    ~Physics2D();
    Physics2D(const Physics2D&) = delete;
    Physics2D& operator=(const Physics2D&) = delete;

    /// Canvas units per second squared; (0, 0) by default.
    Vec2 gravity() const;
    void SetGravity(Vec2 g);

    /// Every collider in the world overlapping `collider` (triggers included),
    /// other than itself and the colliders on its own body. Empty for a collider
    /// that is not in the world.
    std::vector<Collider2D*> OverlapCollider(const Collider2D& collider);
    /// Every collider containing the world point `p`.
    std::vector<Collider2D*> OverlapPoint(Vec2 p);
    /// Every collider overlapping the circle at `center` with `radius` (canvas units).
    std::vector<Collider2D*> OverlapCircle(Vec2 center, float radius);

    /// One physics step of `dt` seconds: motion, sync from the Transforms, Box2D,
    /// write-back, then contact callbacks. The engine calls it in each fixed step.
    void Simulate(float dt);

    size_t bodyCount() const;
    size_t colliderCount() const { return m_colliders.size(); }

  private:
    friend class Collider2D;
    friend class Rigidbody2D;
    class ContactRecorder;

    void AddRigidbody(Rigidbody2D& rb);
    void RemoveRigidbody(Rigidbody2D& rb);
    void AddCollider(Collider2D& c);
    void RemoveCollider(Collider2D& c);
    void AttachCollider(Collider2D& c);
    void DetachCollider(Collider2D& c);
    void UpdateBodySettings(Rigidbody2D& rb);
    void ApplyMotion(Rigidbody2D& rb, float dt);
    /// Pushes positions moved by game code, and changed shapes, into Box2D.
    void SyncFromTransforms();
    void SyncShape(Collider2D& c);
    void WriteBack();
    void DispatchContacts();

    Engine& m_engine;
    uint32_t m_hook = 0;
    std::unique_ptr<b2World> m_world;
    std::unique_ptr<ContactRecorder> m_recorder;
    std::vector<Rigidbody2D*> m_bodies;
    std::vector<Collider2D*> m_colliders;
    std::vector<std::pair<Ref<Collider2D>, Ref<Collider2D>>> m_pendingContacts;
    bool m_stepping = false;
};

} // namespace engine
