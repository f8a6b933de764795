/*
 * Builds a stepped curve from defaults plus an optional text override, and evaluates it for a
 * given time. The override starts as a full copy of the defaults, so whatever the text fails to
 * supply is already in place.
 */
#include "game/word/ProgressionCurveDef.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace lexiclaw
{

namespace
{

// The whole piece must be a number; "3x" or "" keeps the default.
bool ParseFloat(std::string_view piece, float& out)
{
    if (piece.empty()) return false;
    // std::from_chars does not accept a leading plus sign.
    if (piece.front() == '+') piece.remove_prefix(1);
    float v = 0.f;
    auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
    // from_chars also reads "inf" and "nan", hence the finite check. On failure out is left
    // untouched.
    if (ec != std::errc() || ptr != piece.data() + piece.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

} // namespace

ProgressionCurveDef::ProgressionCurveDef(const ProgressionCurveDef& defaultParam, std::string_view newParams)
    : ProgressionCurveDef(defaultParam)
{
    if (newParams.empty()) return;
    std::vector<std::string_view> pieces;
    size_t start = 0;
    // Runs one past the end to close the last piece. "1,,3,4" has four pieces and keeps the
    // default maximum, while "1, 2,3,4" has five and is ignored.
    for (size_t i = 0; i <= newParams.size(); ++i)
    {
        if (i == newParams.size() || newParams[i] == ',' || newParams[i] == ' ')
        {
            pieces.push_back(newParams.substr(start, i - start));
            start = i + 1;
        }
    }
    if (pieces.size() != 4) return;
    float* fields[4] = {&minValue, &maxValue, &increment, &time};
    for (size_t i = 0; i < 4; ++i)
        ParseFloat(pieces[i], *fields[i]);
}

float ProgressionCurveDef::EvalCurve(float currentTime) const
{
    if (time <= 0.f) return minValue;
    // Only whole steps count: with minimum 10, increment 5 and time 30, 65 seconds is 2 steps and
    // gives 20. At -40 seconds the step is -1, and the result 5 is raised to 10.
    const float steps = std::trunc(currentTime / time);
    const float v = minValue + increment * steps;
    if (v < minValue) return minValue;
    if (v > maxValue) return maxValue;
    return v;
}

} // namespace lexiclaw
