#pragma once
// The values that travel through the room service: room and player properties, RPC
// arguments, instantiation data and serialised fields. A small closed variant, so
// both ends of a connection agree on every type, with our own compact binary form
// (used for the size limits and by the relay's wire format).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine::net
{

class Value;
using ValueArray = std::vector<Value>;

/// The type tags, in the order of the variant (also the tag byte of the encoding).
enum class ValueType : uint8_t
{
    Null,
    Bool,
    Int,
    Float,
    Double,
    String,
    BoolArray,
    IntArray,
    FloatArray,
    StringArray,
    ValueArray,
};

/// A readable name of a type ("int", "string[]", ...), for log lines.
const char* ValueTypeName(ValueType type);

class Value
{
  public:
    using Storage =
        std::variant<std::monostate, bool, int32_t, float, double, std::string, std::vector<bool>,
                     std::vector<int32_t>, std::vector<float>, std::vector<std::string>, ValueArray>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v) : m_v(v) {}
    Value(int32_t v) : m_v(v) {}
    Value(float v) : m_v(v) {}
    Value(double v) : m_v(v) {}
    Value(const char* v) : m_v(std::string(v)) {}
    Value(std::string v) : m_v(std::move(v)) {}
    Value(std::string_view v) : m_v(std::string(v)) {}
    Value(std::vector<bool> v) : m_v(std::move(v)) {}
    Value(std::vector<int32_t> v) : m_v(std::move(v)) {}
    Value(std::vector<float> v) : m_v(std::move(v)) {}
    Value(std::vector<std::string> v) : m_v(std::move(v)) {}
    Value(ValueArray v) : m_v(std::move(v)) {}

    ValueType type() const { return ValueType(m_v.index()); }
    bool isNull() const { return m_v.index() == 0; }
    template <typename T> bool is() const { return std::holds_alternative<T>(m_v); }
    /// The stored value of exactly type T, or nullptr.
    template <typename T> const T* get() const { return std::get_if<T>(&m_v); }
    const Storage& storage() const { return m_v; }

    // Reads the game uses. A missing (null) value, or one of an unrelated type, reads
    // as 0, false or empty. Numbers convert between int, float and double (a float
    // read as int truncates toward zero; out-of-range values saturate); a bool reads
    // as int 0 or 1; an int reads as bool "non-zero".
    int32_t AsInt(int32_t fallback = 0) const;
    float AsFloat(float fallback = 0.f) const;
    double AsDouble(double fallback = 0.0) const;
    bool AsBool(bool fallback = false) const;
    std::string AsString() const;
    std::vector<bool> AsBoolArray() const;
    std::vector<int32_t> AsIntArray() const;
    std::vector<float> AsFloatArray() const;
    std::vector<std::string> AsStringArray() const;
    ValueArray AsArray() const;

    bool operator==(const Value& o) const { return m_v == o.m_v; }
    bool operator!=(const Value& o) const { return !(m_v == o.m_v); }

    /// A short readable form for logs and test messages ("int 3", "string \"ab\"").
    std::string ToString() const;

  private:
    Storage m_v;
};

/// Room or player properties. In an update, a null value removes its key.
using Properties = std::map<std::string, Value, std::less<>>;

/// Appends the encoding of `v` to `out`.
void EncodeValue(const Value& v, std::string& out);
/// Decodes one value from the front of `bytes` and advances it past the value.
/// Returns nullopt (and leaves `bytes` unspecified) on truncated or malformed input;
/// never reads outside `bytes` and refuses nesting deeper than 32 levels.
std::optional<Value> DecodeValue(std::string_view& bytes);
/// The length of the encoding of `v`, without building it.
size_t EncodedSize(const Value& v);
/// The encoding length of a list of values sent together (RPC arguments).
size_t EncodedSize(const ValueArray& values);
size_t EncodedSize(const Properties& props);

} // namespace engine::net
