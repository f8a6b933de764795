#pragma once
// Colours written as text, in content files and rich text: "#RGB", "#RGBA",
// "#RRGGBB", "#RRGGBBAA" (hex digits in either case) or an HTML colour name
// ("red", "darkblue", "grey", ...; case ignored). One parser for every reader, so a
// colour that works in one file works in all of them.
#include "engine/core/Math.h"

#include <optional>
#include <string_view>

namespace engine
{

/// The colour `text` names, or nullopt for anything else (an empty string, a
/// wrong digit count, a character that is not a hex digit, an unknown name).
std::optional<Color> ParseColor(std::string_view text);

/// Only the hex forms; the leading '#' is optional.
std::optional<Color> ParseHexColor(std::string_view text);

} // namespace engine
