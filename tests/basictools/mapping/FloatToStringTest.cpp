#include "basictools/math/mapping/FloatToString.h"

#include <gtest/gtest.h>

#include <limits>

using Orvessa::MappingTools::FloatToString;

TEST(FloatToString, DecimalsFollowThePrecisionOrTheMagnitude)
{
    struct Case
    {
        int32_t precision;
        float value;
        const char* text;
    };
    const Case cases[] = {
        { -1, 123.456f, "123" },
        { -1, 12.345f, "12.3" },
        { -1, 1.2345f, "1.23" },
        { -1, 0.12345f, "0.123" },
        { -1, 0.0001f, "0.00" },
        { -1, -12.25f, "-12.3" },
        // The decimals are chosen before rounding.
        { -1, 99.96f, "100.0" },
        { -1, std::numeric_limits<float>::quiet_NaN(), "nan" },
        { 2, -0.0000001f, "0.00" },
        { 0, 2.5f, "3" },
        { 0, -2.5f, "-3" },
        { 4, 0.5f, "0.5000" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToString(c.precision, c.value), c.text) << c.precision << " " << c.value;
}

TEST(FloatToString, LongTextsAreCutAndHugeFactorsDoNotMakeNaN)
{
    const std::string text = FloatToString(40, 1e30f);
    EXPECT_EQ(text.size(), 63u);
    EXPECT_EQ(text.substr(0, 2), "10");
    EXPECT_EQ(FloatToString(45, 0.5f).substr(0, 8), "0.500000");
}
