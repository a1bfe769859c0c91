#include "duzezeroduzoze/src/DeclarativeUI/AttributeValue.h"

#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

using Orvessa::DuzeZeroduzOze::AttributeValue;
using EditorTest::Thrown;

namespace {

enum class ErrorKind
{
    None,
    InvalidArgument,
    OutOfRange,
};

struct ConversionCase
{
    const char* what;
    std::function<void()> convert;
    ErrorKind kind;
    const char* message;
};

ErrorKind KindOf(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const std::invalid_argument&)
    {
        return ErrorKind::InvalidArgument;
    }
    catch (const std::out_of_range&)
    {
        return ErrorKind::OutOfRange;
    }
    return ErrorKind::None;
}

const std::string kOwnedTwelve = "12";

} // namespace

TEST(AttributeValue, ConversionsFollowTheTable)
{
    const double twoTo63 = std::ldexp(1.0, 63);
    const AttributeValue owned(std::string("12"));
    const AttributeValue reference = AttributeValue::Reference(kOwnedTwelve);
    const AttributeValue green(juce::Colour(0xFF00FF00));
    using E = ErrorKind;
    const ConversionCase cases[] = {
        { "2^63 to int64", [&] { AttributeValue(twoTo63).ToInt64(); }, E::OutOfRange,
          "Attribute value '9223372036854775808.000000' doesn't fit in an int64." },
        { "largest below 2^63", [&] { EXPECT_EQ(AttributeValue(twoTo63 - 1024).ToInt64(), INT64_C(9223372036854774784)); },
          E::None, "" },
        { "2^64 to uint64", [&] { AttributeValue(std::ldexp(1.0, 64)).ToUInt64(); }, E::OutOfRange,
          "Attribute value '18446744073709551616.000000' doesn't fit in an uint64." },
        { "-0.5 to unsigned", [&] { AttributeValue(-0.5).ToUnsigned(); }, E::OutOfRange,
          "Attribute value '-0.500000' doesn't fit in an uint64." },
        { "-0.9 to int", [&] { EXPECT_EQ(AttributeValue(-0.9).ToInt(), 0); }, E::None, "" },
        { "2.9 to int", [&] { EXPECT_EQ(AttributeValue(2.9).ToInt(), 2); }, E::None, "" },
        { "3e9 to int", [&] { AttributeValue(3e9).ToInt(); }, E::OutOfRange,
          "Attribute value '3000000000' doesn't fit in an int." },
        { "3e9 to unsigned", [&] { EXPECT_EQ(AttributeValue(3e9).ToUnsigned(), 3000000000u); }, E::None, "" },
        { "5e9 to unsigned", [&] { AttributeValue(5e9).ToUnsigned(); }, E::OutOfRange,
          "Attribute value '5000000000' doesn't fit in an unsigned." },
        { "NaN to int64", [&] { AttributeValue(std::nan("")).ToInt64(); }, E::OutOfRange, nullptr },
        { "unsigned 2^63 to int64", [&] { AttributeValue(UINT64_C(1) << 63).ToInt64(); }, E::OutOfRange,
          "Attribute value '9223372036854775808' doesn't fit in an int64." },
        { "unsigned 2^63 to int", [&] { AttributeValue(UINT64_C(1) << 63).ToInt(); }, E::OutOfRange,
          "Attribute value '9223372036854775808' doesn't fit in an int64." },
        { "-1 to unsigned", [&] { AttributeValue(-1).ToUnsigned(); }, E::OutOfRange,
          "Attribute value '-1' doesn't fit in an uint64." },
        { "true", [&] {
              EXPECT_EQ(AttributeValue(true).ToInt(), 1);
              EXPECT_EQ(AttributeValue(true).ToDouble(), 1.0);
              EXPECT_EQ(AttributeValue(true).ToFloat(), 1.0f);
          }, E::None, "" },
        { "true to text", [&] { AttributeValue(true).ToString(); }, E::InvalidArgument,
          "Number attribute '1' can't implicitly convert to string. Use ToString()." },
        { "green to int", [&] { green.ToInt(); }, E::InvalidArgument, "Colour attribute 'FF00FF00' can't convert to int" },
        { "green to unsigned", [&] { green.ToUnsigned(); }, E::InvalidArgument,
          "Colour attribute 'FF00FF00' can't convert to int" },
        { "green to bool", [&] { green.ToBool(); }, E::InvalidArgument, "Colour attribute 'FF00FF00' can't convert to bool" },
        { "green to double", [&] { green.ToDouble(); }, E::InvalidArgument,
          "Colour attribute 'FF00FF00' can't convert to double" },
        { "green to text", [&] { green.ToString(); }, E::InvalidArgument,
          "Colour attribute 'FF00FF00' can't implicitly convert to string. Use ToString()." },
        { "owned to bool", [&] { owned.ToBool(); }, E::InvalidArgument, "std::string attribute '12' can't convert to bool." },
        { "owned to int", [&] { owned.ToInt(); }, E::InvalidArgument,
          "std::string attribute '12' can't implicitly convert to int. Use ToInt()" },
        { "reference to int", [&] { reference.ToInt(); }, E::InvalidArgument,
          "std::string attribute '12' implicitly convert to int. Use ToInt()" },
        { "owned to unsigned", [&] { owned.ToUnsigned(); }, E::InvalidArgument,
          "std::string attribute '12' can't implicitly convert to unsigned. Use ToUnsigned()" },
        { "reference to unsigned", [&] { reference.ToUnsigned(); }, E::InvalidArgument,
          "std::string attribute '12' implicitly convert to unsigned. Use ToUnsigned()" },
        { "reference to double", [&] { reference.ToDouble(); }, E::InvalidArgument,
          "std::string attribute '12' can't implicitly convert to double. Use ToDouble()" },
        { "owned to colour", [&] { owned.ToColour(); }, E::InvalidArgument,
          "std::string attribute '12' can't implicitly convert to Colour. Use ToColour()" },
        { "number to colour", [&] { AttributeValue(2.5).ToColour(); }, E::InvalidArgument,
          "Number attribute '2.500000' can't convert to juce::Colour." },
        { "largest float", [&] {
              EXPECT_EQ(AttributeValue(static_cast<double>(std::numeric_limits<float>::max())).ToFloat(),
                        std::numeric_limits<float>::max());
          }, E::None, "" },
        { "1e39 to float", [&] { AttributeValue(1e39).ToFloat(); }, E::OutOfRange, nullptr },
    };
    for (const ConversionCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KindOf(c.convert), c.kind);
        if (c.kind != ErrorKind::None && c.message != nullptr)
        {
            EXPECT_EQ(Thrown(c.convert), c.message);
        }
    }
}

TEST(AttributeValue, EqualityNeedsTheSameKind)
{
    const std::string abc = "abc";
    EXPECT_TRUE(AttributeValue(std::string("abc")) == AttributeValue::Reference(abc));
    EXPECT_FALSE(AttributeValue(true) == AttributeValue(1));
    EXPECT_FALSE(AttributeValue(5) == AttributeValue(5u));
    EXPECT_FALSE(AttributeValue(juce::Colour(0x80FF0000)) == AttributeValue(juce::Colour(0xFFFF0000)));
    EXPECT_TRUE(AttributeValue(juce::Colour(0x80FF0000)) == AttributeValue(juce::Colour(0x80FF0000)));
    EXPECT_TRUE(AttributeValue(2.5f) == AttributeValue(2.5));
    // A text reference shares the string it was made from.
    std::string mutableText = "x";
    const AttributeValue view = AttributeValue::Reference(mutableText);
    mutableText = "y";
    EXPECT_EQ(view.ToString(), "y");
}
