/*
 * Limits requests with a token bucket per key: an allowed request spends one token, and tokens
 * return with time. Refill is worked out when a key is next seen, so no timer runs, and SetShare
 * divides the configured limits among nodes under the same mutex.
 */
#include "server/backend/RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace backend
{

namespace
{
// Past this many keys, buckets that have refilled completely are dropped, so a
// stream of new addresses cannot grow the map without bound.
constexpr size_t kSweepAt = 100000;
} // namespace

RateLimiter::RateLimiter(double perSecond, double burst)
    : m_configuredRate(perSecond), m_configuredBurst(std::max(1.0, burst)), m_perSecond(perSecond),
      m_burst(std::max(1.0, burst))
{
}

void RateLimiter::SetShare(int nodes)
{
    if (!enabled()) return;
    std::lock_guard lock(m_mutex);
    const double n = std::max(1, nodes);
    m_perSecond = m_configuredRate / n;
    // Divided from the configured value, so repeated calls do not compound. The floor of 1
    // matters: a smaller bucket could never hold a whole token.
    m_burst = std::max(1.0, m_configuredBurst / n);
    for (auto& [key, bucket] : m_buckets)
        bucket.tokens = std::min(bucket.tokens, m_burst);
}

bool RateLimiter::Allow(const std::string& key, int& retryAfterSeconds, Clock::time_point now)
{
    retryAfterSeconds = 0;
    if (!enabled()) return true;
    std::lock_guard lock(m_mutex);
    if (m_buckets.size() >= kSweepAt)
        std::erase_if(m_buckets,
                      [&](const auto& kv)
                      {
                          double age = std::chrono::duration<double>(now - kv.second.last).count();
                          // A full bucket equals a new one, so dropping it changes no decision.
                          return kv.second.tokens + age * m_perSecond >= m_burst;
                      });
    auto [it, fresh] = m_buckets.try_emplace(key, Bucket{m_burst, now});
    Bucket& b = it->second;
    if (!fresh)
    {
        double age = std::chrono::duration<double>(now - b.last).count();
        b.tokens = std::min(m_burst, b.tokens + std::max(0.0, age) * m_perSecond);
        b.last = now;
    }
    if (b.tokens >= 1.0)
    {
        b.tokens -= 1.0;
        return true;
    }
    // With 0.25 tokens at 0.5 per second, 1.5 seconds rounds up to 2.
    retryAfterSeconds = std::max(1, int(std::ceil((1.0 - b.tokens) / m_perSecond)));
    return false;
}

} // namespace backend
