/*
 * Turns UTF-8 bytes into code points and back. DecodeUtf8At reads one code point and advances the
 * caller's index, AppendUtf8 writes one, and the whole-string versions loop over them. Both
 * directions test with IsScalarValue, so a surrogate passes through neither.
 */
#include "engine/core/Utf8.h"

namespace engine
{

namespace
{

constexpr char32_t kReplacement = 0xFFFD;

bool IsScalarValue(char32_t c)
{
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

} // namespace

char32_t DecodeUtf8At(std::string_view s, size_t& i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
    {
        ++i;
        return lead;
    }
    const int len = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    // The length is checked before any continuation byte is read, so a sequence cut short by the
    // end of the string is not read past it.
    if (len == 0 || i + size_t(len) > s.size())
    {
        ++i;
        return kReplacement;
    }
    // Keeps the lead byte's payload bits. For E2 82 AC the mask is 0x7F >> 3 = 0x0F, so cp goes
    // from 2 to 0x82 to 0x20AC.
    char32_t cp = lead & (0x7F >> len);
    for (int k = 1; k < len; ++k)
    {
        const unsigned char cc = byte(i + size_t(k));
        if ((cc & 0xC0) != 0x80)
        {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // The shortest form only: the smallest value each length may carry.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || !IsScalarValue(cp))
    {
        ++i;
        return kReplacement;
    }
    i += size_t(len);
    return cp;
}

std::u32string DecodeUtf8(std::string_view s)
{
    std::u32string out;
    // Each decoding step uses up at least one byte, so the byte count is always enough room.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size())
        out.push_back(DecodeUtf8At(s, i));
    return out;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (!IsScalarValue(c)) c = kReplacement;
    if (c < 0x80)
        out.push_back(char(c));
    else if (c < 0x800)
    {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
    else
    {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

std::string EncodeUtf8(char32_t c)
{
    std::string out;
    AppendUtf8(out, c);
    return out;
}

std::string EncodeUtf8(std::u32string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s)
        AppendUtf8(out, c);
    return out;
}

} // namespace engine
