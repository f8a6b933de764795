/*
 * Expands one seed into four words of state, then derives integers and floats from the 64-bit
 * stream. Each draw advances the state, so replaying a sequence needs the same seed and the same
 * calls in the same order.
 */
#include "engine/core/Random.h"

#include "engine/core/Engine.h"

namespace engine
{

namespace
{
// Advances x on each call, so the four state words differ even for seed 0; xoshiro would stay
// stuck on an all-zero state.
uint64_t SplitMix(uint64_t& x)
{
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}
} // namespace

void Random::Seed(uint64_t seed)
{
    uint64_t s = seed;
    for (auto& w : m_state)
        w = SplitMix(s);
}

// xoshiro256**: fast, well distributed, and the same sequence everywhere.
uint64_t Random::NextU64()
{
    const uint64_t result = Rotl(m_state[1] * 5, 7) * 9;
    // Taken before m_state[1] changes below; the order of these steps defines the sequence.
    const uint64_t t = m_state[1] << 17;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= t;
    m_state[3] = Rotl(m_state[3], 45);
    return result;
}

int Random::Range(int lo, int hiExclusive)
{
    if (hiExclusive <= lo) return lo;
    // Computed in 64 bits because the difference can overflow int: -2000000000 to 2000000000 spans
    // 4000000000.
    const uint64_t span = uint64_t(int64_t(hiExclusive) - int64_t(lo));
    // Rejection keeps every value equally likely.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t r;
    do
        r = NextU64();
    while (r >= limit);
    return int(int64_t(lo) + int64_t(r % span));
}

float Random::Range(float lo, float hi)
{
    // 24 random bits over 2^24 - 1 reaches both ends exactly.
    const float u = float(NextU64() >> 40) / float((1u << 24) - 1u);
    return lo + (hi - lo) * u;
}

Random& Random::Default()
{
    static Random fallback;
    Engine* e = Engine::Current();
    return e ? e->random() : fallback;
}

} // namespace engine
