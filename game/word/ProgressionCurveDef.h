#pragma once
// A stepped curve of the arcade match clock: starts at minValue and changes by
// increment every `time` seconds, bounded by minValue and maxValue.
#include <string_view>

namespace lexiclaw
{

struct ProgressionCurveDef
{
    float minValue = 0.f;
    float maxValue = 0.f;
    float increment = 0.f;
    float time = 0.f; ///< seconds per step; 0 or less keeps the curve at minValue

    ProgressionCurveDef() = default;
    ProgressionCurveDef(float min, float max, float inc, float seconds)
        : minValue(min), maxValue(max), increment(inc), time(seconds)
    {
    }
    /// `defaultParam` retuned by `newParams`, text of exactly four pieces "min,max,increment,time"
    /// split at every "," and every space (empty pieces count). A piece that does not
    /// parse keeps its default; any other text gives `defaultParam` unchanged.
    ProgressionCurveDef(const ProgressionCurveDef& defaultParam, std::string_view newParams);

    float MinValue() const { return minValue; }
    float MaxValue() const { return maxValue; }
    float Increment() const { return increment; }
    float Time() const { return time; }

    /// The value at `currentTime` seconds (negative before the clock runs).
    float EvalCurve(float currentTime) const;

    bool operator==(const ProgressionCurveDef&) const = default;
};

} // namespace lexiclaw
