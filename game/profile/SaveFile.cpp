/*
 * Turns a JSON save body into text and back, with a hash that shows whether the stored bytes are
 * still the ones written. Going out, WriteCompact walks the value recursively, and Compose puts
 * the version and the caller's hash in front of the result. Coming in, Read checks version and
 * hash before it parses a body that has a header, and takes other text as bare JSON. The functions
 * share no state; AsInt and IsNull then pick members out of a parsed body and accept a missing key
 * or a wrong type.
 */
#include "game/profile/SaveFile.h"

#include <xxhash.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace lexiclaw
{

std::string SaveHash::ToHex() const
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(32, '0');
    // Both halves are filled from their right end, lowest four bits first: with high = 0x1A, i = 0
    // puts 'a' at index 15 and i = 1 puts '1' at index 14, and the rest stay '0'.
    for (int i = 0; i < 16; ++i)
    {
        out[size_t(15 - i)] = kDigits[(high >> (4 * i)) & 0xF];
        out[size_t(31 - i)] = kDigits[(low >> (4 * i)) & 0xF];
    }
    return out;
}

std::optional<SaveHash> SaveHash::FromHex(std::string_view hex)
{
    if (hex.size() != 32) return std::nullopt;
    SaveHash h;
    for (size_t i = 0; i < 32; ++i)
    {
        const char c = hex[i];
        uint64_t d;
        if (c >= '0' && c <= '9')
            d = uint64_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = uint64_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = uint64_t(c - 'A' + 10);
        else
            return std::nullopt;
        uint64_t& half = i < 16 ? h.high : h.low;
        // Moves the earlier digits up by four bits, so "1a" grows from 1 to 1 * 16 + 10 = 26;
        // sixteen digits fill a half exactly.
        half = (half << 4) | d;
    }
    return h;
}

namespace savefile
{

SaveHash Hash(std::string_view body)
{
    const XXH128_hash_t h = XXH3_128bits(body.data(), body.size());
    return SaveHash{h.high64, h.low64};
}

namespace
{

void WriteString(std::string& out, const std::string& s)
{
    // The library's own escaping, but never a throw on a name with broken UTF-8.
    out += SaveJson(s).dump(-1, ' ', false, SaveJson::error_handler_t::replace);
}

void WriteFloat(std::string& out, double v)
{
    if (!std::isfinite(v))
    {
        out += "null"; // JSON has no infinities
        return;
    }
    // Fixed notation can be long: the largest double has 309 digits before the point, and the
    // smallest ones need over 320 characters.
    char buf[400];
    // Without a precision, to_chars gives the shortest digits that read back as the same double:
    // 0.1 gives "0.1", and 3.0 gives "3", which becomes "3.0" below.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (ec != std::errc())
    {
        out += "0";
        return;
    }
    std::string_view text(buf, size_t(end - buf));
    out += text;
    // Keep a whole float a float when read back, so a re-read body hashes the same.
    if (text.find('.') == std::string_view::npos) out += ".0";
}

void Write(std::string& out, const SaveJson& v)
{
    switch (v.type())
    {
    case SaveJson::value_t::object:
    {
        out += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it)
        {
            if (!first) out += ',';
            first = false;
            WriteString(out, it.key());
            out += ':';
            Write(out, it.value());
        }
        out += '}';
        break;
    }
    case SaveJson::value_t::array:
    {
        out += '[';
        bool first = true;
        for (const auto& e : v)
        {
            if (!first) out += ',';
            first = false;
            Write(out, e);
        }
        out += ']';
        break;
    }
    case SaveJson::value_t::string:
        WriteString(out, v.get_ref<const std::string&>());
        break;
    case SaveJson::value_t::number_float:
        WriteFloat(out, v.get<double>());
        break;
    case SaveJson::value_t::number_integer:
        out += std::to_string(v.get<int64_t>());
        break;
    case SaveJson::value_t::number_unsigned:
        out += std::to_string(v.get<uint64_t>());
        break;
    case SaveJson::value_t::boolean:
        out += v.get<bool>() ? "true" : "false";
        break;
    default:
        out += "null";
        break;
    }
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Parses JSON text; Nothing for null or a non-object, Discard with the error for bad text.
ReadResult ParseBody(std::string_view text)
{
    ReadResult r;
    try
    {
        r.body = SaveJson::parse(text.begin(), text.end());
    }
    catch (const std::exception& e)
    {
        r.status = ReadStatus::Discard;
        r.error = e.what();
        r.parseError = true;
        return r;
    }
    r.status = r.body.is_object() ? ReadStatus::Loaded : ReadStatus::Nothing;
    // A parsed array or number is dropped, so the body is non-null only with Loaded.
    if (r.status != ReadStatus::Loaded) r.body = SaveJson();
    return r;
}

} // namespace

std::string WriteCompact(const SaveJson& value)
{
    std::string out;
    out.reserve(512);
    Write(out, value);
    return out;
}

// Two version characters and 32 hex digits make up the 34 of kHeaderLength. The hash is taken as
// given, so the caller must pass Hash(body), or Read will discard the text.
std::string Compose(std::string_view body, const SaveHash& hash)
{
    std::string out;
    out.reserve(kHeaderLength + body.size());
    out += "02";
    out += hash.ToHex();
    out += body;
    return out;
}

ReadResult Read(std::string_view text)
{
    // A JSON object cannot begin with a digit, so a bare save is not mistaken for one with a
    // header.
    if (text.size() >= kHeaderLength && IsDigit(text[0]) && IsDigit(text[1]))
    {
        const int version = (text[0] - '0') * 10 + (text[1] - '0');
        if (version != kVersion)
        {
            ReadResult r;
            r.status = ReadStatus::Discard;
            r.error = "foreign save version " + std::string(text.substr(0, 2));
            return r;
        }
        const std::string_view body = text.substr(kHeaderLength);
        const SaveHash actual = Hash(body);
        const auto stored = SaveHash::FromHex(text.substr(2, 32));
        if (!stored || *stored != actual)
        {
            ReadResult r;
            r.status = ReadStatus::Discard;
            r.error = "header hash does not match the body";
            return r;
        }
        ReadResult r = ParseBody(body);
        r.hash = actual;
        r.hadHeader = true;
        return r;
    }
    ReadResult r = ParseBody(text);
    // Covers the whole text, whitespace included. hadHeader stays false, which leads SaveStore to
    // rewrite the file with a header.
    r.hash = Hash(text);
    return r;
}

} // namespace savefile

namespace savefile
{

int32_t AsInt(const SaveJson& value)
{
    constexpr double kMin = -2147483648.0, kMax = 2147483647.0;
    if (value.is_number_integer())
        return int32_t(std::clamp<int64_t>(value.get<int64_t>(), INT32_MIN, INT32_MAX));
    if (value.is_number_unsigned()) return int32_t(std::min<uint64_t>(value.get<uint64_t>(), INT32_MAX));
    if (value.is_number_float())
    {
        const double d = value.get<double>();
        // NaN must go first: clamp would let it through, and converting it to an integer is
        // undefined. Otherwise 2.9 gives 2, -2.9 gives -2 and 3e9 gives 2147483647.
        if (std::isnan(d)) return 0;
        return int32_t(std::clamp(std::trunc(d), kMin, kMax));
    }
    return 0;
}

int32_t AsInt(const SaveJson& object, const char* key)
{
    if (!object.is_object()) return 0;
    auto it = object.find(key);
    return it == object.end() ? 0 : AsInt(*it);
}

// Tells a stored null from an absent key, which AsInt both reads as 0.
bool IsNull(const SaveJson& object, const char* key)
{
    if (!object.is_object()) return false;
    auto it = object.find(key);
    return it != object.end() && it->is_null();
}

} // namespace savefile

} // namespace lexiclaw
