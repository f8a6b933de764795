#include "engine/physics/Physics2D.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"

#include <box2d/box2d.h>

#include <cmath>

namespace engine
{

namespace
{

constexpr float kToMeters = 1.f / Physics2D::kUnitsPerMeter;
using math::kDeg2Rad;
using math::kRad2Deg;
constexpr int32 kVelocityIterations = 8;
constexpr int32 kPositionIterations = 3;

b2Vec2 ToB2(Vec2 v)
{
    return {v.x * kToMeters, v.y * kToMeters};
}
Vec2 FromB2(b2Vec2 v)
{
    return {v.x * Physics2D::kUnitsPerMeter, v.y * Physics2D::kUnitsPerMeter};
}

Collider2D* ColliderOf(b2Fixture* f)
{
    return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}

Vec2 Rotate(Vec2 v, float degrees)
{
    float r = degrees * kDeg2Rad;
    float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

/// A collider still taking part: in the world, enabled, and not on its way out.
bool Usable(const Collider2D* c)
{
    return c && c->isInWorld() && c->isActiveAndEnabled() && !c->isDestroyPending() &&
           !c->gameObject().isDestroyPending();
}

/// Box2D makes no contact between two kinematic bodies (nor kinematic and static),
/// yet our moving triggers are kinematic. A kinematic rigidbody whose colliders are
/// all triggers is therefore backed by a Box2D dynamic body with gravity scale 0
/// whose motion we drive ourselves (its Box2D velocity stays 0 and we place it each
/// step); sensors never push or get pushed, so it behaves exactly like a kinematic
/// body and still meets every other trigger. A kinematic body with a solid
/// collider stays a Box2D kinematic body, so that dynamic bodies cannot push it.
b2BodyType ChooseBodyType(const Rigidbody2D& rb, const std::vector<Collider2D*>& colliders)
{
    switch (rb.bodyType())
    {
    case RigidbodyType2D::Static:
        return b2_staticBody;
    case RigidbodyType2D::Dynamic:
        return b2_dynamicBody;
    case RigidbodyType2D::Kinematic:
        break;
    }
    for (const Collider2D* c : colliders)
        if (!c->isTrigger) return b2_kinematicBody;
    return b2_dynamicBody;
}

/// The object whose Transform places a collider's Box2D body.
const Transform& BodyTransform(const Collider2D& c)
{
    return c.attachedRigidbody() ? c.attachedRigidbody()->transform() : c.transform();
}

/// Builds the Box2D shape for `s` (canvas units) into one of the two holders.
const b2Shape& MakeShape(const ColliderShape& s, b2CircleShape& circle, b2PolygonShape& box)
{
    if (s.kind == ColliderShape::Kind::Circle)
    {
        circle.m_p = ToB2(s.center);
        circle.m_radius = std::max(s.radius * kToMeters, b2_linearSlop);
        return circle;
    }
    box.SetAsBox(std::max(s.halfSize.x * kToMeters, b2_linearSlop),
                 std::max(s.halfSize.y * kToMeters, b2_linearSlop), ToB2(s.center), s.angle * kDeg2Rad);
    return box;
}

bool IsSelfOrAncestor(const Transform& ancestor, const Transform& t)
{
    for (const Transform* p = &t; p; p = p->parent())
        if (p == &ancestor) return true;
    return false;
}

template <typename Accept>
std::vector<Collider2D*> QueryBox(b2World& world, const b2AABB& box, Accept&& accept)
{
    struct Callback final : b2QueryCallback
    {
        Accept& acceptFn;
        std::vector<Collider2D*> found;
        explicit Callback(Accept& a) : acceptFn(a) {}
        bool ReportFixture(b2Fixture* f) override
        {
            Collider2D* c = ColliderOf(f);
            if (Usable(c) && acceptFn(*f)) found.push_back(c);
            return true;
        }
    } cb(accept);
    world.QueryAABB(&cb, box);
    return std::move(cb.found);
}

} // namespace

/// Records contact begins during the step; nothing may change the world then.
class Physics2D::ContactRecorder final : public b2ContactListener
{
  public:
    explicit ContactRecorder(Physics2D& physics) : m_physics(physics) {}
    void BeginContact(b2Contact* contact) override
    {
        b2Fixture* a = contact->GetFixtureA();
        b2Fixture* b = contact->GetFixtureB();
        if (!a->IsSensor() && !b->IsSensor()) return; // solid against solid is no trigger contact
        Collider2D* ca = ColliderOf(a);
        Collider2D* cb = ColliderOf(b);
        if (ca && cb) m_physics.m_pendingContacts.emplace_back(ca, cb);
    }

  private:
    Physics2D& m_physics;
};

Physics2D& Physics2D::Get(Engine& engine)
{
    if (Physics2D* p = engine.GetService<Physics2D>()) return *p;
    return engine.SetService(std::make_shared<Physics2D>(engine));
}

Physics2D* Physics2D::Find(Engine& engine)
{
    return engine.GetService<Physics2D>();
}

Physics2D::Physics2D(Engine& engine)
    : m_engine(engine), m_world(std::make_unique<b2World>(b2Vec2(0.f, 0.f))),
      m_recorder(std::make_unique<ContactRecorder>(*this))
{
    m_world->SetContactListener(m_recorder.get());
    // A sleeping body is skipped by the contact update, so a resting trigger would
    // never notice a static collider moved onto it.
    m_world->SetAllowSleeping(false);
    m_hook = m_engine.AddHook(FramePhase::PhysicsStep, [this](float dt) { Simulate(dt); });
}

Physics2D::~Physics2D()
{
    m_engine.RemoveHook(m_hook);
    // Anything still registered outlives us only during engine teardown; leave it
    // without dangling pointers into the world about to go.
    for (Collider2D* c : m_colliders)
    {
        c->m_physics = nullptr;
        c->m_fixture = nullptr;
        c->m_ownBody = nullptr;
        c->m_rigidbody = nullptr;
    }
    for (Rigidbody2D* rb : m_bodies)
    {
        rb->m_physics = nullptr;
        rb->m_body = nullptr;
        rb->m_colliders.clear();
    }
    m_world->SetContactListener(nullptr);
}

Vec2 Physics2D::gravity() const
{
    return FromB2(m_world->GetGravity());
}
void Physics2D::SetGravity(Vec2 g)
{
    m_world->SetGravity(ToB2(g));
}

size_t Physics2D::bodyCount() const
{
    return size_t(m_world->GetBodyCount());
}

// ---------------------------------------------------------------- registration

void Physics2D::AddRigidbody(Rigidbody2D& rb)
{
    if (rb.m_body) return;
    b2BodyDef def;
    def.type = ChooseBodyType(rb, {});
    rb.m_syncedPosition = rb.transform().position();
    rb.m_syncedRotation = rb.transform().rotation();
    def.position = ToB2(rb.m_syncedPosition);
    def.angle = rb.m_syncedRotation * kDeg2Rad;
    rb.m_body = m_world->CreateBody(&def);
    rb.m_physics = this;
    rb.m_index = m_bodies.size();
    m_bodies.push_back(&rb);
    if (rb.m_type == RigidbodyType2D::Dynamic) rb.m_body->SetLinearVelocity(ToB2(rb.m_velocity));

    // Colliders below us that were static (or on a farther rigidbody) now ride on us.
    for (Collider2D* c : rb.gameObject().GetComponentsInChildren<Collider2D>(true))
    {
        // A collider already on us, or on a nearer body below us, stays where it is.
        if (!c->m_fixture ||
            (c->m_rigidbody && IsSelfOrAncestor(rb.transform(), c->m_rigidbody->transform())))
            continue;
        DetachCollider(*c);
        AttachCollider(*c);
    }
    UpdateBodySettings(rb);
}

void Physics2D::RemoveRigidbody(Rigidbody2D& rb)
{
    if (!rb.m_body) return;
    if (rb.m_type == RigidbodyType2D::Dynamic) rb.m_velocity = FromB2(rb.m_body->GetLinearVelocity());
    std::vector<Collider2D*> riders = rb.m_colliders;
    for (Collider2D* c : riders)
        DetachCollider(*c);
    m_world->DestroyBody(rb.m_body);
    rb.m_body = nullptr;
    Rigidbody2D* last = m_bodies.back();
    m_bodies[rb.m_index] = last;
    last->m_index = rb.m_index;
    m_bodies.pop_back();
    rb.m_physics = nullptr;
    // The colliders stay in the world: on another rigidbody above, or static.
    for (Collider2D* c : riders)
        AttachCollider(*c);
}

void Physics2D::AddCollider(Collider2D& c)
{
    if (c.m_physics) return;
    c.m_physics = this;
    c.m_index = m_colliders.size();
    m_colliders.push_back(&c);
    AttachCollider(c);
}

void Physics2D::RemoveCollider(Collider2D& c)
{
    if (c.m_physics != this) return;
    DetachCollider(c);
    Collider2D* last = m_colliders.back();
    m_colliders[c.m_index] = last;
    last->m_index = c.m_index;
    m_colliders.pop_back();
    c.m_physics = nullptr;
}

void Physics2D::AttachCollider(Collider2D& c)
{
    Rigidbody2D* carrier = nullptr;
    for (const Transform* t = &c.transform(); t && !carrier; t = t->parent())
        for (Rigidbody2D* rb : t->gameObject().GetComponents<Rigidbody2D>())
            if (rb->m_body && rb->m_physics == this)
            {
                carrier = rb;
                break;
            }

    b2Body* body = nullptr;
    if (carrier)
    {
        body = carrier->m_body;
        c.m_rigidbody = carrier;
        carrier->m_colliders.push_back(&c);
    }
    else
    {
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position = ToB2(c.transform().position());
        def.angle = c.transform().rotation() * kDeg2Rad;
        c.m_ownBody = m_world->CreateBody(&def);
        body = c.m_ownBody;
    }

    // Shape relative to the carrying body, with the collider object's scale.
    c.m_builtShape = {};
    SyncShape(c); // fills m_builtShape
    b2CircleShape circle;
    b2PolygonShape box;
    b2FixtureDef fd;
    fd.shape = &MakeShape(c.m_builtShape, circle, box);
    fd.isSensor = c.isTrigger;
    fd.density = 1.f;
    fd.friction = 0.2f;
    fd.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    c.m_fixture = body->CreateFixture(&fd);
    if (carrier) UpdateBodySettings(*carrier);
}

void Physics2D::DetachCollider(Collider2D& c)
{
    if (c.m_fixture)
    {
        if (c.m_ownBody)
            m_world->DestroyBody(c.m_ownBody); // takes its fixture along
        else
            c.m_fixture->GetBody()->DestroyFixture(c.m_fixture);
    }
    c.m_fixture = nullptr;
    c.m_ownBody = nullptr;
    if (Rigidbody2D* rb = c.m_rigidbody)
    {
        std::erase(rb->m_colliders, &c);
        c.m_rigidbody = nullptr;
        if (rb->m_body) UpdateBodySettings(*rb);
    }
}

void Physics2D::UpdateBodySettings(Rigidbody2D& rb)
{
    b2Body* body = rb.m_body;
    if (!body) return;
    b2BodyType type = ChooseBodyType(rb, rb.m_colliders);
    if (body->GetType() != type)
    {
        Vec2 v = rb.velocity();
        body->SetType(type);
        body->SetLinearVelocity(rb.m_type == RigidbodyType2D::Dynamic ? ToB2(v) : b2Vec2_zero);
        body->SetAngularVelocity(0.f);
    }
    bool driven = rb.m_type != RigidbodyType2D::Dynamic;
    body->SetGravityScale(driven ? 0.f : rb.m_gravityScale);
    body->SetFixedRotation(driven || rb.m_freezeRotation);
}

// ---------------------------------------------------------------- the step

void Physics2D::ApplyMotion(Rigidbody2D& rb, float dt)
{
    Transform& t = rb.transform();
    if (rb.m_hasMoveTarget)
    {
        rb.m_hasMoveTarget = false;
        t.SetPosition(rb.m_moveTarget);
    }
    else if (rb.m_towardsActive)
    {
        Vec2 p = t.position();
        Vec2 d = rb.m_towardsTarget - p;
        float len = d.Length();
        float step = rb.m_towardsSpeed * dt;
        if (len <= step || len <= 1e-4f)
        {
            t.SetPosition(rb.m_towardsTarget);
            rb.m_towardsActive = false;
        }
        else
            t.SetPosition(p + d * (step / len));
    }
    else if (rb.m_type == RigidbodyType2D::Kinematic && (rb.m_velocity.x != 0.f || rb.m_velocity.y != 0.f))
        t.SetPosition(t.position() + rb.m_velocity * dt);
}

void Physics2D::SyncShape(Collider2D& c)
{
    const Transform& own = c.transform();
    const Transform& carrier = BodyTransform(c);
    ColliderShape s = c.LocalShape();
    Vec2 scale = own.lossyScale();
    scale = {std::fabs(scale.x), std::fabs(scale.y)};
    if (&own == &carrier)
    {
        // Body and collider share the object: the shape is fixed in the body's
        // frame, so it needs no (jittery) round trip through world space.
        s.center = {s.center.x * scale.x, s.center.y * scale.y};
        s.angle = 0.f;
    }
    else
    {
        float carrierRotation = carrier.rotation();
        s.center = Rotate(own.TransformPoint(s.center) - carrier.position(), -carrierRotation);
        s.angle = s.kind == ColliderShape::Kind::Box ? own.rotation() - carrierRotation : 0.f;
    }
    s.radius *= std::max(scale.x, scale.y);
    s.halfSize = {s.halfSize.x * scale.x, s.halfSize.y * scale.y};

    if (!c.m_fixture)
    {
        c.m_builtShape = s;
        return;
    }
    if (c.m_fixture->IsSensor() != c.isTrigger)
    {
        c.m_fixture->SetSensor(c.isTrigger);
        if (c.m_rigidbody) UpdateBodySettings(*c.m_rigidbody);
    }
    if (s == c.m_builtShape) return;
    // Reshape in place: a new fixture would make Box2D report a fresh contact for
    // an overlap that has been going on all along.
    c.m_builtShape = s;
    b2Shape* shape = c.m_fixture->GetShape();
    if (s.kind == ColliderShape::Kind::Circle)
    {
        auto* circle = static_cast<b2CircleShape*>(shape);
        circle->m_p = ToB2(s.center);
        circle->m_radius = std::max(s.radius * kToMeters, b2_linearSlop);
    }
    else
    {
        b2CircleShape unusedCircle;
        b2PolygonShape rebuilt;
        MakeShape(s, unusedCircle, rebuilt);
        *static_cast<b2PolygonShape*>(shape) = rebuilt;
    }
    b2Body* body = c.m_fixture->GetBody();
    body->ResetMassData();
    body->SetTransform(body->GetPosition(), body->GetAngle()); // refreshes the broad phase
}

void Physics2D::SyncFromTransforms()
{
    for (Rigidbody2D* rb : m_bodies)
    {
        const Transform& t = rb->transform();
        Vec2 p = t.position();
        float r = t.rotation();
        if (p != rb->m_syncedPosition || r != rb->m_syncedRotation)
        {
            rb->m_syncedPosition = p;
            rb->m_syncedRotation = r;
            rb->m_body->SetTransform(ToB2(p), r * kDeg2Rad);
        }
        if (rb->m_type != RigidbodyType2D::Dynamic) rb->m_body->SetLinearVelocity(b2Vec2_zero);
    }
    for (Collider2D* c : m_colliders)
    {
        if (c->m_rigidbody && !IsSelfOrAncestor(c->m_rigidbody->transform(), c->transform()))
        {
            // Game code moved the collider's object out from under its body.
            DetachCollider(*c);
            AttachCollider(*c);
        }
        SyncShape(*c);
        if (c->m_ownBody)
        {
            const Transform& t = c->transform();
            b2Vec2 p = ToB2(t.position());
            float a = t.rotation() * kDeg2Rad;
            if (p != c->m_ownBody->GetPosition() || a != c->m_ownBody->GetAngle())
                c->m_ownBody->SetTransform(p, a);
        }
    }
}

void Physics2D::WriteBack()
{
    for (Rigidbody2D* rb : m_bodies)
    {
        if (rb->m_type != RigidbodyType2D::Dynamic) continue;
        Transform& t = rb->transform();
        t.SetPosition(FromB2(rb->m_body->GetPosition()));
        if (!rb->m_freezeRotation) t.SetRotation(rb->m_body->GetAngle() * kRad2Deg);
        rb->m_syncedPosition = t.position();
        rb->m_syncedRotation = t.rotation();
    }
}

void Physics2D::DispatchContacts()
{
    if (m_pendingContacts.empty()) return;
    auto contacts = std::move(m_pendingContacts);
    m_pendingContacts.clear();

    auto deliver = [](Collider2D& self, Collider2D& other)
    {
        GameObject& o = self.gameObject();
        // By index: a callback may add components to this object.
        for (size_t i = 0; i < o.components().size(); ++i)
        {
            Component* comp = o.components()[i].get();
            if (!Usable(&self) || !Usable(&other)) return;
            if (comp->isActiveAndEnabled() && !comp->isDestroyPending()) comp->OnTriggerEnter2D(other);
        }
    };
    for (auto& [refA, refB] : contacts)
    {
        Collider2D* a = refA.Get();
        Collider2D* b = refB.Get();
        if (!Usable(a) || !Usable(b)) continue;
        deliver(*a, *b);
        if (!Usable(a) || !Usable(b)) continue;
        deliver(*b, *a);
    }
}

void Physics2D::Simulate(float dt)
{
    if (m_stepping || dt <= 0.f) return;
    for (Rigidbody2D* rb : m_bodies)
        ApplyMotion(*rb, dt);
    SyncFromTransforms();
    m_stepping = true;
    m_world->Step(dt, kVelocityIterations, kPositionIterations);
    m_stepping = false;
    WriteBack();
    DispatchContacts();
}

// ---------------------------------------------------------------- queries

std::vector<Collider2D*> Physics2D::OverlapCollider(const Collider2D& collider)
{
    if (collider.m_physics != this || !collider.m_fixture) return {};
    SyncFromTransforms();
    const b2Fixture* self = collider.m_fixture;
    const b2Body* selfBody = self->GetBody();
    const b2Transform& xf = selfBody->GetTransform();
    b2AABB box;
    self->GetShape()->ComputeAABB(&box, xf, 0);
    return QueryBox(*m_world, box,
                    [&](const b2Fixture& f)
                    {
                        if (&f == self || f.GetBody() == selfBody) return false;
                        return b2TestOverlap(self->GetShape(), 0, f.GetShape(), 0, xf,
                                             f.GetBody()->GetTransform());
                    });
}

std::vector<Collider2D*> Physics2D::OverlapPoint(Vec2 p)
{
    SyncFromTransforms();
    b2Vec2 point = ToB2(p);
    b2AABB box;
    box.lowerBound = point - b2Vec2(b2_linearSlop, b2_linearSlop);
    box.upperBound = point + b2Vec2(b2_linearSlop, b2_linearSlop);
    return QueryBox(*m_world, box, [&](const b2Fixture& f) { return f.TestPoint(point); });
}

std::vector<Collider2D*> Physics2D::OverlapCircle(Vec2 center, float radius)
{
    SyncFromTransforms();
    b2CircleShape circle;
    circle.m_radius = std::max(radius * kToMeters, 0.f);
    b2Transform xf(ToB2(center), b2Rot(0.f));
    b2AABB box;
    circle.ComputeAABB(&box, xf, 0);
    return QueryBox(*m_world, box,
                    [&](const b2Fixture& f)
                    { return b2TestOverlap(&circle, 0, f.GetShape(), 0, xf, f.GetBody()->GetTransform()); });
}

} // namespace engine
