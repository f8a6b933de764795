/*
 * Tests contact callbacks, overlap queries and the tie between colliders and rigidbodies in a
 * headless world. MakeCircle builds an object with a collider, a TriggerLog and an optional
 * rigidbody; a test then moves it through its transform or its body, steps the world and reads the
 * names gathered in the logs. Contacts are read after stepping, whereas queries, counts and
 * attachedRigidbody are often read straight after a change, which pins down that they are current
 * without a step. Distances decide many outcomes: two circles overlap when their centres are
 * closer than the sum of their radii.
 */
#include "engine/physics/Physics2D.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace engine;
using testing_support::HeadlessWorld;

namespace
{

/// Remembers the name of every object whose collider entered ours.
struct TriggerLog : Component
{
    std::vector<std::string> hits;
    std::function<void(TriggerLog&, Collider2D&)> onHit;
    void OnTriggerEnter2D(Collider2D& other) override
    {
        // The name is copied before the hook runs, because the hook may destroy the object it
        // belongs to.
        hits.push_back(other.gameObject().name());
        if (onHit) onHit(*this, other);
    }
    int Count(const std::string& name) const { return int(std::count(hits.begin(), hits.end(), name)); }
};

// Plain pointers to the parts of one object. rb is null for a static collider, and none of them
// may be used once the object has been destroyed.
struct Body
{
    GameObject* object;
    Rigidbody2D* rb;
    CircleCollider2D* collider;
    TriggerLog* log;
};

/// A circle trigger on its own object; `type` empty gives a collider without a rigidbody.
Body MakeCircle(HeadlessWorld& w, const std::string& name, Vec2 pos, std::optional<RigidbodyType2D> type,
                float radius = 50.f, bool trigger = true)
{
    GameObject* o = w.Create(name);
    o->SetTag("Troop");
    o->transform().SetPosition(pos);
    Rigidbody2D* rb = type ? o->AddComponent<Rigidbody2D>(*type) : nullptr;
    auto* c = o->AddComponent<CircleCollider2D>(radius);
    c->isTrigger = trigger;
    auto* log = o->AddComponent<TriggerLog>();
    return {o, rb, c, log};
}

// Sorted so that expectations do not hang on the order of the query; write them alphabetically.
// Duplicates stay, so an object reported through two colliders would appear twice.
std::vector<std::string> Names(const std::vector<Collider2D*>& cs)
{
    std::vector<std::string> out;
    for (Collider2D* c : cs)
        out.push_back(c->gameObject().name());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(Physics2D, LastingOverlapFiresOnceAndAgainOnlyAfterSeparating)
{
    HeadlessWorld w;
    Body a = MakeCircle(w, "a", {0, 0}, RigidbodyType2D::Kinematic);
    Body b = MakeCircle(w, "b", {60, 0}, RigidbodyType2D::Kinematic);
    w.Step(30);
    EXPECT_EQ(a.log->Count("b"), 1);
    EXPECT_EQ(b.log->Count("a"), 1);

    // Moving about inside the overlap, and growing, is still the same contact.
    b.object->transform().SetPosition({40, 10});
    b.collider->radius = 70.f;
    w.Step(10);
    EXPECT_EQ(a.log->Count("b"), 1);

    // The radii now add up to 50 + 70 = 120, which 500 clearly exceeds. Leaving adds nothing to
    // the logs, which record enters only, so the count stays at 1 until the return.
    b.object->transform().SetPosition({500, 0});
    w.Step(10);
    EXPECT_EQ(a.log->Count("b"), 1);
    b.object->transform().SetPosition({30, 0});
    w.Step(10);
    EXPECT_EQ(a.log->Count("b"), 2);
    EXPECT_EQ(b.log->Count("a"), 2);
}

TEST(Physics2D, MovingKinematicTriggersMeetByVelocityAndMoveTowards)
{
    HeadlessWorld w;
    Body up = MakeCircle(w, "up", {0, -600}, RigidbodyType2D::Kinematic, 40.f);
    Body down = MakeCircle(w, "down", {0, 600}, RigidbodyType2D::Kinematic, 40.f);
    up.rb->SetVelocity({0, 400});
    // The edges start 1200 - 80 = 1120 apart and close at 800 a second, so they meet after about
    // 1.4 seconds; the 240 below only bounds the wait.
    down.rb->MoveTowards({0, -600}, 400);
    ASSERT_TRUE(w.StepUntil([&] { return !up.log->hits.empty(); }, 240));
    EXPECT_EQ(up.log->hits, std::vector<std::string>{"down"});
    EXPECT_EQ(down.log->hits, std::vector<std::string>{"up"});
    // They met about half-way, having moved together.
    EXPECT_NEAR(up.object->transform().position().y + down.object->transform().position().y, 0.f, 20.f);
    // Negative while up is still below down, so the contact was reported before the centres passed
    // each other.
    EXPECT_LT(up.object->transform().position().y - down.object->transform().position().y, 0.f);
}

TEST(Physics2D, TriggerMeetsStaticColliders)
{
    // A moving trigger against colliders without rigidbody, trigger or solid, and
    // a solid dynamic body against a static trigger.
    struct Case
    {
        const char* label;
        RigidbodyType2D mover;
        bool moverTrigger;
        bool staticTrigger;
    };
    const Case cases[] = {
        {"kinematic trigger vs static trigger", RigidbodyType2D::Kinematic, true, true},
        {"kinematic trigger vs static solid", RigidbodyType2D::Kinematic, true, false},
        {"dynamic solid vs static trigger", RigidbodyType2D::Dynamic, false, true},
        {"dynamic trigger vs static solid", RigidbodyType2D::Dynamic, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        HeadlessWorld w;
        GameObject* house = w.Create("house");
        house->SetTag("House");
        house->transform().SetPosition({0, 300});
        house->AddComponent<BoxCollider2D>(Vec2{200, 40})->isTrigger = c.staticTrigger;
        auto* houseLog = house->AddComponent<TriggerLog>();
        Body mover = MakeCircle(w, "mover", {0, 0}, c.mover, 30.f, c.moverTrigger);
        mover.rb->SetVelocity({0, 500});

        ASSERT_TRUE(w.StepUntil([&] { return !mover.log->hits.empty(); }, 120));
        EXPECT_EQ(mover.log->hits, std::vector<std::string>{"house"});
        EXPECT_EQ(houseLog->hits, std::vector<std::string>{"mover"});
        // The box's lower edge lies at 300 - 20 = 280 and the mover's radius is 30, so contact
        // starts near y = 250; being past 200 rules out an early report.
        EXPECT_GT(mover.object->transform().position().y, 200.f);
    }
}

TEST(Physics2D, ChildColliderRidesParentBodyAndReportsOnItsOwnObject)
{
    HeadlessWorld w;
    GameObject* crowd = w.Create("crowd");
    auto* rb = crowd->AddComponent<Rigidbody2D>(RigidbodyType2D::Kinematic);
    GameObject* detector = w.Create("detector");
    detector->transform().SetParent(&crowd->transform(), false);
    auto* c = detector->AddComponent<CircleCollider2D>(20.f);
    c->isTrigger = true;
    auto* log = detector->AddComponent<TriggerLog>();
    // Adding the collider is enough to bind it to the enabled body above it in the hierarchy; no
    // step is needed.
    EXPECT_EQ(c->attachedRigidbody(), rb);
    EXPECT_EQ(w.engine().GetService<Physics2D>()->bodyCount(), 1u);

    Body wall = MakeCircle(w, "wall", {0, 400}, std::nullopt, 20.f);
    rb->SetVelocity({0, 600});
    ASSERT_TRUE(w.StepUntil([&] { return !log->hits.empty(); }, 120));
    EXPECT_EQ(log->hits, std::vector<std::string>{"wall"});
    // The callback passes the collider itself, so the wall sees the object that holds it, not the
    // crowd that holds the body.
    EXPECT_EQ(wall.log->hits, std::vector<std::string>{"detector"});

    // Taken off the crowd, the collider stays behind as a static one.
    detector->transform().SetParent(nullptr);
    w.Step(3);
    EXPECT_EQ(c->attachedRigidbody(), nullptr);
    EXPECT_TRUE(c->isInWorld());
    detector->transform().SetParent(&crowd->transform());
    // Turning the body off releases the collider within the call while leaving it in the world,
    // and turning it on takes it back.
    rb->SetEnabled(false);
    EXPECT_EQ(c->attachedRigidbody(), nullptr);
    EXPECT_TRUE(c->isInWorld());
    rb->SetEnabled(true);
    EXPECT_EQ(c->attachedRigidbody(), rb);
}

TEST(Physics2D, OverlapQueriesFindEveryOverlappingCollider)
{
    HeadlessWorld w;
    Body probe = MakeCircle(w, "probe", {0, 0}, RigidbodyType2D::Kinematic, 50.f);
    MakeCircle(w, "near", {80, 0}, RigidbodyType2D::Kinematic, 50.f);
    MakeCircle(w, "solid", {0, -90}, std::nullopt, 50.f, false);
    MakeCircle(w, "far", {300, 0}, RigidbodyType2D::Kinematic, 50.f);
    GameObject* box = w.Create("box");
    box->transform().SetPosition({-100, 0});
    // Size is the full extent: the box spans x from -160 to -40 and y from -10 to 10, reaching ten
    // units into the probe's circle.
    box->AddComponent<BoxCollider2D>(Vec2{120, 20});
    // A second collider on the probe's own body is not "another" collider.
    probe.object->AddComponent<CircleCollider2D>(10.f)->isTrigger = true;

    Physics2D& physics = Physics2D::Get(w.engine());
    EXPECT_EQ(Names(physics.OverlapCollider(*probe.collider)),
              (std::vector<std::string>{"box", "near", "solid"}));
    EXPECT_EQ(Names(physics.OverlapPoint({-150, 5})), std::vector<std::string>{"box"});
    EXPECT_EQ(Names(physics.OverlapPoint({-150, 15})), std::vector<std::string>{});
    EXPECT_EQ(Names(physics.OverlapCircle({300, 70}, 25.f)), std::vector<std::string>{"far"});

    // Game code moved an object and asks before any step: the query sees the move.
    probe.object->transform().SetPosition({300, 60});
    EXPECT_EQ(Names(physics.OverlapCollider(*probe.collider)), std::vector<std::string>{"far"});

    probe.collider->SetEnabled(false);
    EXPECT_TRUE(physics.OverlapCollider(*probe.collider).empty());

    // Scale and rotation of the object shape the collider, also when changed later.
    GameObject* big = w.Create("big");
    big->transform().SetPosition({0, 600});
    big->transform().SetLocalScale({2, 2});
    big->AddComponent<CircleCollider2D>(20.f);
    // Scale 2 turns the radius of 20 into 40 and the top into 640, above 635; back at scale 1 the
    // top is 620.
    EXPECT_EQ(Names(physics.OverlapPoint({0, 635})), std::vector<std::string>{"big"});
    big->transform().SetLocalScale({1, 1});
    EXPECT_TRUE(physics.OverlapPoint({0, 635}).empty());
    // Turned upright, the box spans y from -60 to 60 and x from -110 to -90, so it gains the point
    // at y = 50 and loses the one at x = -150.
    box->transform().SetRotation(90.f);
    EXPECT_EQ(Names(physics.OverlapPoint({-100, 50})), std::vector<std::string>{"box"});
    EXPECT_TRUE(physics.OverlapPoint({-150, 5}).empty());
}

TEST(Physics2D, DestroyedObjectMidContactGetsNoMoreCallbacks)
{
    HeadlessWorld w;
    Body a = MakeCircle(w, "a", {0, 0}, RigidbodyType2D::Kinematic);
    Body b = MakeCircle(w, "b", {500, 0}, RigidbodyType2D::Kinematic);
    Body c = MakeCircle(w, "c", {-500, 0}, RigidbodyType2D::Kinematic);
    w.Step(5);
    Physics2D& physics = Physics2D::Get(w.engine());
    const size_t bodies = physics.bodyCount();

    // b and c arrive in the same step as a is destroyed; a's pending contacts die with it.
    b.object->transform().SetPosition({0, 60});
    c.object->transform().SetPosition({0, -60});
    Destroy(a.object);
    // A Ref turns false once its component is destroyed, so b's fate can be asked about later,
    // when the plain pointer in b must no longer be used.
    Ref<TriggerLog> bLog = b.log;
    w.Step(10);
    EXPECT_EQ(bLog->Count("a"), 0);
    EXPECT_EQ(c.log->Count("a"), 0);
    EXPECT_EQ(physics.bodyCount(), bodies - 1);
    EXPECT_EQ(physics.colliderCount(), 2u);

    // Destroying one side of a standing contact, then leaving and coming back.
    Destroy(b.object);
    w.Step(3);
    c.object->transform().SetPosition({-500, 0});
    w.Step(3);
    // This is the spot where b stood, so a collider left behind by b would now be entered and
    // logged.
    c.object->transform().SetPosition({0, 60});
    w.Step(3);
    EXPECT_FALSE(bLog);
    EXPECT_EQ(c.log->Count("b"), 0);
}

TEST(Physics2D, CallbacksRunAfterTheStepSoTheyMayChangeTheWorld)
{
    HeadlessWorld w;
    Body hunter = MakeCircle(w, "hunter", {0, 0}, RigidbodyType2D::Kinematic);
    Body prey1 = MakeCircle(w, "prey1", {500, 0}, RigidbodyType2D::Kinematic);
    Body prey2 = MakeCircle(w, "prey2", {-500, 0}, RigidbodyType2D::Kinematic);
    int spawned = 0;
    hunter.log->onHit = [&](TriggerLog& self, Collider2D& other)
    {
        // Destroying the other side and adding bodies would break a locked world.
        Destroy(&other.gameObject());
        GameObject* spawn = self.gameObject().scene().CreateObject("spawn" + std::to_string(spawned++));
        // Out of the hunter's reach, since a spawn that touched it would be heard, destroyed and
        // replaced by another spawn, and the count of 2 would not hold.
        spawn->transform().SetPosition({0, 1000});
        spawn->AddComponent<Rigidbody2D>(RigidbodyType2D::Kinematic);
        spawn->AddComponent<CircleCollider2D>(10.f)->isTrigger = true;
        Physics2D::Get(w.engine()).OverlapCircle({0, 0}, 100.f);
    };
    int preyHits = 0;
    for (Body* prey : {&prey1, &prey2})
        prey->log->onHit = [&](TriggerLog&, Collider2D&) { ++preyHits; };
    w.Step(2);
    // At 40 on either side both prey overlap the hunter, and at 80 from each other they overlap as
    // well, so three contacts begin together.
    prey1.object->transform().SetPosition({40, 0});
    prey2.object->transform().SetPosition({-40, 0});
    w.Step(5);

    EXPECT_EQ(hunter.log->hits.size(), 2u);
    EXPECT_EQ(spawned, 2);
    // Whichever side heard first, a destroyed prey hears nothing afterwards; the
    // hunter destroys each one it hears of, so at most it never heard of it.
    EXPECT_LE(preyHits, 2);
    EXPECT_EQ(Names(Physics2D::Get(w.engine()).OverlapCircle({0, 1000}, 5.f)),
              (std::vector<std::string>{"spawn0", "spawn1"}));
}

TEST(Physics2D, DisabledAndInactiveObjectsLeaveTheWorld)
{
    HeadlessWorld w;
    Body a = MakeCircle(w, "a", {0, 0}, RigidbodyType2D::Kinematic);
    Body b = MakeCircle(w, "b", {40, 0}, RigidbodyType2D::Kinematic);
    w.Step(3);
    ASSERT_EQ(a.log->Count("b"), 1);
    Physics2D& physics = Physics2D::Get(w.engine());

    b.object->SetActive(false);
    EXPECT_EQ(physics.bodyCount(), 1u);
    EXPECT_TRUE(physics.OverlapCollider(*a.collider).empty());
    w.Step(3);
    b.object->SetActive(true);
    w.Step(3);
    // Coming back at the same place counts as a new contact, because the pair was apart while b
    // was inactive.
    EXPECT_EQ(a.log->Count("b"), 2);

    // A disabled listener is not called; the contact itself still happened.
    a.log->SetEnabled(false);
    b.object->transform().SetPosition({500, 0});
    w.Step(3);
    b.object->transform().SetPosition({40, 0});
    w.Step(3);
    EXPECT_EQ(a.log->Count("b"), 2);
    EXPECT_EQ(b.log->Count("a"), 3);
}

TEST(Physics2D, DynamicBodiesFallAndWriteBackAndMovePositionArrivesInOneStep)
{
    HeadlessWorld w;
    Physics2D& physics = Physics2D::Get(w.engine());
    EXPECT_EQ(physics.gravity(), (Vec2{0, 0}));
    physics.SetGravity({0, -981});
    Body ball = MakeCircle(w, "ball", {0, 0}, RigidbodyType2D::Dynamic, 20.f, false);
    Body floater = MakeCircle(w, "floater", {300, 0}, RigidbodyType2D::Kinematic, 20.f);
    w.StepSeconds(1.f);
    // Free fall for one second covers 981 / 2 = 490.5 units; the margin of 40 leaves room for the
    // error of moving in steps. The speed should be near -981 by then.
    EXPECT_NEAR(ball.object->transform().position().y, -490.f, 40.f);
    EXPECT_LT(ball.rb->velocity().y, -900.f);
    EXPECT_EQ(floater.object->transform().position(), (Vec2{300, 0}));

    floater.rb->MovePosition({300, 250});
    const uint64_t before = w.engine().time().fixedStepCount;
    // Waits only until the fixed step counter has moved, so a move spread over several steps would
    // still be short of its target at the exact comparison below.
    w.StepUntil([&] { return w.engine().time().fixedStepCount > before; });
    EXPECT_EQ(floater.object->transform().position(), (Vec2{300, 250}));

    // A kinematic body turned dynamic keeps going at the speed it had, and gravity takes over.
    physics.SetGravity({0, 0});
    floater.rb->SetVelocity({100, 0});
    floater.rb->SetBodyType(RigidbodyType2D::Dynamic);
    EXPECT_EQ(floater.rb->velocity(), (Vec2{100, 0}));
    w.StepSeconds(1.f);
    EXPECT_NEAR(floater.object->transform().position().x, 400.f, 5.f);
}

TEST(Physics2D, NestedBodiesEachCarryTheirNearestColliders)
{
    HeadlessWorld w;
    GameObject* outer = w.Create("outer");
    GameObject* inner = w.Create("inner");
    inner->transform().SetParent(&outer->transform(), false);
    auto* innerRb = inner->AddComponent<Rigidbody2D>(RigidbodyType2D::Kinematic);
    auto* innerCollider = inner->AddComponent<CircleCollider2D>(10.f);
    auto* outerCollider = outer->AddComponent<CircleCollider2D>(10.f);
    // The outer body arrives last, after both colliders exist. It must pick up the outer collider
    // and leave the inner one with its nearer body.
    auto* outerRb = outer->AddComponent<Rigidbody2D>(RigidbodyType2D::Kinematic);
    EXPECT_EQ(innerCollider->attachedRigidbody(), innerRb);
    EXPECT_EQ(outerCollider->attachedRigidbody(), outerRb);
    // With the nearer body off, the collider passes to the next enabled one up the hierarchy, and
    // returns when it is on again.
    innerRb->SetEnabled(false);
    EXPECT_EQ(innerCollider->attachedRigidbody(), outerRb);
    innerRb->SetEnabled(true);
    EXPECT_EQ(innerCollider->attachedRigidbody(), innerRb);
}

TEST(Physics2D, TimeScaleZeroStopsPhysics)
{
    HeadlessWorld w;
    Body a = MakeCircle(w, "a", {0, 0}, RigidbodyType2D::Kinematic);
    a.rb->SetVelocity({100, 0});
    w.engine().time().timeScale = 0.f;
    w.Step(30);
    EXPECT_EQ(a.object->transform().position(), (Vec2{0, 0}));
    w.engine().time().timeScale = 1.f;
    // Paused time is not made up later: one second at 100 gives 100, not more for the thirty steps
    // spent at scale zero.
    w.StepSeconds(1.f);
    EXPECT_NEAR(a.object->transform().position().x, 100.f, 3.f);
}
