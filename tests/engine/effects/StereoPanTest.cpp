// The panner rendered offline: both pan laws at static positions, the depth limit, the LFO's
// motion free and synced to a scripted transport, the inverting switch, and the mono low end.

#include "engine/effects/StereoPan.h"

#include "EffectRig.h"
#include "basictools/math/mapping/PotardMappingUtils.h"
#include "support/ModuleHarness.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

using Orvessa::dsp::LFO;
using Orvessa::dsp::StereoPan;

TARSYN_REGISTER_MODULE_SWEEP(StereoPan, { "StereoPan", [] { return std::make_unique<StereoPan>(); }, StereoPan::kParamCount, 2 });

namespace StereoPanTests {

constexpr double kRate = 48000.0;

struct PanRig : Orvessa::Test::EffectRig<StereoPan>
{
    PanRig()
    {
        // The LFO's free rate in hertz, up to 20.
        effect.SetParameterContinuous(LFO::kRateUnSynced, Orvessa::MappingTools::kCodeLinear, false, 0.0f, 20.0f, 1.0f, 0.5f);
    }
    void Set(uint32_t id, float plain) { effect.SetParameterPlainValue(id, plain); }
};

std::vector<float> Constant(size_t length, float value)
{
    return std::vector<float>(length, value);
}

double Minimum(const std::vector<float>& x, size_t from)
{
    return *std::min_element(x.begin() + static_cast<std::ptrdiff_t>(from), x.end());
}
double Maximum(const std::vector<float>& x, size_t from)
{
    return *std::max_element(x.begin() + static_cast<std::ptrdiff_t>(from), x.end());
}


TEST(StereoPan, StaticPositionsFollowThePanLaws)
{
    struct Case
    {
        float pan;
        float law;
        double left;
        double right;
    };
    const double q = std::numbers::pi / 4.0;
    for (const Case& c : { Case { 0.0f, 0.0f, 1.0, 1.0 }, Case { 1.0f, 0.0f, 0.0, 2.0 }, Case { -0.5f, 0.0f, 1.5, 0.5 },
             Case { 0.0f, 1.0f, 1.0, 1.0 }, Case { 1.0f, 1.0f, 0.0, 1.0 },
             Case { 0.5f, 1.0f, std::sin(0.5 * q) / std::sin(1.5 * q), 1.0 },
             Case { -0.25f, 1.0f, 1.0, std::sin(0.75 * q) / std::sin(1.25 * q) } })
    {
        PanRig rig;
        rig.Set(StereoPan::kPan, c.pan);
        rig.Set(StereoPan::kPanMode, c.law);
        rig.Start();
        const std::vector<float> left = Orvessa::Test::Noise(2048, 1);
        const std::vector<float> right = Orvessa::Test::Noise(2048, 2);
        rig.Run(left, right);
        for (size_t n = 0; n < left.size(); ++n)
        {
            ASSERT_NEAR(rig.left[n], c.left * left[n], 1e-5) << "pan " << c.pan << " law " << c.law << " at " << n;
            ASSERT_NEAR(rig.right[n], c.right * right[n], 1e-5) << "pan " << c.pan << " law " << c.law << " at " << n;
        }
        if (c.pan == 0.0f && c.law == 0.0f)
        {
            EXPECT_EQ(rig.left, left);
            EXPECT_EQ(rig.right, right);
        }
    }
}

TEST(StereoPan, DepthIsLimitedSoThatTheMovingSideNeverCrossesSilence)
{
    for (const float law : { 0.0f, 1.0f })
    {
        PanRig rig;
        rig.Set(StereoPan::kPan, 0.5f);
        rig.Set(StereoPan::kAmount, 1.0f);
        rig.Set(StereoPan::kPanMode, law);
        rig.effect.SetParameterPlainValue(LFO::kRateUnSynced, 4.0f);
        rig.Start();
        // A constant input shows the gains themselves.
        rig.Run(Constant(48000, 1.0f));
        const size_t settled = 9600;
        EXPECT_GE(Minimum(rig.left, settled), -1e-6) << law;
        EXPECT_LT(Minimum(rig.left, settled), 0.02) << law;
        if (law == 0.0f)
        {
            // Depth 0.5 around 0.5 on the left and 1.5 on the right.
            EXPECT_NEAR(Maximum(rig.left, settled), 1.0, 0.02);
            EXPECT_NEAR(Minimum(rig.right, settled), 1.0, 0.02);
            EXPECT_NEAR(Maximum(rig.right, settled), 2.0, 0.02);
        }
        else
        {
            // The louder side reaches exactly 1 at the oscillator's extreme.
            EXPECT_NEAR(Maximum(rig.right, settled), 1.0, 0.01);
            EXPECT_LE(Maximum(rig.right, settled), 1.0 + 1e-6);
        }
    }
}

TEST(StereoPan, TheImageMovesAtTheFreeRateAndTheSidesMoveOppositely)
{
    PanRig rig;
    rig.Set(StereoPan::kAmount, 1.0f);
    rig.effect.SetParameterPlainValue(LFO::kRateUnSynced, 2.0f);
    rig.Start();
    rig.Run(Constant(96000, 1.0f));
    EXPECT_NEAR(Orvessa::Test::CrossingFrequency(rig.left, kRate, 1.0, 4800), 2.0, 0.02);
    EXPECT_NEAR(Maximum(rig.left, 4800), 2.0, 0.02);
    EXPECT_NEAR(Minimum(rig.left, 4800), 0.0, 0.02);
    for (size_t n = 0; n < rig.left.size(); ++n)
        ASSERT_NEAR(rig.left[n] + rig.right[n], 2.0, 1e-4) << n;

    // Inverted, each side makes the other's movement.
    PanRig inverted;
    inverted.Set(StereoPan::kAmount, 1.0f);
    inverted.Set(StereoPan::kInvert, 1.0f);
    inverted.effect.SetParameterPlainValue(LFO::kRateUnSynced, 2.0f);
    inverted.Start();
    inverted.Run(Constant(96000, 1.0f));
    for (size_t n = 0; n < rig.left.size(); ++n)
    {
        ASSERT_NEAR(inverted.left[n], rig.right[n], 1e-4) << n;
        ASSERT_NEAR(inverted.right[n], rig.left[n], 1e-4) << n;
    }
}

TEST(StereoPan, SyncedMotionFollowsTheTransportTempo)
{
    struct Case
    {
        float tempo;
        float item;
        double hertz;
    };
    // Items of the generator's table: 0.25 and 0.5 whole notes.
    for (const Case& c : { Case { 120.0f, 5.0f, 2.0 }, Case { 90.0f, 5.0f, 1.5 }, Case { 120.0f, 4.0f, 1.0 } })
    {
        PanRig rig;
        rig.tempo = c.tempo;
        rig.playing = true;
        rig.Set(StereoPan::kAmount, 1.0f);
        rig.Set(LFO::kMidiSync, 1.0f);
        rig.Set(LFO::kRateSynced, c.item);
        rig.Start();
        rig.Run(Constant(192000, 1.0f));
        EXPECT_NEAR(Orvessa::Test::CrossingFrequency(rig.left, kRate, 1.0, 4800), c.hertz, c.hertz * 0.01)
            << c.tempo << " BPM, item " << c.item;
    }
}

TEST(StereoPan, MonoLowEndPutsTheLowsInTheMiddleUnderThePannedRest)
{
    PanRig rig;
    rig.Set(StereoPan::kLoMono, 1.0f);
    rig.Set(StereoPan::kPan, -0.5f);
    rig.Start();
    EXPECT_FLOAT_EQ(rig.effect.GetSmoothedCutoff(), 150.0f);
    // A left-only input: a tone well below the cutoff and one well above it.
    std::vector<float> left = Orvessa::Test::Sine(25.0, kRate, 96000, 0.5);
    const std::vector<float> high = Orvessa::Test::Sine(3000.0, kRate, 96000, 0.25);
    for (size_t n = 0; n < left.size(); ++n)
        left[n] += high[n];
    rig.Run(left, Constant(96000, 0.0f));
    const std::vector<float> outLeft(rig.left.begin() + 48000, rig.left.end());
    const std::vector<float> outRight(rig.right.begin() + 48000, rig.right.end());
    EXPECT_NEAR(Orvessa::Test::Magnitude(outLeft, kRate, 25.0), 0.25, 0.005);
    EXPECT_NEAR(Orvessa::Test::Magnitude(outRight, kRate, 25.0), 0.25, 0.005);
    // The highs stay left, through the linear law's 1.5 at pan -0.5.
    EXPECT_NEAR(Orvessa::Test::Magnitude(outLeft, kRate, 3000.0), 0.375, 0.005);
    EXPECT_LT(Orvessa::Test::Magnitude(outRight, kRate, 3000.0), 1e-4);
}

} // namespace StereoPanTests
