/*
 * Checks how a Value reads as another type and how it survives EncodeValue and DecodeValue. The As
 * readers fall back to a default where the types do not fit, while decoding answers bad bytes with
 * an empty optional. The round-trip test ties both directions and EncodedSize together, and the
 * malformed-input test cuts a valid encoding short before turning to hand-made byte strings.
 */
#include "engine/net/Value.h"

#include <gtest/gtest.h>

#include <limits>

using namespace engine::net;

TEST(NetValue, MissingAndMismatchedReadAsDefaults)
{
    Value null;
    EXPECT_EQ(null.AsInt(), 0);
    EXPECT_EQ(null.AsFloat(), 0.f);
    EXPECT_FALSE(null.AsBool());
    EXPECT_EQ(null.AsString(), "");
    EXPECT_TRUE(null.AsBoolArray().empty());
    EXPECT_EQ(Value("text").AsInt(), 0);
    EXPECT_EQ(Value(3).AsString(), "");
    // The argument is a fallback for values without a number: 2.5 is cut to 2, and only the null
    // below yields 7.
    EXPECT_EQ(Value(2.5).AsInt(7), 2);
    EXPECT_EQ(null.AsInt(7), 7);
}

TEST(NetValue, NumbersConvertBetweenKinds)
{
    // Conversions are not symmetric. A float is cut toward zero and clamped to the int32 range, so
    // -2.75 gives -2 and 1e12 the maximum, yet it reads as false; true reads as 1 but as 0.f.
    struct Case
    {
        Value v;
        int32_t asInt;
        float asFloat;
        bool asBool;
    } cases[] = {
        {Value(7), 7, 7.f, true},
        {Value(0), 0, 0.f, false},
        {Value(-2.75f), -2, -2.75f, false},
        {Value(1e12), std::numeric_limits<int32_t>::max(), 1e12f, false},
        {Value(-1e12f), std::numeric_limits<int32_t>::min(), -1e12f, false},
        {Value(true), 1, 0.f, true},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.v.ToString());
        EXPECT_EQ(c.v.AsInt(), c.asInt);
        EXPECT_FLOAT_EQ(c.v.AsFloat(), c.asFloat);
        EXPECT_EQ(c.v.AsBool(), c.asBool);
    }
    // A generic array of bools reads as a bool array, as another client may send it.
    EXPECT_EQ(Value(ValueArray{true, false, true}).AsBoolArray(), (std::vector<bool>{true, false, true}));
}

TEST(NetValue, EncodingRoundTripsEveryType)
{
    const Value values[] = {
        Value(),
        Value(true),
        Value(false),
        Value(0),
        Value(-1),
        Value(std::numeric_limits<int32_t>::min()),
        Value(std::numeric_limits<int32_t>::max()),
        Value(0.25f),
        Value(-1e300),
        Value(""),
        Value("Letters 1,2,3 \xc3\xa9"),
        Value(std::vector<bool>{true, false, true, true, false, false, true, false, true}),
        Value(std::vector<int32_t>{1, -300, 1 << 30}),
        Value(std::vector<float>{0.5f, -2.f}),
        Value(std::vector<std::string>{"a", "", "ExpVocPlayerP1"}),
        Value(ValueArray{Value(1), Value("x"), Value(ValueArray{Value(true), Value()})}),
    };
    for (const Value& v : values)
    {
        SCOPED_TRACE(v.ToString());
        std::string bytes;
        EncodeValue(v, bytes);
        EXPECT_EQ(bytes.size(), EncodedSize(v));
        // DecodeValue moves this view past what it reads, so an empty view at the end means that
        // no byte was left over.
        std::string_view in = bytes;
        auto back = DecodeValue(in);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, v);
        EXPECT_TRUE(in.empty());
    }
}

TEST(NetValue, MalformedBytesAreRefusedWithoutOverreading)
{
    std::string good;
    EncodeValue(Value(std::vector<std::string>{"alpha", "beta"}), good);
    // Every strict prefix of a valid encoding is truncated input.
    for (size_t n = 0; n < good.size(); ++n)
    {
        // The rest of the encoding still lies behind the view in memory, so a read past its end
        // would find plausible bytes instead of failing.
        std::string_view in(good.data(), n);
        EXPECT_FALSE(DecodeValue(in).has_value()) << "prefix of " << n << " bytes";
    }
    const std::string hostile[] = {
        std::string("\x0a\xff\xff\xff\xff\x0f", 6), // a value array claiming four billion entries
        std::string("\x05\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 12), // an over-long length
        std::string("\x01\x02", 2),                                          // a bool that is neither 0 nor 1
        std::string("\x2a", 1),                                              // an unknown type tag
        std::string(40, '\x0a') + std::string(1, '\x00'),                    // nesting deeper than allowed
    };
    for (auto& h : hostile)
    {
        std::string_view in = h;
        EXPECT_FALSE(DecodeValue(in).has_value());
    }
}
