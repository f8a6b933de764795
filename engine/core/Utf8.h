#pragma once
// UTF-8 to code points and back: the one codec for text fields, the text layout
// and name checks. A byte that does not begin a well-formed sequence decodes as
// U+FFFD and the decoder moves on by that one byte, so no input can stall it and a
// broken byte never swallows the good characters after it. Not well formed: a
// stray continuation byte, a sequence cut short, an overlong form (a code point
// written with more bytes than it needs, such as C0 AF for '/'), a UTF-16
// surrogate (U+D800..U+DFFF) and anything past U+10FFFF.
#include <string>
#include <string_view>

namespace engine
{

/// The code point at byte `i` of `s` (i < s.size()); moves `i` past it.
char32_t DecodeUtf8At(std::string_view s, size_t& i);
std::u32string DecodeUtf8(std::string_view s);

/// Appends `c`; a surrogate or a value past U+10FFFF is written as U+FFFD.
void AppendUtf8(std::string& out, char32_t c);
std::string EncodeUtf8(std::u32string_view s);
std::string EncodeUtf8(char32_t c);

} // namespace engine
