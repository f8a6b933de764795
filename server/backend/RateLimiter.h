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

    bool enabled() const { return m_configuredRate > 0; }

    /// Several nodes behind one balancer each see part of a client's traffic: with
    /// `nodes` of them, each allows its share of the configured rate and burst, so
    /// the service as a whole keeps the limit the operator set.
    void SetShare(int nodes);

  private:
    struct Bucket
    {
        double tokens;
        Clock::time_point last;
    };
    const double m_configuredRate;
    const double m_configuredBurst;
    double m_perSecond;
    double m_burst;
    std::mutex m_mutex;
    std::unordered_map<std::string, Bucket> m_buckets;
};

} // namespace backend
