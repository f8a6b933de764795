/*
 * Computes easing curves and finds them by name. Evaluate pins both ends and then applies one
 * formula per curve, with the bounce curves sharing OutBounce. EaseFromName reduces a name to
 * lower-case letters and digits before searching its table.
 */
#include "engine/core/Ease.h"

#include "engine/core/Math.h"

#include <array>
#include <cctype>
#include <cmath>
#include <string>

namespace engine
{

namespace
{
// Four parabolas, each shifted to its own low point. They meet at 1: at t = 1 / 2.75 the first
// gives 1, and the second gives 0.25 + 0.75.
float OutBounce(float t)
{
    const float n1 = 7.5625f, d1 = 2.75f;
    if (t < 1.f / d1) return n1 * t * t;
    if (t < 2.f / d1)
    {
        t -= 1.5f / d1;
        return n1 * t * t + 0.75f;
    }
    if (t < 2.5f / d1)
    {
        t -= 2.25f / d1;
        return n1 * t * t + 0.9375f;
    }
    t -= 2.625f / d1;
    return n1 * t * t + 0.984375f;
}
} // namespace

float Evaluate(Ease e, float t)
{
    using math::kPi;
    // The early returns make both ends exact; the InExpo formula alone would give 2^-10 at 0, not
    // 0.
    if (t <= 0.f) return 0.f;
    if (t >= 1.f) return 1.f;
    // c1 sets how far the back curves overshoot. c3 is c1 + 1 so that InBack ends on c3 - c1 = 1.
    const float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1.f;
    // These set the elastic wave's period: 0.3 of the range with c4, 0.225 with c5.
    const float c4 = 2.f * kPi / 3.f, c5 = 2.f * kPi / 4.5f;
    switch (e)
    {
    case Ease::Linear:
        return t;
    case Ease::InSine:
        return 1.f - std::cos(t * kPi / 2.f);
    case Ease::OutSine:
        return std::sin(t * kPi / 2.f);
    case Ease::InOutSine:
        return -(std::cos(kPi * t) - 1.f) / 2.f;
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return 1.f - (1.f - t) * (1.f - t);
    case Ease::InOutQuad:
        // The halves meet in the middle: 2 * 0.5 * 0.5 = 0.5, and the second form gives 1 - 0.5.
        return t < 0.5f ? 2.f * t * t : 1.f - std::pow(-2.f * t + 2.f, 2.f) / 2.f;
    case Ease::InCubic:
        return t * t * t;
    case Ease::OutCubic:
        return 1.f - std::pow(1.f - t, 3.f);
    case Ease::InOutCubic:
        return t < 0.5f ? 4.f * t * t * t : 1.f - std::pow(-2.f * t + 2.f, 3.f) / 2.f;
    case Ease::InQuart:
        return t * t * t * t;
    case Ease::OutQuart:
        return 1.f - std::pow(1.f - t, 4.f);
    case Ease::InOutQuart:
        return t < 0.5f ? 8.f * t * t * t * t : 1.f - std::pow(-2.f * t + 2.f, 4.f) / 2.f;
    case Ease::InExpo:
        return std::pow(2.f, 10.f * t - 10.f);
    case Ease::OutExpo:
        return 1.f - std::pow(2.f, -10.f * t);
    case Ease::InOutExpo:
        return t < 0.5f ? std::pow(2.f, 20.f * t - 10.f) / 2.f
                        : (2.f - std::pow(2.f, -20.f * t + 10.f)) / 2.f;
    case Ease::InBack:
        return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack:
        return 1.f + c3 * std::pow(t - 1.f, 3.f) + c1 * std::pow(t - 1.f, 2.f);
    case Ease::InOutBack:
        return t < 0.5f ? (std::pow(2.f * t, 2.f) * ((c2 + 1.f) * 2.f * t - c2)) / 2.f
                        : (std::pow(2.f * t - 2.f, 2.f) * ((c2 + 1.f) * (t * 2.f - 2.f) + c2) + 2.f) / 2.f;
    case Ease::InElastic:
        return -std::pow(2.f, 10.f * t - 10.f) * std::sin((t * 10.f - 10.75f) * c4);
    case Ease::OutElastic:
        return std::pow(2.f, -10.f * t) * std::sin((t * 10.f - 0.75f) * c4) + 1.f;
    case Ease::InOutElastic:
        return t < 0.5f ? -(std::pow(2.f, 20.f * t - 10.f) * std::sin((20.f * t - 11.125f) * c5)) / 2.f
                        : (std::pow(2.f, -20.f * t + 10.f) * std::sin((20.f * t - 11.125f) * c5)) / 2.f + 1.f;
    case Ease::InBounce:
        // The in form is the out form turned round in both time and value.
        return 1.f - OutBounce(1.f - t);
    case Ease::OutBounce:
        return OutBounce(t);
    case Ease::InOutBounce:
        // Each half runs a full bounce at double speed and half height, joining at 0.5.
        return t < 0.5f ? (1.f - OutBounce(1.f - 2.f * t)) / 2.f : (1.f + OutBounce(2.f * t - 1.f)) / 2.f;
    }
    return t;
}

std::optional<Ease> EaseFromName(std::string_view name)
{
    // "Ease_Out-Back" becomes "easeoutback", and then "outback" once the prefix is cut.
    std::string key;
    for (char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)))
            key += char(std::tolower(static_cast<unsigned char>(c)));
    // rfind from position 0 tests only the start of the key. A bare "ease" leaves an empty key,
    // which matches no entry.
    if (key.rfind("ease", 0) == 0) key = key.substr(4);
    // Keys must be written in the reduced form, and the size must equal the number of entries,
    // since unfilled ones would hold null names.
    static const std::array<std::pair<const char*, Ease>, 25> kNames{{
        {"linear", Ease::Linear},           {"insine", Ease::InSine},
        {"outsine", Ease::OutSine},         {"inoutsine", Ease::InOutSine},
        {"inquad", Ease::InQuad},           {"outquad", Ease::OutQuad},
        {"inoutquad", Ease::InOutQuad},     {"incubic", Ease::InCubic},
        {"outcubic", Ease::OutCubic},       {"inoutcubic", Ease::InOutCubic},
        {"inquart", Ease::InQuart},         {"outquart", Ease::OutQuart},
        {"inoutquart", Ease::InOutQuart},   {"inexpo", Ease::InExpo},
        {"outexpo", Ease::OutExpo},         {"inoutexpo", Ease::InOutExpo},
        {"inback", Ease::InBack},           {"outback", Ease::OutBack},
        {"inoutback", Ease::InOutBack},     {"inelastic", Ease::InElastic},
        {"outelastic", Ease::OutElastic},   {"inoutelastic", Ease::InOutElastic},
        {"inbounce", Ease::InBounce},       {"outbounce", Ease::OutBounce},
        {"inoutbounce", Ease::InOutBounce},
    }};
    for (auto& [n, e] : kNames)
        if (key == n) return e;
    return std::nullopt;
}

} // namespace engine
