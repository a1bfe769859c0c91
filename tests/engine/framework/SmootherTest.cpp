#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/SmootherInterpLPF.h"
#include "engine/framework/SmootherLPF.h"
#include "engine/framework/SmootherSRL.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

using namespace Orvessa::dsp;
using Orvessa::AlignedFloatVector;

namespace {

bool IsDenormal(float value)
{
    return value != 0.0f && std::fabs(value) < FLT_MIN;
}

SmootherSRL MakeSRL(float time, float sampleRate, uint32_t samplesPerUpdate = 1, float range = 1.0f)
{
    SmootherSRL smoother(time);
    smoother.mSampleRate = sampleRate;
    smoother.mSamplesPerUpdate = samplesPerUpdate;
    smoother.mRange = range;
    smoother.UpdateCoefficients();
    return smoother;
}

template <typename Smoother>
Smoother MakeOnePole(double time, double sampleRate, uint32_t samplesPerUpdate = 1)
{
    Smoother smoother(time);
    smoother.mSampleRate = sampleRate;
    smoother.mSamplesPerUpdate = samplesPerUpdate;
    smoother.UpdateCoefficients();
    return smoother;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Slew-rate limiter

TEST(SmootherSRL, FullRangeTakesTheConfiguredTime)
{
    SmootherSRL smoother = MakeSRL(0.1f, 48000.0f);
    EXPECT_FLOAT_EQ(smoother.mStep, 1.0f / 4800.0f);
    smoother.SetTarget(1.0f);
    int updates = 0;
    while (smoother.mCurrent != 1.0f && updates < 10000)
    {
        smoother.Next();
        ++updates;
    }
    EXPECT_NEAR(updates, 4800, 1); // single-precision steps may leave one last tiny update

    // Updated once per block of 48, a full-range change still takes 0.1 s: 100 updates.
    SmootherSRL perBlock = MakeSRL(0.1f, 48000.0f, 48);
    EXPECT_FLOAT_EQ(perBlock.mStep, 0.01f);
}

TEST(SmootherSRL, FillBlockRampsFromTheCurrentValue)
{
    SmootherSRL smoother = MakeSRL(0.1f, 48000.0f);
    smoother.SetTarget(1.0f);
    AlignedFloatVector out(48);
    const float last = smoother.FillBlock(out.data(), 48);
    for (uint32_t k = 0; k < 48; ++k)
        EXPECT_NEAR(out[k], (k + 1) / 4800.0f, 1e-7f) << k;
    EXPECT_NEAR(last, 0.01f, 1e-7f);
    EXPECT_EQ(smoother.mCurrent, last);
}

TEST(SmootherSRL, FillBlockMatchesNextAndLandsExactlyOnTheTarget)
{
    const struct
    {
        float from, to, step;
        uint32_t count;
    } cases[] = {
        { 0.0f, 0.05f, 0.001f, 64 },   // reached inside the block, rising
        { 1.0f, 0.97f, 0.001f, 64 },   // reached inside the block, falling
        { 0.0f, 1.0f, 0.001f, 64 },    // never reached
        { 0.3f, -1.0f, 0.01f, 16 },    // never reached, falling
        { 0.0f, 0.0041f, 0.001f, 8 },  // reached in the second group of four
        { 0.0f, 0.01f, 0.001f, 6 },    // a count that is not a multiple of 4 writes only its frames
    };
    for (const auto& c : cases)
    {
        SmootherSRL block;
        block.mStep = c.step;
        block.SetValues(c.from, c.to);
        SmootherSRL single = block;

        AlignedFloatVector out(c.count + 4);
        out[c.count] = 42.0f;
        block.FillBlock(out.data(), c.count);
        EXPECT_EQ(out[c.count], 42.0f) << "wrote past the block";
        bool reached = false;
        for (uint32_t k = 0; k < c.count; ++k)
        {
            const float expected = single.Next();
            EXPECT_NEAR(out[k], expected, 1e-5f) << c.from << "->" << c.to << " frame " << k;
            if (expected == c.to)
                reached = true;
            if (reached)
            {
                EXPECT_EQ(out[k], c.to) << "frame " << k;
            }
        }
        EXPECT_EQ(block.mCurrent, out[c.count - 1]);
        if (reached)
        {
            EXPECT_EQ(block.mCurrent, c.to);
        }
    }
}

TEST(SmootherSRL, WithoutASampleRateItJumps)
{
    SmootherSRL smoother(0.1f);
    smoother.UpdateCoefficients();
    EXPECT_TRUE(std::isinf(smoother.mStep));
    smoother.SetTarget(0.7f);
    EXPECT_EQ(smoother.Next(), 0.7f);

    // No rate and no range would give 0/0; the smoother still jumps instead of turning NaN.
    SmootherSRL noRange = MakeSRL(0.1f, 0.0f, 1, 0.0f);
    noRange.SetTarget(0.5f);
    EXPECT_EQ(noRange.Next(), 0.5f);
}

TEST(SmootherSRL, NaNCountsAsSettled)
{
    SmootherSRL smoother = MakeSRL(0.1f, 48000.0f);
    smoother.SetValue(0.5f);
    smoother.SetTarget(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(smoother.Next(), 0.5f);
}

// ---------------------------------------------------------------------------------------------
// One-pole

TEST(SmootherLPF, DistanceFallsToEMinus5AfterTheTime)
{
    SmootherLPF smoother = MakeOnePole<SmootherLPF>(0.01, 44100.0);
    EXPECT_NEAR(1.0 - smoother.mCoef, 0.98873, 1e-5);
    EXPECT_NEAR(smoother.mInvCoef, 1.0 / smoother.mCoef, 1e-9);
    EXPECT_NEAR(smoother.mCoef4, std::pow(1.0 - smoother.mCoef, 4), 1e-12);
    smoother.SetTarget(1.0f);
    for (int i = 0; i < 441; ++i)
        smoother.Next();
    EXPECT_NEAR(1.0 - smoother.mCurrent, std::exp(-5.0), 1e-9);
}

TEST(SmootherLPF, ThresholdFollowsOnlyNewTargets)
{
    SmootherLPF smoother = MakeOnePole<SmootherLPF>(0.01, 44100.0);
    EXPECT_EQ(smoother.mThreshold, 1e-12);
    smoother.SetTarget(0.0f); // the current target: nothing changes
    EXPECT_EQ(smoother.mThreshold, 1e-12);
    smoother.SetTarget(5.0f);
    EXPECT_DOUBLE_EQ(smoother.mThreshold, 5e-12);
    smoother.SetTarget(0.0f);
    EXPECT_EQ(smoother.mThreshold, 1e-20);
    smoother.SetTarget(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(smoother.mTarget, 0.0);
    EXPECT_EQ(smoother.mThreshold, 1e-20);
}

TEST(SmootherLPF, WithoutASampleRateItJumps)
{
    SmootherLPF smoother(0.02);
    smoother.UpdateCoefficients();
    EXPECT_EQ(smoother.mCoef, 1.0);
    smoother.SetTarget(0.3f);
    EXPECT_EQ(smoother.Next(), 0.3f);
    EXPECT_EQ(smoother.mCurrent, smoother.mTarget);
}

// ---------------------------------------------------------------------------------------------
// Interpolating one-pole

TEST(SmootherInterpLPF, OneInterpolationStepUsesTheTargetAtOnce)
{
    SmootherInterpLPF smoother; // no sample rate: the one-pole part jumps
    smoother.UpdateCoefficients();
    smoother.mInterpIndex = 5;
    smoother.SetTarget(0.8f);
    EXPECT_EQ(smoother.mInterpIndex, 0u);
    EXPECT_EQ(smoother.Next(), 0.8f);
    EXPECT_EQ(smoother.mInterpValue, static_cast<double>(0.8f));
}

TEST(SmootherInterpLPF, InterpolatesLinearlyOverItsSteps)
{
    SmootherInterpLPF smoother;
    smoother.mInterpSteps = 4; // written directly, as owners do; the inverse follows
    smoother.UpdateCoefficients();
    EXPECT_EQ(smoother.mInterpStepsInv, 0.25);
    smoother.SetTarget(1.0f);
    const float expected[] = { 0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f };
    for (float value : expected)
        EXPECT_EQ(smoother.Next(), value);

    // A new target restarts from wherever the interpolation is.
    smoother.SetTarget(0.0f);
    smoother.Next();
    smoother.SetTarget(1.0f);
    EXPECT_DOUBLE_EQ(smoother.mInterpIncrement, 0.25 * 0.25);
    smoother.SetInterpSteps(0);
    EXPECT_EQ(smoother.mInterpSteps, 1u);
}

TEST(SmootherInterpLPF, SetValuesOfEqualValuesIsSettled)
{
    SmootherInterpLPF smoother = MakeOnePole<SmootherInterpLPF>(0.01, 48000.0);
    smoother.SetInterpSteps(32);
    smoother.SetValues(0.4f, 0.4f);
    EXPECT_EQ(smoother.mTarget, smoother.mCurrent);
    EXPECT_EQ(smoother.mInterpIndex, 31u);
    EXPECT_EQ(smoother.Next(), 0.4f);
    AlignedFloatVector out(32);
    smoother.FillBlock(out.data(), 32);
    for (float value : out)
        EXPECT_EQ(value, 0.4f);

    smoother.SetValues(0.0f, 1.0f);
    EXPECT_EQ(smoother.mCurrent, 0.0);
    EXPECT_EQ(smoother.mInterpValue, 0.0);
    EXPECT_EQ(smoother.mInterpIndex, 0u);
    EXPECT_DOUBLE_EQ(smoother.mInterpIncrement, 1.0 / 32);
    EXPECT_EQ(smoother.mThreshold, 1e-12);
}

TEST(SmootherInterpLPF, FillBlockMatchesSuccessiveUpdates)
{
    const struct
    {
        double time;
        double sampleRate;
        uint32_t steps; // interpolation steps; blocks are 32 frames
        float targets[3];
    } cases[] = {
        { 0.01, 48000.0, 32, { 1.0f, -0.5f, -0.5f } }, // interpolation across each block
        { 0.01, 48000.0, 1, { 1.0f, 0.25f, 0.25f } },  // plain one-pole approach
        { 0.0005, 44100.0, 32, { 0.0f, 3.0f, 3.0f } },
        { 0.0005, 44100.0, 1, { 2.0f, 2.0f, 0.0f } },
    };
    for (const auto& c : cases)
    {
        SmootherInterpLPF block = MakeOnePole<SmootherInterpLPF>(c.time, c.sampleRate);
        block.SetInterpSteps(c.steps);
        block.SetValue(0.5f);
        SmootherInterpLPF single = block;
        AlignedFloatVector out(32);
        for (float target : c.targets)
        {
            block.SetTarget(target);
            single.SetTarget(target);
            block.FillBlock(out.data(), 32);
            for (uint32_t k = 0; k < 32; ++k)
            {
                const float expected = single.Next();
                ASSERT_NEAR(out[k], expected, 1e-6f * (1.0f + std::fabs(expected))) << "time " << c.time << " steps " << c.steps << " frame " << k;
            }
            EXPECT_NEAR(block.mCurrent, single.mCurrent, 1e-6);
            EXPECT_EQ(block.mInterpValue, block.mTarget);
        }
    }
}

// Blocks shorter than the ramp, and ramps that end inside a block: the block form carries the
// ramp on where the previous block left it, stops it at the target, and matches the updates.
TEST(SmootherInterpLPF, FillBlockCarriesARampAcrossShortBlocks)
{
    const struct
    {
        uint32_t steps;
        uint32_t frames; // per block
        float from;
        float to;
        float retarget; // set after the second block, mid-ramp where the ramp is long
    } cases[] = {
        { 64, 16, 0.0f, 1.0f, 1.0f },   // four blocks per ramp
        { 64, 4, 1.0f, -1.0f, -1.0f },  // the shortest block
        { 40, 32, 0.0f, 2.0f, 2.0f },   // the ramp ends inside the second block
        { 100, 8, 0.5f, 0.0f, 0.25f },  // a new target while the ramp runs
        { 64, 64, 0.0f, 1.0f, 1.0f },   // block and ramp of one length
    };
    for (const auto& c : cases)
    {
        SmootherInterpLPF block = MakeOnePole<SmootherInterpLPF>(0.0005, 48000.0);
        block.SetInterpSteps(c.steps);
        block.SetValue(c.from);
        block.SetTarget(c.to);
        SmootherInterpLPF single = block;
        const float low = std::min({ c.from, c.to, c.retarget });
        const float high = std::max({ c.from, c.to, c.retarget });
        AlignedFloatVector out(c.frames);
        // Long enough for the ramp and for the one-pole part to settle exactly.
        for (uint32_t b = 0; b < (2 * c.steps + 400) / c.frames; ++b)
        {
            if (b == 2)
            {
                block.SetTarget(c.retarget);
                single.SetTarget(c.retarget);
            }
            block.FillBlock(out.data(), c.frames);
            for (uint32_t k = 0; k < c.frames; ++k)
            {
                const float expected = single.Next();
                ASSERT_NEAR(out[k], expected, 1e-6f) << "steps " << c.steps << " block " << b << " frame " << k;
                // A ramp between two values never leaves them.
                ASSERT_GE(out[k], low - 1e-6f) << "steps " << c.steps << " block " << b << " frame " << k;
                ASSERT_LE(out[k], high + 1e-6f) << "steps " << c.steps << " block " << b << " frame " << k;
            }
            ASSERT_NEAR(block.mCurrent, single.mCurrent, 1e-6);
            ASSERT_NEAR(block.mInterpValue, single.mInterpValue, 1e-9);
        }
        EXPECT_EQ(block.mCurrent, static_cast<double>(c.retarget)) << "steps " << c.steps;
    }
}

// ---------------------------------------------------------------------------------------------
// Settling: every smoother reaches its target exactly and never outputs a denormal on the way,
// without relying on the processor's flush-to-zero mode.

TEST(Smoothers, SettleExactlyWithoutDenormals)
{
    const int kBlocks = 16000; // the slowest case needs about 600000 updates
    AlignedFloatVector out(64);
    auto check = [&](const char* what, float value) {
        ASSERT_TRUE(std::isfinite(value)) << what;
        ASSERT_FALSE(IsDenormal(value)) << what << " gave " << value;
    };

    for (float target : { 0.0f, 1e-30f, -0.25f })
    {
        SmootherSRL slew = MakeSRL(0.05f, 44100.0f);
        slew.SetValues(1.0f, target);
        for (int i = 0; i < 10000; ++i)
            check("SmootherSRL::Next", slew.Next());
        EXPECT_EQ(slew.mCurrent, target);
        slew.SetValues(-1.0f, target);
        for (int i = 0; i < 100; ++i)
        {
            slew.FillBlock(out.data(), 64);
            for (float value : out)
                check("SmootherSRL::FillBlock", value);
        }
        EXPECT_EQ(slew.mCurrent, target);

        // Times from slow to far below one update interval.
        for (double time : { 1.5, 0.01, 1e-4, 2.26e-6 })
        {
            SmootherLPF onePole = MakeOnePole<SmootherLPF>(time, 48000.0);
            onePole.SetValue(1.0f);
            onePole.SetTarget(target);
            for (int i = 0; i < kBlocks * 64 && onePole.mCurrent != onePole.mTarget; ++i)
                check("SmootherLPF::Next", onePole.Next());
            EXPECT_EQ(onePole.mCurrent, onePole.mTarget) << "time " << time;

            SmootherInterpLPF interp = MakeOnePole<SmootherInterpLPF>(time, 48000.0);
            interp.SetInterpSteps(64);
            interp.SetValue(1.0f);
            interp.SetTarget(target);
            for (int i = 0; i < kBlocks && interp.mCurrent != interp.mTarget; ++i)
            {
                interp.FillBlock(out.data(), 64);
                for (float value : out)
                    check("SmootherInterpLPF::FillBlock", value);
            }
            EXPECT_EQ(interp.mCurrent, interp.mTarget) << "time " << time;
        }
    }

    // A denormal target would be settled on for ever; it is taken as 0.
    SmootherSRL slew = MakeSRL(0.05f, 44100.0f);
    SmootherLPF onePole = MakeOnePole<SmootherLPF>(0.01, 48000.0);
    SmootherInterpLPF interp = MakeOnePole<SmootherInterpLPF>(0.01, 48000.0);
    slew.SetValue(1.0f);
    onePole.SetValue(1.0f);
    interp.SetValue(1.0f);
    slew.SetTarget(1e-40f);
    onePole.SetTarget(-1e-40f);
    interp.SetTarget(1e-40f);
    for (int i = 0; i < 100000; ++i)
    {
        check("SmootherSRL, denormal target", slew.Next());
        check("SmootherLPF, denormal target", onePole.Next());
    }
    for (int i = 0; i < 1000; ++i)
    {
        interp.FillBlock(out.data(), 64);
        for (float value : out)
            check("SmootherInterpLPF, denormal target", value);
    }
    EXPECT_EQ(slew.mCurrent, 0.0f);
    EXPECT_EQ(onePole.mCurrent, 0.0);
    EXPECT_EQ(interp.mCurrent, 0.0);
    slew.SetValue(-1e-39f);
    EXPECT_EQ(slew.Next(), 0.0f);
}

TEST(Smoothers, BlockOperationsNeverAllocate)
{
    SmootherSRL slew = MakeSRL(0.05f, 44100.0f, 64);
    SmootherInterpLPF interp = MakeOnePole<SmootherInterpLPF>(0.01, 44100.0, 64);
    interp.SetInterpSteps(64);
    AlignedFloatVector out(64);
    EXPECT_NO_ALLOCATION({
        slew.SetTarget(1.0f);
        interp.SetTarget(1.0f);
        slew.FillBlock(out.data(), 64);
        interp.FillBlock(out.data(), 64);
        slew.Next();
        interp.Next();
    });
}
