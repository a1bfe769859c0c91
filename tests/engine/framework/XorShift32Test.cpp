#include "engine/framework/XorShift32.h"

#include <gtest/gtest.h>

using Orvessa::dsp::XorShift32;

TEST(XorShift32, FollowsTheShiftSequenceAndNeverSticksAtZero)
{
    XorShift32 random(1);
    // 1 -> x ^= x<<13 (0x2001) -> x ^= x>>17 (0x2001) -> x ^= x<<5 (0x42021)
    EXPECT_EQ(random.Next(), 0x42021u);
    XorShift32 zero(0);
    EXPECT_EQ(zero.GetState(), XorShift32::kZeroSeedReplacement);
    for (int i = 0; i < 1000; ++i)
        EXPECT_NE(zero.Next(), 0u);
}

TEST(XorShift32, UnitAndBipolarStayInRange)
{
    XorShift32 random(12345);
    for (int i = 0; i < 10000; ++i)
    {
        const float u = random.NextUnit();
        const float b = random.NextBipolar();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        ASSERT_GE(b, -1.0f);
        ASSERT_LT(b, 1.0f);
    }
}
