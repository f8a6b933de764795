/*
 * Computes new ratings after a match and the rating window to search for opponents; the group a
 * rating falls in and the attempt number pick the window's width.
 */
#include "game/match/MMRCalc.h"

#include <algorithm>
#include <cmath>

namespace lexiclaw
{

std::pair<int, int> MMRCalc::ComputeNewRating(int inRatingA, int inRatingB, bool WinnerA) const
{
    return WinnerA ? ComputeNewRating(inRatingA, inRatingB, 1.f, 0.f, K_Factor, A_Curve)
                   : ComputeNewRating(inRatingA, inRatingB, 0.f, 1.f, K_Factor, A_Curve);
}

std::pair<int, int> MMRCalc::ComputeNewRating(int inRatingA, int inRatingB, float scoreA, float scoreB, int K,
                                              int A)
{
    // Differences in 64 bits: two extreme ratings must not overflow.
    const long long diffBA = (long long)inRatingB - inRatingA;
    // With ratings 1000 and 1400 and A 200, dA is 2 and dB is -2. A zero A counts the two as equal
    // instead of dividing by zero.
    const int dA = A == 0 ? 0 : int(diffBA / A); // C++ division truncates toward zero
    const int dB = A == 0 ? 0 : int(-diffBA / A);
    const float expectedA = 1.f / (1.f + std::pow(10.f, float(dA)));
    const float expectedB = 1.f / (1.f + std::pow(10.f, float(dB)));
    // Truncation favours the smaller change: for that pair and K 20, a win by the 1000 side is
    // worth 19.8, so the ratings become 1019 and 1381.
    const int newA = inRatingA + int(std::trunc((scoreA - expectedA) * float(K)));
    const int newB = inRatingB + int(std::trunc((scoreB - expectedB) * float(K)));
    return {newA, newB};
}

int MMRCalc::FindGroup(int inRating) const
{
    // Bounds are inclusive and must ascend: 950 is group 0, 951 is group 1.
    for (int i = 0; i < 5; ++i)
        if (RatingGroup[size_t(i)] >= inRating) return i;
    return 5;
}

int MMRCalc::FindMatchmakingRange(int inRating, int numTries) const
{
    if (numTries > 3) return MaxMMR;
    // A negative attempt is a caller's slip; the narrowest window is the sensible answer.
    numTries = std::max(numTries, 0);
    return MMRTable[size_t(numTries)][size_t(FindGroup(inRating))];
}

std::pair<int, int> MMRCalc::FindMatchingmakingRankRange(int inRating, int numTries) const
{
    // A rating of 1000 on attempt 0 has width 70, giving 930 to 1070.
    const int width = FindMatchmakingRange(inRating, numTries);
    const long long low = (long long)inRating - width;
    const long long high = (long long)inRating + width;
    return {int(std::max<long long>(low, 0)), int(std::min<long long>(high, MaxMMR))};
}

} // namespace lexiclaw
