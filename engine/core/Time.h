#pragma once
// Time of the current engine, in seconds. Scaled time stops at timeScale 0 (and so
// do fixed steps); unscaled time always runs.
#include <cstdint>

namespace engine
{

struct TimeState
{
    double time = 0;
    double unscaledTime = 0;
    double fixedTime = 0;
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1.f;
    float maximumDeltaTime = 1.f / 3.f;
    uint64_t frameCount = 0;
    uint64_t fixedStepCount = 0;
    bool inFixedStep = false;
};

class Time
{
  public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static float time();
    static float unscaledTime();
    static double timeAsDouble();
    static double unscaledTimeAsDouble();
    static float timeScale();
    static void SetTimeScale(float scale);
    static uint64_t frameCount();
    /// The whole time state of the current engine.
    static TimeState& State();
};

} // namespace engine
