#include "engine/framework/SequenceStepGenerator.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

using Orvessa::engine::SequenceStepGenerator;

namespace {

struct GeneratorSetup
{
    uint32_t length;
    uint32_t mode;
    int32_t direction;
    bool ascending;
    bool repeatEnds;
    uint32_t offset;
};

SequenceStepGenerator Make(const GeneratorSetup& setup)
{
    SequenceStepGenerator generator;
    generator.mLength = setup.length;
    generator.mMode = setup.mode;
    generator.mDirection = setup.direction;
    generator.mAscending = setup.ascending;
    generator.mRepeatEnds = setup.repeatEnds;
    generator.SetOffset(setup.offset);
    generator.mPosition = -1;
    return generator;
}

} // namespace

TEST(SequenceStepGenerator, OrdersAndCycleEnds)
{
    const struct
    {
        const char* what;
        GeneratorSetup setup;
        std::vector<int32_t> steps;
        std::vector<bool> cycleEnded; // after each step from the second on
    } cases[] = {
        { "up with offset 1", { 3, 0, 1, true, false, 1 }, { 1, 2, 0, 1, 2, 0 }, { false, true, false, false, true } },
        { "down", { 3, 1, -1, false, false, 0 }, { 2, 1, 0, 2, 1, 0 }, { false, true, false, false, true } },
        { "up-down", { 4, 2, 1, false, false, 0 }, { 0, 1, 2, 3, 2, 1, 0, 1, 2, 3 },
            { false, false, false, false, false, true, false, false, false } },
        { "up-down repeating the ends", { 4, 2, 1, false, true, 0 }, { 0, 0, 1, 2, 3, 3, 2, 1, 0, 0, 1 },
            { true, false, false, false, false, false, false, true, true, false } },
        { "down-up", { 3, 3, -1, false, false, 0 }, { 2, 1, 0, 1, 2, 1, 0 }, { false, false, false, true, false, false } },
        { "single element", { 1, 0, 1, true, false, 0 }, { 0, 0, 0, 0 }, { true, true, true } },
    };
    for (const auto& c : cases)
    {
        SequenceStepGenerator generator = Make(c.setup);
        uint32_t cycles = 0;
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            EXPECT_EQ(generator.NextStep(), c.steps[i]) << c.what << ", step " << i;
            if (i == 0)
                continue;
            EXPECT_EQ(generator.mCycleEnded, c.cycleEnded[i - 1]) << c.what << ", step " << i;
            cycles += c.cycleEnded[i - 1] ? 1 : 0;
        }
        EXPECT_EQ(generator.mCycleCount, cycles) << c.what;
    }
}

TEST(SequenceStepGenerator, RandomStaysInRangeAndCountsNoCycles)
{
    for (uint32_t length : { 1u, 2u, 7u, 128u })
    {
        SequenceStepGenerator generator = Make({ length, 0, 1, true, false, 5 });
        generator.mRandom = true;
        generator.mRandomState = 0x12345678u;
        std::vector<int> seen(length, 0);
        for (int i = 0; i < 5000; ++i)
        {
            const int32_t index = generator.NextStep();
            ASSERT_GE(index, 0);
            ASSERT_LT(static_cast<uint32_t>(index), length);
            ++seen[index];
        }
        EXPECT_EQ(generator.mCycleCount, 0u);
        if (length > 1)
        {
            // Rounding gives the two ends half a share each; everything is reached.
            for (uint32_t i = 0; i < length; ++i)
                EXPECT_GT(seen[i], 0) << "length " << length << " index " << i;
        }
    }

    // The state advances by the 13, 17, 5 xorshift; the index is its share of L - 1.
    SequenceStepGenerator top = Make({ 8, 0, 1, true, false, 0 });
    top.mRandom = true;
    top.mRandomState = 1u;
    EXPECT_EQ(top.NextStep(), 0);
    EXPECT_EQ(top.mRandomState, 0x42021u);
}

TEST(SequenceStepGenerator, EmptySequenceAnswersZeroAndKeepsItsState)
{
    for (bool random : { false, true })
    {
        SequenceStepGenerator generator = Make({ 0, 2, 1, false, false, 3 });
        generator.mRandom = random;
        generator.mRandomState = 99;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(generator.NextStep(), 0);
        EXPECT_EQ(generator.mPosition, -1);
        EXPECT_EQ(generator.mRandomState, 99u);
        EXPECT_EQ(generator.mCycleCount, 0u);
    }
}

TEST(SequenceStepGenerator, LongRunsWrapWithoutOverflow)
{
    SequenceStepGenerator generator = Make({ 4, 0, 1, true, false, 0 });
    generator.mPosition = 0x7FFFFFF0; // near the end of the signed range
    for (int i = 0; i < 16; ++i)
    {
        const int32_t index = generator.NextStep();
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 4);
    }
    EXPECT_NO_ALLOCATION(generator.NextStep());
}

TEST(SequenceStepGenerator, ResetPositionStartsEachModeAfresh)
{
    const struct
    {
        uint32_t mode;
        std::vector<int32_t> walk;
    } cases[] = {
        { 0, { 0, 1, 2, 0 } },
        { 1, { 2, 1, 0, 2 } },
        { 2, { 0, 1, 2, 1, 0, 1 } },
        { 3, { 2, 1, 0, 1, 2, 1 } },
    };
    for (const auto& c : cases)
    {
        // Left mid-walk, going the wrong way, with cycles counted.
        SequenceStepGenerator generator = Make({ 3, c.mode, 1, true, false, 0 });
        for (int i = 0; i < 5; ++i)
            generator.NextStep();
        generator.mAscending = !generator.mAscending;
        generator.mDirection = -generator.mDirection;
        generator.ResetPosition();
        EXPECT_EQ(generator.mPosition, -1);
        EXPECT_EQ(generator.mCycleCount, 0u);
        EXPECT_FALSE(generator.mCycleEnded);
        std::vector<int32_t> walk;
        for (size_t i = 0; i < c.walk.size(); ++i)
            walk.push_back(generator.NextStep());
        EXPECT_EQ(walk, c.walk) << "mode " << c.mode;
    }
}
