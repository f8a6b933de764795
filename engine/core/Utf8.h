#pragma once
// UTF-8 to code points and back, for text editing. Broken sequences decode as
// U+FFFD, one per bad byte, so no input can stall the decoder.
#include <string>
#include <string_view>

namespace engine::ui
{

std::u32string DecodeUtf8(std::string_view s);
std::string EncodeUtf8(std::u32string_view s);
std::string EncodeUtf8(char32_t c);

} // namespace engine::ui
