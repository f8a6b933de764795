/*
 * Plain values that are copied freely and hold no resources; operations return new values, apart
 * from the compound assignments. Interpolation does not clamp its factor, for vectors, colours or
 * floats, so callers that need to stay between the ends pass it through Clamp01 first. Equality is
 * exact, channel by channel or axis by axis, with no tolerance for rounding.
 */
#pragma once
// Small value types shared by every engine module: 2D vectors and colours.
#include <algorithm>
#include <cmath>

namespace engine
{

struct Vec2
{
    float x = 0.f;
    float y = 0.f;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(Vec2 o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vec2& operator-=(Vec2 o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr Vec2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr bool operator==(const Vec2&) const = default;

    float Length() const { return std::sqrt(x * x + y * y); }
    // Needs no square root, so it suits comparing distances; the limit must then be squared too.
    // (3, 4) gives 25, where Length gives 5.
    constexpr float SqrLength() const { return x * x + y * y; }
    Vec2 Normalized() const
    {
        float l = Length();
        // A vector too short to have a usable direction gives zero instead of a division by almost
        // nothing, so the result is not always of length 1.
        return l > 1e-9f ? Vec2{x / l, y / l} : Vec2{};
    }
    static constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
    // A factor of 0 gives a and 1 gives b; 2 goes as far again beyond b.
    static constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
    static constexpr Vec2 Scale(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
    /// Moves `from` toward `to` by at most `maxDelta`, never overshooting.
    static Vec2 MoveTowards(Vec2 from, Vec2 to, float maxDelta)
    {
        Vec2 d = to - from;
        float l = d.Length();
        // The second test keeps the division below from a zero length when maxDelta is negative.
        // From (0, 0) to (3, 4) with maxDelta 2, the length is 5 and the result (1.2, 1.6).
        if (l <= maxDelta || l < 1e-9f) return to;
        return from + d / l * maxDelta;
    }
};

inline constexpr Vec2 operator*(float s, Vec2 v)
{
    return v * s;
}

/// Linear RGBA colour, each channel 0..1.
struct Color
{
    float r = 1.f, g = 1.f, b = 1.f, a = 1.f;

    constexpr bool operator==(const Color&) const = default;
    // Alpha is blended like the other channels, and colour is not weighted by it.
    static constexpr Color Lerp(Color p, Color q, float t)
    {
        return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
    }
    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    /// "#RRGGBB" or "#RRGGBBAA"; anything else gives `fallback`.
    static Color FromHex(const char* hex, Color fallback);
    static Color FromHex(const char* hex) { return FromHex(hex, Color{1.f, 1.f, 1.f, 1.f}); }
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    // Transparent black, so blending from it to White passes through grey: halfway is 0.5 in all
    // four channels.
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

namespace math
{
constexpr float kPi = 3.14159265358979f;
constexpr float kDeg2Rad = kPi / 180.f;
constexpr float kRad2Deg = 180.f / kPi;
inline float Clamp01(float v)
{
    return std::clamp(v, 0.f, 1.f);
}
inline float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}
inline float InverseLerp(float a, float b, float v)
{
    // Equal ends give 0 instead of a division by zero. The result is not clamped: 25 between 10
    // and 20 gives 1.5. Reversed ends work too.
    return a == b ? 0.f : (v - a) / (b - a);
}
} // namespace math

} // namespace engine
