#pragma once
// A particle emitter: bursts and a steady rate, particles with a lifetime, a speed
// and direction within a spread, optional gravity, and colour and size that blend
// from start to end over each particle's life. Particles live in world space, so a
// moving emitter leaves a trail. Effects draw from their own random source, never
// the engine's, so visuals cannot change a seeded match.
#include "engine/core/Component.h"
#include "engine/core/Random.h"
#include "engine/gfx/Renderer.h"

#include <string>
#include <vector>

namespace engine
{

class ParticleSystem : public Component, public Drawable
{
  public:
    ParticleSystem();

    // --- emission ----------------------------------------------------------
    bool playOnAwake = true;
    bool looping = true;
    float duration = 1.f;      ///< seconds per cycle; a burst opens each cycle
    int burstCount = 0;        ///< particles at the start of each cycle
    float rateOverTime = 10.f; ///< particles per second while playing
    int maxParticles = 1000;
    float emitRadius = 0.f; ///< particles start within this circle, canvas units
    bool useUnscaledTime = false;

    // --- each particle -----------------------------------------------------
    float lifetimeMin = 1.f, lifetimeMax = 1.f; ///< seconds
    float speedMin = 100.f, speedMax = 200.f;   ///< canvas units per second
    float directionDeg = 90.f;                  ///< centre of the spread (90: up), plus the object's rotation
    float spreadDeg = 360.f;                    ///< full angle of the cone
    Vec2 gravity;                               ///< canvas units per second squared
    float startSize = 24.f, endSize = 0.f;      ///< diameter, canvas units
    Color startColor = Color::White();
    Color endColor = Color::White().WithAlpha(0.f);
    std::string sprite; ///< art name; empty draws soft discs

    void Play();
    /// Stops emitting; live particles finish unless `clear`.
    void Stop(bool clear = false);
    void Emit(int count);
    bool isPlaying() const { return m_playing; }
    /// True while emitting or any particle lives.
    bool isAlive() const { return m_playing || !m_particles.empty(); }
    int particleCount() const { return int(m_particles.size()); }
    /// Reseeds this effect's random source (tests, replays of an effect).
    void Seed(uint64_t seed) { m_random.Seed(seed); }

    void Awake() override;
    void OnEnable() override { RegisterDrawable(); }
    void OnDisable() override { UnregisterDrawable(); }
    void Update() override;
    void Draw(Renderer& renderer) override;

    /// Advances the simulation by `dt` seconds (Update calls it with the frame time).
    void Simulate(float dt);

  private:
    struct Particle
    {
        Vec2 pos, vel;
        float age = 0, life = 1;
    };
    std::vector<Particle> m_particles;
    Random m_random;
    bool m_playing = false;
    float m_cycleTime = 0;
    float m_emitCarry = 0;
};

} // namespace engine
