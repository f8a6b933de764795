/*
 * Tests three small battle components on their own, in a bare HeadlessWorld with no board or
 * players. Each is attached to a new object, set up through its fields or an initial call, and
 * then driven by stepping time. The expected values follow from speed multiplied by time, or from
 * a delay having passed.
 */
#include "game/battle/FollowPath.h"
#include "game/battle/HealthBar.h"
#include "game/battle/Missile.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

using namespace lexiclaw;

TEST(Missile, FliesToItsTargetThenReportsAndGoes)
{
    testing_support::HeadlessWorld world;
    engine::GameObject* target = world.Create("target");
    target->transform().SetPosition({300.f, 100.f});
    engine::GameObject* go = world.Create("missile");
    auto* m = go->AddComponent<Missile>();
    // The target, offset and callback are all set before Shoot starts the flight.
    m->target = target;
    m->targetOffset = {0.f, 20.f};
    int shots = 0;
    m->onShot = [&] { ++shots; };
    engine::Ref<engine::GameObject> ref(go);
    m->Shoot();
    world.StepSeconds(0.1f);
    EXPECT_EQ(shots, 0);
    world.StepSeconds(0.3f);
    EXPECT_EQ(shots, 1);
    EXPECT_FALSE(ref);
}

TEST(FollowPath, LoopsRoundItsWaypointsAndNeedsTwo)
{
    testing_support::HeadlessWorld world;
    std::vector<engine::Ref<engine::GameObject>> points;
    for (engine::Vec2 p : {engine::Vec2{0.f, 0.f}, engine::Vec2{10.f, 0.f}})
    {
        engine::GameObject* w = world.Create("waypoint");
        w->transform().SetPosition(p);
        points.emplace_back(w);
    }
    auto* follower = world.Create("follower")->AddComponent<FollowPath>();
    follower->path = points;
    follower->speed = 20.f;
    world.StepSeconds(0.3f);
    EXPECT_NEAR(follower->transform().position().x, 6.f - 0.5f, 1.f) << "heading for waypoint 1";
    // In 0.8 s at speed 20 the follower covers about 16 units: 10 to waypoint 1 and roughly 6
    // back, so x is near 4 and the index is 0 again.
    world.StepSeconds(0.5f);
    EXPECT_EQ(follower->pathindex, 0) << "past the last waypoint it wraps to the first";
    EXPECT_LT(follower->transform().position().x, 9.f);

    auto* lonely = world.Create("lonely")->AddComponent<FollowPath>();
    lonely->path = {points[0]};
    world.Step(2);
    // With a single waypoint there is nowhere to go, so the component switches itself off.
    EXPECT_FALSE(lonely->enabled());
}

TEST(HealthBar, TheLaggingBarCatchesUpAfterTheDelay)
{
    testing_support::HeadlessWorld world;
    auto* bar = world.Create("bar")->AddComponent<HealthBar>();
    bar->Init(10);
    EXPECT_EQ(bar->healthText, "10/10");
    bar->SetHealth(4, 10, false);
    EXPECT_FLOAT_EQ(bar->hpBar, 0.4f) << "a fall moves the main bar at once";
    EXPECT_FLOAT_EQ(bar->hpBarDelay, 1.f);
    EXPECT_EQ(bar->healthText, "4/10");
    world.StepSeconds(0.5f);
    EXPECT_FLOAT_EQ(bar->hpBarDelay, 1.f) << "nothing moves during the delay";
    world.StepSeconds(2.f);
    EXPECT_FLOAT_EQ(bar->hpBarDelay, 0.4f);
    // The two bars swap roles on a rise: hpBarDelay jumps to 8 / 10 and hpBar stays at 0.4 until
    // the delay is over, then catches up.
    bar->SetHealth(8, 10, false);
    EXPECT_FLOAT_EQ(bar->hpBarDelay, 0.8f) << "a rise moves the delayed bar at once";
    EXPECT_FLOAT_EQ(bar->hpBar, 0.4f);
    world.StepSeconds(2.5f);
    EXPECT_FLOAT_EQ(bar->hpBar, 0.8f);
}
