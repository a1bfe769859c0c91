#include "engine/framework/XorShift32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

#include <stdlib.h>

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

TEST(XorShift32, AFixedSeedVariableGivesDistinctSeedsFromItsOwnSequence)
{
    const auto seeds = [](const char* fixed) {
        ::setenv(XorShift32::kFixedSeedVariable, fixed, 1);
        std::vector<uint32_t> values;
        for (int i = 0; i < 64; ++i)
            values.push_back(XorShift32::ClockSeed());
        ::unsetenv(XorShift32::kFixedSeedVariable);
        std::sort(values.begin(), values.end());
        return values;
    };
    const std::vector<uint32_t> seven = seeds("7");
    // Instances built one after another must not share start values.
    EXPECT_EQ(std::set<uint32_t>(seven.begin(), seven.end()).size(), seven.size());
    const std::vector<uint32_t> eight = seeds("8");
    std::vector<uint32_t> shared;
    std::set_intersection(seven.begin(), seven.end(), eight.begin(), eight.end(), std::back_inserter(shared));
    EXPECT_LT(shared.size(), 2u);
    // Text that is not a whole number leaves the clock in charge.
    for (const char* ignored : { "", "x7", "7x", "-7" })
    {
        ::setenv(XorShift32::kFixedSeedVariable, ignored, 1);
        EXPECT_NE(XorShift32::ClockSeed(), XorShift32::ClockSeed()) << '"' << ignored << '"';
    }
    ::unsetenv(XorShift32::kFixedSeedVariable);
}
