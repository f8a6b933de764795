#pragma once
// Token buckets keyed by a text (an address or an entity id). Thread-safe.
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace backend
{

class RateLimiter
{
  public:
    using Clock = std::chrono::steady_clock;

    /// `perSecond` tokens refill each second up to `burst`; perSecond <= 0 switches
    /// the limiter off (every call allowed).
    RateLimiter(double perSecond, double burst);

    /// Takes one token for `key`. When none is left, false and `retryAfterSeconds`
    /// is the whole number of seconds until one is back (at least 1).
    bool Allow(const std::string& key, int& retryAfterSeconds, Clock::time_point now = Clock::now());

    bool enabled() const { return m_perSecond > 0; }

  private:
    struct Bucket
    {
        double tokens;
        Clock::time_point last;
    };
    double m_perSecond;
    double m_burst;
    std::mutex m_mutex;
    std::unordered_map<std::string, Bucket> m_buckets;
};

} // namespace backend
