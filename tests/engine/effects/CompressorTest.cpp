// The compressor rendered offline on steady levels, level steps and noise: the static curve's
// reduction for hard and soft knees, attack and release times read from a level step, the
// look-ahead delay and its ramp, the side chain and its fallback, linked detection, the floor on
// the reduction, make-up gain, the meter, and the right channel of mono and one-channel blocks.

#include "engine/effects/Compressor.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/framework/RunChild.h"
#include "support/ModuleHarness.h"
#include "support/ParameterNames.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using Orvessa::BlockSpec;
using Orvessa::dsp::Compressor;
using Orvessa::Test::ModuleHarness;

TARSYN_REGISTER_MODULE_SWEEP(
    Compressor, { "Compressor", [] { return std::make_unique<Compressor>(); }, Compressor::kParamCount, 2 });

namespace CompressorTests {

constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 64;

double Amplitude(double decibels)
{
    return std::pow(10.0, decibels / 20.0);
}

double Decibels(double ratio)
{
    return 20.0 * std::log10(ratio);
}

// Renders whole signals block by block; the right input, the side chain or inputs past a count
// can be left out of the blocks.
struct CompressorRig
{
    CompressorRig()
    {
        // Unity on the wet path and fully wet, so the output over the input is the applied gain.
        compressor.SetParameterValue(Compressor::kWet, 1.0f);
        compressor.SetParameterPlainValue(Compressor::kOutputGain, 0.0f);
    }

    void Set(uint32_t id, float plain) { compressor.SetParameterPlainValue(id, plain); }
    void Start() { compressor.SetSampleRate(kBlock, kRate); }

    void Run(const std::vector<float>& l, const std::vector<float>& r, const std::vector<float>& side = {})
    {
        for (size_t start = 0; start < l.size(); start += kBlock)
        {
            for (uint32_t i = 0; i < kBlock; ++i)
            {
                const size_t n = start + i;
                harness.Input(0)[i] = n < l.size() ? l[n] : 0.0f;
                harness.Input(1)[i] = n < r.size() ? r[n] : 0.0f;
                harness.Input(6)[i] = n < side.size() ? side[n] : 0.0f;
                harness.Input(7)[i] = n < side.size() ? side[n] : 0.0f;
            }
            RunBlock();
            left.insert(left.end(), harness.Output(0), harness.Output(0) + kBlock);
            right.insert(right.end(), harness.Output(1), harness.Output(1) + kBlock);
        }
    }
    void Run(const std::vector<float>& both) { Run(both, both); }

    void RunBlock(uint32_t frames = kBlock)
    {
        BlockSpec block = harness.Block(frames);
        float* inputs[Compressor::kInputCount];
        for (uint32_t i = 0; i < Compressor::kInputCount; ++i)
            inputs[i] = harness.Input(i);
        if (!rightPresent)
            inputs[1] = nullptr;
        block.inputs = inputs;
        block.inputCount = inputCount;
        Orvessa::dsp::RunChild(compressor, block);
    }

    // Reduction in dB at frame k of the left output against a known input amplitude.
    double ReductionAt(size_t k, double amplitude) const { return -Decibels(left[k] / amplitude); }

    Compressor compressor;
    ModuleHarness harness { Compressor::kInputCount, 2, kBlock };
    bool rightPresent = true;
    uint32_t inputCount = Compressor::kInputCount;
    std::vector<float> left;
    std::vector<float> right;
};

std::vector<float> Constant(size_t length, double amplitude)
{
    return std::vector<float>(length, static_cast<float>(amplitude));
}

// A steady level, then a step to another, each `frames` long.
std::vector<float> Step(size_t frames, double before, double after)
{
    std::vector<float> x = Constant(frames, before);
    x.resize(2 * frames, static_cast<float>(after));
    return x;
}

// Frames after `from` until the reduction first crosses `level` dB (upwards when rising).
size_t FramesUntil(const CompressorRig& rig, size_t from, double amplitude, double level, bool rising)
{
    for (size_t k = from; k < rig.left.size(); ++k)
    {
        const double r = rig.ReductionAt(k, amplitude);
        if (rising ? r >= level : r <= level)
            return k - from;
    }
    return rig.left.size();
}

} // namespace CompressorTests

using CompressorTests::CompressorRig;

TEST(Compressor, NumbersItsParametersAfterTheSwitch)
{
    Compressor compressor;
    EXPECT_EQ(compressor.GetParameterCount(), 23u);
    EXPECT_EQ(TestSupport::ParameterNameOf(compressor, 0), "Compressor_ConfOnlyComputeGain");
    EXPECT_EQ(TestSupport::ParameterNameOf(compressor, Compressor::kWet), "Compressor_Wet");
    EXPECT_EQ(TestSupport::ParameterNameOf(compressor, Compressor::kGRLimit), "Compressor_GRLimit");
    EXPECT_EQ(compressor.GetParameterValue(Compressor::kConfOnlyComputeGain), 1.0f);
    EXPECT_EQ(compressor.GetParameterValue(Compressor::kConfStereo), 1.0f);
    EXPECT_FLOAT_EQ(compressor.mParams[Compressor::kOutputGain].GetPlainValue(), -36.0f);
    EXPECT_FLOAT_EQ(compressor.mParams[Compressor::kLevelMeasureAtMs].GetPlainValue(), 0.1f);
    EXPECT_FLOAT_EQ(compressor.mParams[Compressor::kGRLimit].GetPlainValue(), -140.0f);
}

TEST(Compressor, SteadyLevelsAreReducedByTheStaticCurve)
{
    struct Case
    {
        double levelDb;
        float threshold;
        float ratio;
        bool infinite;
        float knee;
        double reductionDb;
    };
    const Case cases[] = {
        { -8.0, -20.0f, 4.0f, false, 0.0f, 9.0 },
        { -8.0, -20.0f, 4.0f, true, 0.0f, 12.0 },
        { -25.0, -20.0f, 4.0f, false, 0.0f, 0.0 },
        { -20.0, -20.0f, 4.0f, false, 10.0f, 0.9375 }, // at the threshold: 1.25 (1 - 1/ratio)
        { -15.0, -20.0f, 4.0f, false, 10.0f, 3.75 }, // the knee's top meets the hard line
        { -25.0, -20.0f, 4.0f, false, 10.0f, 0.0 }, // its foot meets no reduction
        { -17.5, -20.0f, 4.0f, false, 10.0f, 2.109375 },
        { -5.0, -20.0f, 2.0f, false, 10.0f, 7.5 },
        { -30.0, -40.0f, 100.0f, false, 0.0f, 9.9 },
    };
    for (const Case& c : cases)
    {
        CompressorRig rig;
        rig.Set(Compressor::kThreshold, c.threshold);
        rig.Set(Compressor::kRatio, c.ratio);
        rig.Set(Compressor::kRatioInfinite, c.infinite ? 1.0f : 0.0f);
        rig.Set(Compressor::kKneeWidth, c.knee);
        rig.Start();
        const double amplitude = CompressorTests::Amplitude(c.levelDb);
        rig.Run(CompressorTests::Constant(4800, amplitude));
        EXPECT_NEAR(rig.ReductionAt(4799, amplitude), c.reductionDb, 0.01)
            << "level " << c.levelDb << " threshold " << c.threshold << " knee " << c.knee;
        EXPECT_FLOAT_EQ(rig.right[4799], rig.left[4799]);
    }
}

TEST(Compressor, AttackAndReleaseTimesShowInALevelStep)
{
    // From a quiet level below the threshold to 24 dB over it with an infinite ratio, and back.
    const double loud = CompressorTests::Amplitude(-6.0);
    const double quiet = CompressorTests::Amplitude(-60.0);
    for (float attackMs : { 1.0f, 10.0f })
    {
        for (float releaseMs : { 5.0f, 100.0f })
        {
            CompressorRig rig;
            rig.Set(Compressor::kThreshold, -30.0f);
            rig.Set(Compressor::kRatioInfinite, 1.0f);
            rig.Set(Compressor::kAttack, attackMs);
            rig.Set(Compressor::kRelease, releaseMs);
            rig.Start();
            const size_t half = 48000;
            std::vector<float> x = CompressorTests::Step(half, quiet, loud);
            x.resize(3 * half, static_cast<float>(quiet));
            rig.Run(x);
            // One time constant covers all but 1/e of the 24 dB step.
            const double rise = static_cast<double>(CompressorTests::FramesUntil(rig, half, loud, 24.0 * (1.0 - std::exp(-1.0)), true));
            EXPECT_NEAR(rise / CompressorTests::kRate * 1000.0, attackMs, 0.05 * attackMs) << attackMs;
            const double fall = static_cast<double>(CompressorTests::FramesUntil(rig, 2 * half, quiet, 24.0 * std::exp(-1.0), false));
            EXPECT_NEAR(fall / CompressorTests::kRate * 1000.0, releaseMs, 0.05 * releaseMs) << releaseMs;
        }
    }
}

TEST(Compressor, WetZeroPassesTheInputDelayedOnlyByTheLookAhead)
{
    const std::vector<float> noise = Orvessa::Test::Noise(4096, 7);
    for (bool lookahead : { false, true })
    {
        CompressorRig rig;
        rig.compressor.SetParameterValue(Compressor::kWet, 0.0f);
        rig.Set(Compressor::kThreshold, -60.0f);
        rig.Set(Compressor::kRatioInfinite, 1.0f);
        rig.Set(Compressor::kMakeup, 1.0f);
        rig.Set(Compressor::kLookaheadEnable, lookahead ? 1.0f : 0.0f);
        rig.Set(Compressor::kLookaheadTimeMs, 1.0f);
        rig.Start();
        rig.Run(noise);
        const size_t delay = lookahead ? 48 : 0;
        for (size_t k = 0; k < noise.size(); ++k)
        {
            const float expected = k < delay ? 0.0f : noise[k - delay];
            ASSERT_EQ(rig.left[k], expected) << k;
            ASSERT_EQ(rig.right[k], expected) << k;
        }
    }
}

TEST(Compressor, LookAheadRampsTheGainDownBeforeTheOnsetIsHeard)
{
    const size_t onset = 4800;
    const double loud = 1.0;
    const std::vector<float> x = CompressorTests::Step(onset, CompressorTests::Amplitude(-40.0), loud);
    auto render = [&](bool lookahead) {
        auto made = std::make_unique<CompressorRig>();
        CompressorRig& rig = *made;
        rig.Set(Compressor::kThreshold, -20.0f);
        rig.Set(Compressor::kRatioInfinite, 1.0f);
        rig.Set(Compressor::kLookaheadEnable, lookahead ? 1.0f : 0.0f);
        rig.Set(Compressor::kLookaheadTimeMs, 1.0f);
        rig.Start();
        rig.Run(x);
        return made;
    };
    const auto plainRig = render(false);
    const auto aheadRig = render(true);
    const CompressorRig& plain = *plainRig;
    const CompressorRig& ahead = *aheadRig;
    EXPECT_EQ(ahead.compressor.GetLookahead(), 48);

    // Gain applied to the delayed input, frame by frame around the onset's output.
    std::vector<double> gain;
    for (size_t k = onset + 48 - 48; k <= onset + 48; ++k)
        gain.push_back(ahead.left[k] / x[k - 48]);
    EXPECT_NEAR(gain.front(), 1.0, 1e-6);
    for (size_t i = 1; i < gain.size(); ++i)
        EXPECT_LE(gain[i], gain[i - 1] + 1e-7) << i;
    // Once the reduction behind the onset has settled, the last ramp is a straight line to the
    // onset's output.
    const double slope = gain[20] - gain[19];
    EXPECT_LT(slope, 0.0);
    for (size_t i = 12; i < gain.size(); ++i)
        EXPECT_NEAR(gain[i] - gain[i - 1], slope, 1e-3 * std::fabs(slope)) << i;
    // The onset is heard already turned down, more than without the look-ahead.
    const double plainGain = plain.left[onset] / loud;
    EXPECT_LT(gain.back(), plainGain);
    EXPECT_LT(CompressorTests::Decibels(ahead.left[onset + 48] / loud), -15.0);
}

TEST(Compressor, SwitchingTheLookAheadOnWhileRunningStartsFromSilence)
{
    CompressorRig rig;
    rig.Start();
    const std::vector<float> noise = Orvessa::Test::Noise(640, 3);
    rig.Run(noise);
    rig.Set(Compressor::kLookaheadEnable, 1.0f);
    rig.Set(Compressor::kLookaheadTimeMs, 1.0f);
    rig.left.clear();
    rig.Run(noise);
    for (size_t k = 0; k < 48; ++k)
        EXPECT_EQ(rig.left[k], 0.0f) << k;
    EXPECT_NE(rig.left[48], 0.0f);
    EXPECT_FLOAT_EQ(rig.left[100], noise[52]);
}

TEST(Compressor, DetectsFromTheSideChainAndFromTheMainInputWhenItIsAbsent)
{
    const double quiet = CompressorTests::Amplitude(-40.0);
    const double loud = CompressorTests::Amplitude(-10.0);
    auto reduction = [&](bool sideChainOn, uint32_t inputCount) {
        CompressorRig rig;
        rig.Set(Compressor::kThreshold, -30.0f);
        rig.Set(Compressor::kRatioInfinite, 1.0f);
        rig.Set(Compressor::kSideChain, sideChainOn ? 1.0f : 0.0f);
        rig.inputCount = inputCount;
        rig.Start();
        rig.Run(CompressorTests::Constant(2400, quiet), CompressorTests::Constant(2400, quiet),
            CompressorTests::Constant(2400, loud));
        return rig.ReductionAt(2399, quiet);
    };
    EXPECT_NEAR(reduction(true, Compressor::kInputCount), 20.0, 0.01);
    EXPECT_NEAR(reduction(false, Compressor::kInputCount), 0.0, 1e-4);
    // The rack hands its effects six inputs: no side chain, so the main input is measured.
    EXPECT_NEAR(reduction(true, 6), 0.0, 1e-4);

    // A quiet main input still keyed by its own level when the side-chain buffers are null.
    CompressorRig keyed;
    keyed.Set(Compressor::kThreshold, -30.0f);
    keyed.Set(Compressor::kRatioInfinite, 1.0f);
    keyed.Set(Compressor::kSideChain, 1.0f);
    keyed.inputCount = 6;
    keyed.Start();
    keyed.Run(CompressorTests::Constant(2400, loud));
    EXPECT_NEAR(keyed.ReductionAt(2399, loud), 20.0, 0.01);
}

TEST(Compressor, LinkedChannelsShareTheLouderChannelsGain)
{
    const double loud = CompressorTests::Amplitude(-10.0);
    const double quiet = CompressorTests::Amplitude(-40.0);
    for (bool linked : { false, true })
    {
        CompressorRig rig;
        rig.Set(Compressor::kThreshold, -30.0f);
        rig.Set(Compressor::kRatio, 2.0f);
        rig.Set(Compressor::kStereoMode, linked ? 1.0f : 0.0f);
        rig.Start();
        rig.Run(CompressorTests::Constant(2400, loud), CompressorTests::Constant(2400, quiet));
        EXPECT_NEAR(rig.ReductionAt(2399, loud), 10.0, 0.01);
        EXPECT_NEAR(-CompressorTests::Decibels(rig.right[2399] / quiet), linked ? 10.0 : 0.0, 0.01);
    }
}

TEST(Compressor, TheFloorLimitsTheAppliedReductionButNotTheMeter)
{
    const double amplitude = CompressorTests::Amplitude(-8.0);
    float meters[2] = {};
    for (bool limited : { false, true })
    {
        CompressorRig rig;
        rig.Set(Compressor::kThreshold, -20.0f);
        rig.Set(Compressor::kRatio, 4.0f);
        rig.Set(Compressor::kGRLimitEnable, limited ? 1.0f : 0.0f);
        rig.Set(Compressor::kGRLimit, -6.0f);
        rig.Start();
        rig.Run(CompressorTests::Constant(4800, amplitude));
        EXPECT_NEAR(rig.ReductionAt(4799, amplitude), limited ? 6.0 : 9.0, 0.01);
        meters[limited ? 1 : 0] = rig.compressor.mParams[Compressor::kOutGainReduction].GetPlainValue();
    }
    EXPECT_EQ(meters[0], meters[1]);
    EXPECT_GT(meters[1], Compressor::MeterReading(6.0f));
}

TEST(Compressor, MeterReadsTheReductionOnItsCurve)
{
    struct Case
    {
        double levelDb;
        double reading;
    };
    // An infinite ratio at -40 dB: the reduction is the level over the threshold.
    const Case cases[] = { { -50.0, 0.0 }, { -30.0, 0.301 }, { -20.0, 0.521 }, { 0.0, 0.799 } };
    for (const Case& c : cases)
    {
        CompressorRig rig;
        rig.Set(Compressor::kThreshold, -40.0f);
        rig.Set(Compressor::kRatioInfinite, 1.0f);
        rig.Start();
        // Whole blocks: the meter reads the reduction at the end of the last one.
        rig.Run(CompressorTests::Constant(40 * CompressorTests::kBlock, CompressorTests::Amplitude(c.levelDb)));
        EXPECT_NEAR(rig.compressor.mParams[Compressor::kOutGainReduction].GetPlainValue(), c.reading, 0.001)
            << c.levelDb;
        // A block of no frames writes nothing but reads the held reduction again.
        rig.compressor.SetParameterPlainValue(Compressor::kOutGainReduction, 0.5f);
        rig.harness.Output(0)[0] = 123.0f;
        rig.RunBlock(0);
        EXPECT_NEAR(rig.compressor.mParams[Compressor::kOutGainReduction].GetPlainValue(), c.reading, 0.001);
        EXPECT_EQ(rig.harness.Output(0)[0], 123.0f);
    }
    EXPECT_EQ(Compressor::MeterReading(80.0f), 1.0f);
}

TEST(Compressor, MakeupRestoresMostOfTheFullScaleReductionAndNeverCuts)
{
    const double quiet = CompressorTests::Amplitude(-40.0);
    CompressorRig rig;
    rig.Set(Compressor::kThreshold, -24.0f);
    rig.Set(Compressor::kRatio, 4.0f);
    rig.Set(Compressor::kMakeup, 1.0f);
    rig.Start();
    rig.Run(CompressorTests::Constant(2400, quiet));
    EXPECT_NEAR(CompressorTests::Decibels(rig.compressor.GetMakeupGain()), 12.728, 0.002);
    EXPECT_NEAR(-rig.ReductionAt(2399, quiet), 12.728, 0.002);

    // The rack lets the threshold go above full scale, where a full-scale level is not reduced:
    // no make-up, rather than a cut.
    CompressorRig high;
    high.compressor.SetParameterContinuous(Compressor::kThreshold, Orvessa::MappingTools::kCodeLinear, false, -60.0f, 20.0f, 1.0f, 0.5f);
    high.Set(Compressor::kThreshold, 10.0f);
    high.Set(Compressor::kRatio, 4.0f);
    high.Set(Compressor::kMakeup, 1.0f);
    high.Start();
    high.Run(CompressorTests::Constant(2400, quiet));
    EXPECT_EQ(high.compressor.GetMakeupGain(), 1.0f);
    EXPECT_NEAR(high.ReductionAt(2399, quiet), 0.0, 1e-4);
}

TEST(Compressor, UnprocessedRightOutputsCarryTheRightInputOrTheMonoResult)
{
    const double loud = CompressorTests::Amplitude(-10.0);
    const double quiet = CompressorTests::Amplitude(-40.0);
    // No right input: the mono result on both sides, never what the buffer held.
    CompressorRig mono;
    mono.Set(Compressor::kThreshold, -30.0f);
    mono.Set(Compressor::kRatioInfinite, 1.0f);
    mono.rightPresent = false;
    mono.Start();
    std::fill(mono.harness.Output(1), mono.harness.Output(1) + CompressorTests::kBlock, 9.0f);
    mono.Run(CompressorTests::Constant(2400, loud));
    EXPECT_NEAR(mono.ReductionAt(2399, loud), 20.0, 0.01);
    EXPECT_EQ(mono.right, mono.left);

    // "ConfStereo" off: the left is compressed, the right passes as it came.
    CompressorRig single;
    single.Set(Compressor::kThreshold, -30.0f);
    single.Set(Compressor::kRatioInfinite, 1.0f);
    single.Set(Compressor::kConfStereo, 0.0f);
    single.Start();
    single.Run(CompressorTests::Constant(2400, loud), CompressorTests::Constant(2400, quiet));
    EXPECT_NEAR(single.ReductionAt(2399, loud), 20.0, 0.01);
    EXPECT_EQ(single.right[2399], static_cast<float>(quiet));
}
