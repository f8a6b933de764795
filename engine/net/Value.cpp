/*
 * Converts, prints and serialises the variant held by Value. The As... readers return the stored
 * alternative or convert from a related one, and otherwise give a fallback or an empty result.
 * EncodeValue writes a tag byte and then a payload chosen by the stored type; DecodeValue runs the
 * same format backwards through Decode, which consumes a string_view from the front and gives up
 * at the first bad byte. EncodedSize repeats the encoder's choices as arithmetic, so a change to
 * the format has to be made in encoder, decoder and size functions together.
 */
#include "engine/net/Value.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace engine::net
{

const char* ValueTypeName(ValueType type)
{
    switch (type)
    {
    case ValueType::Null:
        return "null";
    case ValueType::Bool:
        return "bool";
    case ValueType::Int:
        return "int";
    case ValueType::Float:
        return "float";
    case ValueType::Double:
        return "double";
    case ValueType::String:
        return "string";
    case ValueType::BoolArray:
        return "bool[]";
    case ValueType::IntArray:
        return "int[]";
    case ValueType::FloatArray:
        return "float[]";
    case ValueType::StringArray:
        return "string[]";
    case ValueType::ValueArray:
        return "value[]";
    }
    // Reached only by a number outside the enum, such as one cast from a raw byte.
    return "?";
}

namespace
{
// Converts in double, which holds each int32_t exactly, so both limits compare without rounding.
// The range tests must come before the cast, because casting NaN or an out-of-range double to int
// is undefined. 3e9 gives 2147483647, -2.7 gives -2 and NaN gives 0.
int32_t Saturate(double d)
{
    if (std::isnan(d)) return 0;
    if (d >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (d <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(d);
}
} // namespace

// The fallback covers null, strings and arrays only; a stored NaN reads as 0, not as the fallback.
int32_t Value::AsInt(int32_t fallback) const
{
    if (auto* v = get<int32_t>()) return *v;
    if (auto* v = get<float>()) return Saturate(*v);
    if (auto* v = get<double>()) return Saturate(*v);
    if (auto* v = get<bool>()) return *v ? 1 : 0;
    return fallback;
}

// A bool is not converted here, unlike in AsInt, so it yields the fallback.
float Value::AsFloat(float fallback) const
{
    if (auto* v = get<float>()) return *v;
    if (auto* v = get<double>()) return float(*v);
    if (auto* v = get<int32_t>()) return float(*v);
    return fallback;
}

double Value::AsDouble(double fallback) const
{
    if (auto* v = get<double>()) return *v;
    if (auto* v = get<float>()) return *v;
    if (auto* v = get<int32_t>()) return *v;
    return fallback;
}

// Float and double do not convert: a stored 1.0f gives the fallback, not true.
bool Value::AsBool(bool fallback) const
{
    if (auto* v = get<bool>()) return *v;
    if (auto* v = get<int32_t>()) return *v != 0;
    return fallback;
}

// Only a stored string is returned; an int 3 reads as empty, while ToString would give readable
// text.
std::string Value::AsString() const
{
    auto* v = get<std::string>();
    return v ? *v : std::string{};
}

std::vector<bool> Value::AsBoolArray() const
{
    if (auto* v = get<std::vector<bool>>()) return *v;
    std::vector<bool> out;
    // A generic array of bools (as another client may build it) reads the same.
    if (auto* a = get<ValueArray>())
        for (auto& e : *a)
            out.push_back(e.AsBool());
    return out;
}

// A generic array is converted element by element through AsInt, so an unreadable element becomes
// 0 and keeps its place: {1, "x", 2.9f} reads as {1, 0, 2}. A typed array of another kind, such as
// float[], reads as empty.
std::vector<int32_t> Value::AsIntArray() const
{
    if (auto* v = get<std::vector<int32_t>>()) return *v;
    std::vector<int32_t> out;
    if (auto* a = get<ValueArray>())
        for (auto& e : *a)
            out.push_back(e.AsInt());
    return out;
}

std::vector<float> Value::AsFloatArray() const
{
    if (auto* v = get<std::vector<float>>()) return *v;
    std::vector<float> out;
    if (auto* a = get<ValueArray>())
        for (auto& e : *a)
            out.push_back(e.AsFloat());
    return out;
}

std::vector<std::string> Value::AsStringArray() const
{
    if (auto* v = get<std::vector<std::string>>()) return *v;
    std::vector<std::string> out;
    if (auto* a = get<ValueArray>())
        for (auto& e : *a)
            out.push_back(e.AsString());
    return out;
}

// Wraps each element of a typed array in its own Value. Null and single values match no branch and
// give an empty array, not an array of one.
ValueArray Value::AsArray() const
{
    if (auto* v = get<ValueArray>()) return *v;
    ValueArray out;
    std::visit(
        [&](const auto& x)
        {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::vector<bool>>)
                for (bool b : x)
                    out.emplace_back(b);
            else if constexpr (std::is_same_v<T, std::vector<int32_t>> ||
                               std::is_same_v<T, std::vector<float>> ||
                               std::is_same_v<T, std::vector<std::string>>)
                for (auto& e : x)
                    out.emplace_back(e);
        },
        m_v);
    return out;
}

// Strings are quoted and arrays show only their element count, so three ints print as "int[] (3)".
// Null adds nothing after its type name.
std::string Value::ToString() const
{
    std::string s = ValueTypeName(type());
    std::visit(
        [&](const auto& x)
        {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, bool>)
                s += x ? " true" : " false";
            else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, float> ||
                               std::is_same_v<T, double>)
                s += " " + std::to_string(x);
            else if constexpr (std::is_same_v<T, std::string>)
                s += " \"" + x + "\"";
            else if constexpr (!std::is_same_v<T, std::monostate>)
                s += " (" + std::to_string(x.size()) + ")";
        },
        m_v);
    return s;
}

// ---- encoding -------------------------------------------------------------------
// tag byte (ValueType), then: bool 1 byte; int zigzag varint; float 4 bytes and
// double 8 bytes little-endian; string varint length + bytes; arrays varint count
// + elements (bools packed 8 to a byte).

namespace
{

// The outermost value is at depth 0 and depth 32 is still accepted. The limit bounds Decode's
// recursion, and with it the stack that nested input can use.
constexpr int kMaxValueDepth = 32;

// Writes seven bits per byte, lowest group first, with the top bit set while more follow. 300
// becomes 0xAC 0x02.
void PutVarint(uint64_t v, std::string& out)
{
    while (v >= 0x80)
    {
        out.push_back(char(uint8_t(v) | 0x80));
        v >>= 7;
    }
    out.push_back(char(uint8_t(v)));
}
// Counts the bytes PutVarint would write; zero still takes one.
size_t VarintSize(uint64_t v)
{
    size_t n = 1;
    while (v >= 0x80)
    {
        v >>= 7;
        ++n;
    }
    return n;
}
// Interleaves the signs so that small negative numbers also get short varints: 0, -1, 1, -2 become
// 0, 1, 2, 3. The shift is done unsigned so that a large or negative v cannot overflow.
uint64_t ZigZag(int32_t v)
{
    return uint32_t((uint32_t(v) << 1) ^ uint32_t(v >> 31));
}
// The low bit selects a mask of all zeros or all ones: 5 gives 2 xor 0xFFFFFFFF, which is -3.
// Callers reject anything above 32 bits first, since the casts would drop the high part.
int32_t UnZigZag(uint64_t v)
{
    return int32_t(uint32_t(v >> 1) ^ uint32_t(-int64_t(v & 1)));
}

template <typename T> void PutRaw(T v, std::string& out)
{
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T)); // little-endian hosts only; the relay runs on the same
    out.append(b, sizeof(T));
}

bool GetByte(std::string_view& in, uint8_t& b)
{
    if (in.empty()) return false;
    b = uint8_t(in.front());
    in.remove_prefix(1);
    return true;
}
// Shifts run from 0 to 63, so at most ten bytes are read; a tenth byte that still asks for more
// fails, as does input that ends early.
bool GetVarint(std::string_view& in, uint64_t& v)
{
    v = 0;
    for (int shift = 0; shift < 64; shift += 7)
    {
        uint8_t b;
        if (!GetByte(in, b)) return false;
        v |= uint64_t(b & 0x7f) << shift;
        if (!(b & 0x80)) return true;
    }
    return false;
}
template <typename T> bool GetRaw(std::string_view& in, T& v)
{
    if (in.size() < sizeof(T)) return false;
    std::memcpy(&v, in.data(), sizeof(T));
    in.remove_prefix(sizeof(T));
    return true;
}
// minBytesEach is the smallest encoding of one element; 0 stands for packed bools, eight to a
// byte.
bool GetCount(std::string_view& in, uint64_t& n, size_t minBytesEach)
{
    // A count can never promise more elements than bytes left, so a hostile length
    // cannot make us allocate.
    if (!GetVarint(in, n)) return false;
    // Dividing the bytes left avoids the overflow that multiplying a huge n could cause. With 10
    // bytes left and 4 per element, at most 2 are accepted.
    return minBytesEach == 0 ? n <= in.size() * 8 : n <= in.size() / minBytesEach;
}
bool GetString(std::string_view& in, std::string& s)
{
    uint64_t n;
    if (!GetCount(in, n, 1)) return false;
    s.assign(in.data(), size_t(n));
    in.remove_prefix(size_t(n));
    return true;
}

// Each successful branch leaves the view just behind its value, which lets arrays decode their
// elements one after another.
std::optional<Value> Decode(std::string_view& in, int depth)
{
    if (depth > kMaxValueDepth) return std::nullopt;
    uint8_t tag;
    if (!GetByte(in, tag)) return std::nullopt;
    uint64_t n;
    switch (ValueType(tag))
    {
    case ValueType::Null:
        return Value{};
    case ValueType::Bool:
    {
        uint8_t b;
        // Only 0 and 1 are accepted, the two bytes the encoder writes.
        if (!GetByte(in, b) || b > 1) return std::nullopt;
        return Value(b == 1);
    }
    case ValueType::Int:
        if (!GetVarint(in, n) || n > 0xffffffffULL) return std::nullopt;
        return Value(UnZigZag(n));
    case ValueType::Float:
    {
        float f;
        if (!GetRaw(in, f)) return std::nullopt;
        return Value(f);
    }
    case ValueType::Double:
    {
        double d;
        if (!GetRaw(in, d)) return std::nullopt;
        return Value(d);
    }
    case ValueType::String:
    {
        std::string s;
        if (!GetString(in, s)) return std::nullopt;
        return Value(std::move(s));
    }
    case ValueType::BoolArray:
    {
        if (!GetCount(in, n, 0)) return std::nullopt;
        // Rounds up to whole bytes: 10 bools take 2. Element i is bit i % 8 of byte i / 8, lowest
        // bit first, and unused bits in the last byte are ignored.
        size_t bytes = size_t((n + 7) / 8);
        if (in.size() < bytes) return std::nullopt;
        std::vector<bool> v(static_cast<size_t>(n));
        for (size_t i = 0; i < n; ++i)
            v[i] = (uint8_t(in[i / 8]) >> (i % 8)) & 1;
        in.remove_prefix(bytes);
        return Value(std::move(v));
    }
    case ValueType::IntArray:
    {
        if (!GetCount(in, n, 1)) return std::nullopt;
        std::vector<int32_t> v;
        v.reserve(size_t(n));
        for (uint64_t i = 0; i < n; ++i)
        {
            uint64_t x;
            if (!GetVarint(in, x) || x > 0xffffffffULL) return std::nullopt;
            v.push_back(UnZigZag(x));
        }
        return Value(std::move(v));
    }
    case ValueType::FloatArray:
    {
        // Four bytes per element are confirmed here, so the GetRaw calls below cannot run short
        // and their results need no check.
        if (!GetCount(in, n, 4)) return std::nullopt;
        std::vector<float> v(static_cast<size_t>(n));
        for (auto& f : v)
            GetRaw(in, f);
        return Value(std::move(v));
    }
    case ValueType::StringArray:
    {
        // Even an empty string takes one byte for its length, hence the minimum of 1.
        if (!GetCount(in, n, 1)) return std::nullopt;
        std::vector<std::string> v(static_cast<size_t>(n));
        for (auto& s : v)
            if (!GetString(in, s)) return std::nullopt;
        return Value(std::move(v));
    }
    case ValueType::ValueArray:
    {
        if (!GetCount(in, n, 1)) return std::nullopt;
        ValueArray v;
        v.reserve(size_t(n));
        for (uint64_t i = 0; i < n; ++i)
        {
            // Each element carries its own tag, and one failed element fails the whole array.
            auto e = Decode(in, depth + 1);
            if (!e) return std::nullopt;
            v.push_back(std::move(*e));
        }
        return Value(std::move(v));
    }
    }
    // An unknown tag matches no case and is refused here.
    return std::nullopt;
}

} // namespace

// Appends without clearing, so several values can share one buffer. Null matches no branch and is
// the tag byte alone.
void EncodeValue(const Value& value, std::string& out)
{
    out.push_back(char(value.type()));
    std::visit(
        [&](const auto& x)
        {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, bool>)
                out.push_back(x ? 1 : 0);
            else if constexpr (std::is_same_v<T, int32_t>)
                PutVarint(ZigZag(x), out);
            else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
                PutRaw(x, out);
            else if constexpr (std::is_same_v<T, std::string>)
            {
                PutVarint(x.size(), out);
                out += x;
            }
            else if constexpr (std::is_same_v<T, std::vector<bool>>)
            {
                PutVarint(x.size(), out);
                for (size_t i = 0; i < x.size(); i += 8)
                {
                    // Starts from zero, so a last group of fewer than eight bools leaves its high
                    // bits clear.
                    uint8_t b = 0;
                    for (size_t j = 0; j < 8 && i + j < x.size(); ++j)
                        b |= uint8_t(x[i + j] ? 1u << j : 0u);
                    out.push_back(char(b));
                }
            }
            else if constexpr (std::is_same_v<T, std::vector<int32_t>>)
            {
                PutVarint(x.size(), out);
                for (int32_t e : x)
                    PutVarint(ZigZag(e), out);
            }
            else if constexpr (std::is_same_v<T, std::vector<float>>)
            {
                PutVarint(x.size(), out);
                for (float e : x)
                    PutRaw(e, out);
            }
            else if constexpr (std::is_same_v<T, std::vector<std::string>>)
            {
                PutVarint(x.size(), out);
                for (auto& e : x)
                {
                    PutVarint(e.size(), out);
                    out += e;
                }
            }
            else if constexpr (std::is_same_v<T, ValueArray>)
            {
                // Elements are written with their own tags, unlike those of typed arrays: ints 1,
                // 2, 3 take 8 bytes here but 5 as int[].
                PutVarint(x.size(), out);
                for (auto& e : x)
                    EncodeValue(e, out);
            }
        },
        value.storage());
}

// Bytes behind the value stay in the view; a caller expecting exactly one value must check that it
// is empty.
std::optional<Value> DecodeValue(std::string_view& bytes)
{
    return Decode(bytes, 0);
}

// The leading 1 is the tag. The string "ab" gives 1 + 1 + 2 = 4.
size_t EncodedSize(const Value& value)
{
    return 1 + std::visit(
                   [](const auto& x) -> size_t
                   {
                       using T = std::decay_t<decltype(x)>;
                       if constexpr (std::is_same_v<T, std::monostate>)
                           return 0;
                       else if constexpr (std::is_same_v<T, bool>)
                           return 1;
                       else if constexpr (std::is_same_v<T, int32_t>)
                           return VarintSize(ZigZag(x));
                       else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
                           return sizeof(T);
                       else if constexpr (std::is_same_v<T, std::string>)
                           return VarintSize(x.size()) + x.size();
                       else if constexpr (std::is_same_v<T, std::vector<bool>>)
                           return VarintSize(x.size()) + (x.size() + 7) / 8;
                       else if constexpr (std::is_same_v<T, std::vector<int32_t>>)
                       {
                           size_t n = VarintSize(x.size());
                           for (int32_t e : x)
                               n += VarintSize(ZigZag(e));
                           return n;
                       }
                       else if constexpr (std::is_same_v<T, std::vector<float>>)
                           return VarintSize(x.size()) + 4 * x.size();
                       else if constexpr (std::is_same_v<T, std::vector<std::string>>)
                       {
                           size_t n = VarintSize(x.size());
                           for (auto& e : x)
                               n += VarintSize(e.size()) + e.size();
                           return n;
                       }
                       else
                       {
                           // Only ValueArray is left for this branch; the recursive call includes
                           // each element's tag.
                           size_t n = VarintSize(x.size());
                           for (auto& e : x)
                               n += EncodedSize(e);
                           return n;
                       }
                   },
                   value.storage());
}

// Counts no tag for the list itself, so the result is one less than for the same array held in a
// Value.
size_t EncodedSize(const ValueArray& values)
{
    size_t n = VarintSize(values.size());
    for (auto& v : values)
        n += EncodedSize(v);
    return n;
}

// Keys count as length plus bytes, without a tag. One entry "hp" with int 5 gives 1 + 3 + 2 = 6.
// Null values still count their tag byte.
size_t EncodedSize(const Properties& props)
{
    size_t n = VarintSize(props.size());
    for (auto& [k, v] : props)
        n += VarintSize(k.size()) + k.size() + EncodedSize(v);
    return n;
}

} // namespace engine::net
