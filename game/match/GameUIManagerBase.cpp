/*
 * Turns a countdown value into number flags and whole seconds into clock text.
 */
#include "game/match/GameUIManagerBase.h"

#include <cmath>
#include <cstdio>

namespace lexiclaw
{

std::array<bool, 3> GameUIManagerBase::CountdownNumbersShown(float value)
{
    // 2.4 rounds up to 3, so only Number_3 shows; at 1 or below all three do.
    const float n = std::ceil(value);
    return {n < 2.f, n < 3.f, n < 4.f};
}

std::string GameUIManagerBase::FormatRoundClock(int seconds)
{
    if (seconds < 0) seconds = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d", seconds / 60, seconds % 60);
    return buf;
}

void GameUIManagerBase::DrawTimer(float value)
{
    numbersShown = CountdownNumbersShown(value);
}

} // namespace lexiclaw
