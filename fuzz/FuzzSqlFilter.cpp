// The lobby filter a client sends with a random join: parsed by our own grammar and
// evaluated against rooms. A refused filter must say why; an accepted one must
// evaluate against any room without failing.
#include "engine/net/SqlFilter.h"
#include "fuzz/FuzzCheck.h"

#include <limits>
#include <string>

using namespace engine::net;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    auto filter = SqlFilter::Parse(fuzz::Bytes(data, size), error);
    if (!filter)
    {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    const int64_t samples[] = {0, 1, -1, 1000, kMin, kMax, kMin + 1, kMax - 1};
    FilterColumns none;
    (void)filter->Matches(none);
    constexpr size_t kSamples = sizeof samples / sizeof samples[0];
    for (size_t k = 0; k < kSamples; ++k)
    {
        FilterColumns all;
        FilterColumns odd;
        for (int i = 0; i < 10; ++i)
        {
            all.Set(i, samples[k]);
            if (i % 2) odd.Set(i, samples[(k + size_t(i)) % kSamples]);
        }
        (void)filter->Matches(all);
        (void)filter->Matches(odd);
    }
    return 0;
}
