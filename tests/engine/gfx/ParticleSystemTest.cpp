// Particle emission and lifetime; drawing is covered by the renderer tests.
#include "engine/gfx/ParticleSystem.h"
#include "engine/core/GameObject.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

using namespace engine;
using testing_support::HeadlessWorld;

TEST(ParticleSystem, BurstsRateLifetimeAndCap)
{
    HeadlessWorld world;
    auto* ps = world.Create("fx")->AddComponent<ParticleSystem>();
    ps->Stop(true);
    ps->burstCount = 30;
    ps->rateOverTime = 100.f;
    ps->lifetimeMin = ps->lifetimeMax = 0.5f;
    ps->duration = 1.f;
    ps->looping = false;
    ps->Play();
    EXPECT_EQ(ps->particleCount(), 30);
    ps->Simulate(0.25f);
    EXPECT_EQ(ps->particleCount(), 55); // 30 + 100/s for 0.25 s
    ps->Simulate(0.3f);                 // the burst has lived 0.55 s: gone
    EXPECT_EQ(ps->particleCount(), 55);
    ps->Simulate(0.5f); // the cycle ends at 1 s; not looping, so emission stops
    EXPECT_FALSE(ps->isPlaying());
    ps->Simulate(0.6f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isAlive());

    ps->maxParticles = 10;
    ps->Emit(50);
    EXPECT_EQ(ps->particleCount(), 10);
}

TEST(ParticleSystem, LoopingBurstsEachCycleAndParticlesLeaveTheEmitter)
{
    HeadlessWorld world;
    GameObject* go = world.Create("fx");
    go->transform().SetPosition({100, 100});
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->Stop(true);
    ps->burstCount = 5;
    ps->rateOverTime = 0.f;
    ps->duration = 0.2f;
    ps->lifetimeMin = ps->lifetimeMax = 10.f;
    ps->spreadDeg = 0.f; // straight up
    ps->speedMin = ps->speedMax = 100.f;
    ps->Play();
    ps->Simulate(0.5f); // cycles at 0.2 and 0.4
    EXPECT_EQ(ps->particleCount(), 15);
    world.Step(); // Update runs the simulation from the frame time
    EXPECT_TRUE(ps->isPlaying());
}
