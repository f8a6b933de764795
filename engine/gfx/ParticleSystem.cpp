/*
 * Simulates and draws short-lived particles. Play resets the cycle and fires the opening burst;
 * Update then passes the frame time to Simulate, which moves and expires the live particles before
 * it emits new ones through Emit. Draw derives colour and size from each particle's age as a share
 * of its life, so nothing about its look is stored.
 */
#include "engine/gfx/ParticleSystem.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace engine
{

namespace
{
// Each new system takes the next value as its seed, so effects created together do not look alike.
std::atomic<uint64_t> g_effectSeed{0x9E3779B97F4A7C15ULL};
} // namespace

ParticleSystem::ParticleSystem() : m_random(g_effectSeed.fetch_add(0x9E3779B97F4A7C15ULL)) {}

void ParticleSystem::Awake()
{
    if (playOnAwake) Play();
}

void ParticleSystem::Play()
{
    m_playing = true;
    m_cycleTime = 0;
    m_emitCarry = 0;
    if (burstCount > 0) Emit(burstCount);
}

void ParticleSystem::Stop(bool clear)
{
    m_playing = false;
    if (clear) m_particles.clear();
}

void ParticleSystem::Emit(int count)
{
    Vec2 origin = transform().position();
    float baseDeg = directionDeg + transform().rotation();
    // Once maxParticles are alive, the rest of the request is dropped, not kept for later.
    for (int i = 0; i < count && int(m_particles.size()) < maxParticles; ++i)
    {
        Particle p;
        p.pos = origin;
        if (emitRadius > 0)
        {
            float a = m_random.Range(0.f, 2.f * math::kPi);
            // The square root spreads the starts evenly over the disc's area; a plain uniform
            // radius would crowd them at the centre.
            float r = emitRadius * std::sqrt(m_random.Value());
            p.pos += Vec2{std::cos(a), std::sin(a)} * r;
        }
        float deg = baseDeg + m_random.Range(-spreadDeg * 0.5f, spreadDeg * 0.5f);
        float speed = m_random.Range(std::min(speedMin, speedMax), std::max(speedMin, speedMax));
        p.vel = Vec2{std::cos(deg * math::kDeg2Rad), std::sin(deg * math::kDeg2Rad)} * speed;
        p.life = std::max(
            0.001f, m_random.Range(std::min(lifetimeMin, lifetimeMax), std::max(lifetimeMin, lifetimeMax)));
        m_particles.push_back(p);
    }
}

void ParticleSystem::Update()
{
    Simulate(useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

void ParticleSystem::Simulate(float dt)
{
    if (dt <= 0) return;
    for (Particle& p : m_particles)
    {
        p.age += dt;
        p.vel += gravity * dt;
        p.pos += p.vel * dt;
    }
    std::erase_if(m_particles, [](const Particle& p) { return p.age >= p.life; });
    if (!m_playing) return;
    float cycle = std::max(duration, 0.001f);
    // The frame is cut at cycle ends, so a long frame still fires every burst it crosses.
    float t = dt;
    while (t > 0 && m_playing)
    {
        float step = std::min(t, cycle - m_cycleTime);
        // The fraction is carried over, so low rates still emit: at 10 per second and 0.016 s
        // steps each adds 0.16, the seventh reaches 1.12, emits one and leaves 0.12.
        m_emitCarry += rateOverTime * step;
        int n = int(m_emitCarry);
        m_emitCarry -= float(n);
        if (n > 0) Emit(n);
        m_cycleTime += step;
        t -= step;
        // The small tolerance ends a cycle that rounding left just short.
        if (m_cycleTime >= cycle - 1e-6f)
        {
            if (!looping)
            {
                m_playing = false;
                break;
            }
            m_cycleTime = 0;
            if (burstCount > 0) Emit(burstCount);
        }
    }
}

void ParticleSystem::Draw(Renderer& renderer)
{
    float zoom = renderer.cameraZoom;
    for (const Particle& p : m_particles)
    {
        float k = std::clamp(p.age / p.life, 0.f, 1.f);
        Color c = Color::Lerp(startColor, endColor, k);
        float size = math::Lerp(startSize, endSize, k) * zoom;
        if (size <= 0 || c.a <= 0) continue;
        Vec2 at = renderer.WorldToCanvas(p.pos);
        if (sprite.empty())
            renderer.DrawCircle(at, size * 0.5f, c);
        else
            renderer.DrawSprite(sprite, at, {size, size}, c);
    }
}

} // namespace engine
