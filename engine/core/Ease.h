#pragma once
// The standard ease curves, by enum and by name.
#include <optional>
#include <string_view>

namespace engine
{

enum class Ease
{
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

/// Maps t in 0..1 to the eased fraction (back and elastic overshoot 0..1).
float Evaluate(Ease ease, float t);
/// Accepts "OutBack", "easeOutBack", "out-back", "ease_out_back" (any case).
std::optional<Ease> EaseFromName(std::string_view name);

} // namespace engine
