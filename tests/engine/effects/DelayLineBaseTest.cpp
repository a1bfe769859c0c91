#include "engine/effects/DelayLineBase.h"

#include <gtest/gtest.h>

namespace Orvessa::dsp {
namespace {

TEST(DelayLineBase, AfterAResetOnlyPushedPositionsReadBack)
{
    DelayLineBase<float> line;
    line.Resize(8);
    for (int i = 1; i <= 8; ++i)
        line.Push(static_cast<float>(i));
    line.Reset();
    for (int d = 1; d <= 8; ++d)
        EXPECT_EQ(line.Read(d), 0.0f) << d; // the old memory is still there, but unwritten
    line.Push(5.0f);
    line.Push(6.0f);
    EXPECT_EQ(line.Read(1), 6.0f);
    EXPECT_EQ(line.Read(2), 5.0f);
    EXPECT_EQ(line.Read(3), 0.0f);
    for (int i = 0; i < 8; ++i)
        line.Push(static_cast<float>(10 + i));
    for (int d = 1; d <= 8; ++d)
        EXPECT_EQ(line.Read(d), static_cast<float>(18 - d)) << d;
}

// Overwrite into the unwritten region fills the shorter side so one contiguous region remains.
TEST(DelayLineBase, OverwriteBeforeTheFirstPushSplitsTheRegionOnItsShorterSide)
{
    struct Case
    {
        int distance;
        float expected[10]; // Read(1) .. Read(10)
    };
    // Length 10, after a reset and 2 pushes (1, 2): positions 0 and 1 written, region [2, 10).
    const Case cases[] = {
        // q = 2 - 3 + 10 = 9: after = 0 < before, so position 9 leaves the region at its end.
        { 3, { 2, 1, 7, 0, 0, 0, 0, 0, 0, 0 } },
        // q = 2 - 9 + 10 = 3: before = 1, after = 6: positions 2 .. 2 are filled.
        { 9, { 2, 1, 0, 0, 0, 0, 0, 0, 7, 0 } },
    };
    for (const Case& c : cases) {
        DelayLineBase<float> line;
        line.Resize(10);
        for (int i = 0; i < 10; ++i)
            line.Push(99.0f); // stale memory that a reset leaves behind
        line.Reset();
        line.Push(1.0f);
        line.Push(2.0f);
        line.Overwrite(c.distance, 7.0f);
        for (int d = 1; d <= 10; ++d)
            EXPECT_EQ(line.Read(d), c.expected[d - 1]) << "overwrite " << c.distance << ", read " << d;
        // Pushing on over the whole length leaves no stale value anywhere.
        for (int i = 0; i < 8; ++i)
            line.Push(3.0f);
        for (int d = 1; d <= 10; ++d)
            EXPECT_NE(line.Read(d), 99.0f) << d;
    }
}

TEST(DelayLineBase, InterpolatedReadsAreExactOnAStraightLineAndAtWholeDistances)
{
    DelayLineBase<float> line;
    line.Resize(16);
    for (int i = 0; i < 16; ++i)
        line.Push(0.25f * static_cast<float>(i)); // Read(d) = 0.25 * (16 - d)
    for (int d = 2; d <= 14; ++d) {
        EXPECT_EQ(line.ReadInterpolated(d, 0.0f), line.Read(d));
        for (float f : { 0.125f, 0.5f, 0.875f })
            EXPECT_NEAR(line.ReadInterpolated(d, f), 0.25f * (16.0f - static_cast<float>(d) - f), 1e-5f);
    }
}

} // namespace
} // namespace Orvessa::dsp
