#pragma once
// Seedable random numbers that replay the same on every machine: integers from a
// range with the upper bound excluded, floats with both bounds included.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine
{

class Random
{
  public:
    explicit Random(uint64_t seed = 0x6c657869636c6177ULL) { Seed(seed); }
    void Seed(uint64_t seed);
    uint64_t NextU64();

    /// lo <= n < hi; returns lo when hi <= lo.
    int Range(int lo, int hiExclusive);
    /// lo <= x <= hi.
    float Range(float lo, float hi);
    /// 0 <= x <= 1.
    float Value() { return Range(0.f, 1.f); }

    template <typename T> void Shuffle(std::vector<T>& v)
    {
        for (int i = int(v.size()) - 1; i > 0; --i)
            std::swap(v[std::size_t(i)], v[std::size_t(Range(0, i + 1))]);
    }

    /// The random source of the current engine.
    static Random& Default();

  private:
    uint64_t m_state[4];
};

} // namespace engine
