#pragma once
// Whole-text number parsing for command lines and settings: "12x" or "" is a
// failure, never a partial value.
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>
#include <type_traits>

namespace engine
{

/// Parses all of `s` as a T into `out`; false (with `out` unspecified) when any of
/// it is not part of the number.
template <typename T> bool ParseNumber(const std::string& s, T& out)
{
    if (s.empty()) return false;
    if constexpr (std::is_floating_point_v<T>)
    {
        char* end = nullptr;
        out = T(std::strtod(s.c_str(), &end));
        return end && *end == '\0';
    }
    else
    {
        auto r = std::from_chars(s.data(), s.data() + s.size(), out);
        return r.ec == std::errc() && r.ptr == s.data() + s.size();
    }
}

} // namespace engine
