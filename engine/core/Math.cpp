#include "engine/core/Math.h"

#include "engine/core/ColorParse.h"

#include <string_view>

namespace engine
{

Color Color::FromHex(const char* hex, Color fallback)
{
    if (!hex) return fallback;
    const std::string_view text(hex);
    // The long forms only, as promised; ParseColor reads the short ones and names.
    const size_t digits = text.size() - (text.starts_with('#') ? 1 : 0);
    if (digits != 6 && digits != 8) return fallback;
    return ParseHexColor(text).value_or(fallback);
}

} // namespace engine
