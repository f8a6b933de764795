#pragma once
// The rating calculator: an Elo-style update of two ratings after a match, and the
// rating windows matchmaking searches in, widening with every attempt.
#include <array>
#include <utility>

namespace lexiclaw
{

class MMRCalc
{
  public:
    static constexpr int StartingMMR = 1000;
    static constexpr int MaxMMR = 99999;

    MMRCalc() = default;
    MMRCalc(int k, int a) : K_Factor(k), A_Curve(a) {}

    /// New ratings of A and B after a match won by A (`WinnerA`) or by B.
    std::pair<int, int> ComputeNewRating(int inRatingA, int inRatingB, bool WinnerA) const;
    /// The general update with scores and constants. The rating difference is divided
    /// by A as whole numbers, so ratings closer than A count as equal.
    static std::pair<int, int> ComputeNewRating(int inRatingA, int inRatingB, float scoreA, float scoreB,
                                                int K, int A);

    /// Rating group 0..5 of `inRating`.
    int FindGroup(int inRating) const;
    /// Half-width of the search window on attempt `numTries` (0-based); MaxMMR past the table.
    int FindMatchmakingRange(int inRating, int numTries) const;
    /// The window (low, high), clamped into 0..MaxMMR.
    std::pair<int, int> FindMatchingmakingRankRange(int inRating, int numTries) const;

    int K_Factor = 20;
    int A_Curve = 200;
    std::array<int, 6> RatingGroup{950, 1150, 1500, 2100, 3000, 99999};
    std::array<std::array<int, 6>, 4> MMRTable{{
        {50, 70, 90, 120, 150, 200},
        {60, 90, 110, 150, 180, 240},
        {80, 110, 135, 190, 220, 280},
        {100, 125, 160, 250, 270, 350},
    }};
};

} // namespace lexiclaw
