// The multiband compressor through its container: the bands' sum flat across the spectrum at
// Amount 0, the whole signal through the mid band with both splits off, input and output gains
// from the first block, the own parameters reaching every band, a band's thresholds acting on its
// own frequencies, one-channel processing, and parameter numbering.

#include "engine/effects/MultibandCompressor.h"

#include "engine/framework/RunChild.h"
#include "support/ModuleHarness.h"
#include "support/ParameterNames.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using Orvessa::BlockSpec;
using Orvessa::dsp::CompressorUpDown;
using Orvessa::dsp::MultibandCompressor;
using Orvessa::Test::ModuleHarness;

TARSYN_REGISTER_MODULE_SWEEP(MultibandCompressor,
    { "MultibandCompressor", [] { return std::make_unique<MultibandCompressor>(); }, MultibandCompressor::kParamCount, 2 });

namespace MultibandTests {

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 64;

struct MultibandRig
{
    void Set(uint32_t id, float plain) { compressor.SetParameterPlainValue(id, plain); }
    void Start() { compressor.SetSampleRate(kBlock, static_cast<float>(kRate)); }

    // Whole signals block by block; rightPresent false leaves the right input out of the blocks.
    void Run(const std::vector<float>& l, const std::vector<float>& r, bool rightPresent = true)
    {
        for (size_t start = 0; start < l.size(); start += kBlock)
        {
            for (uint32_t i = 0; i < kBlock; ++i)
            {
                const size_t n = start + i;
                harness.Input(0)[i] = n < l.size() ? l[n] : 0.0f;
                harness.Input(1)[i] = n < r.size() ? r[n] : 0.0f;
            }
            BlockSpec block = harness.Block(kBlock);
            float* inputs[MultibandCompressor::kInputCount];
            for (uint32_t i = 0; i < MultibandCompressor::kInputCount; ++i)
                inputs[i] = harness.Input(i);
            if (!rightPresent)
                inputs[1] = nullptr;
            block.inputs = inputs;
            Orvessa::dsp::RunChild(compressor, block);
            left.insert(left.end(), harness.Output(0), harness.Output(0) + kBlock);
            right.insert(right.end(), harness.Output(1), harness.Output(1) + kBlock);
        }
    }
    void Run(const std::vector<float>& both) { Run(both, both); }

    MultibandCompressor compressor;
    ModuleHarness harness { MultibandCompressor::kInputCount, 2, kBlock };
    std::vector<float> left;
    std::vector<float> right;
};

} // namespace MultibandTests

using MultibandTests::MultibandRig;

TEST(MultibandCompressor, NumbersTheSplitterTheThreeBandsThenItsOwn)
{
    MultibandCompressor compressor;
    EXPECT_EQ(compressor.GetParameterCount(), 91u);
    EXPECT_EQ(TestSupport::ParameterNameOf(compressor, 0), "MultibandCompressor_MultibandSplitter_LowMidCrossover");
    EXPECT_EQ(TestSupport::ParameterNameOf(compressor, MultibandCompressor::kLowFirst + CompressorUpDown::kThresholdAbove),
        "MultibandCompressor_CompressorLow_ThresholdAbove");
    EXPECT_EQ(TestSupport::ParameterNameOf(compressor, 76), "MultibandCompressor_CompressorHigh_BelowEnabled");
    EXPECT_EQ(TestSupport::ParameterNameOf(compressor, MultibandCompressor::kAmount), "MultibandCompressor_Amount");
    EXPECT_EQ(TestSupport::ParameterNameOf(compressor, 90), "MultibandCompressor_ConfInGainCompensated");
    EXPECT_FALSE(compressor.SetParameterValue(91, 0.5f));
    EXPECT_EQ(compressor.GetParameterValue(91), 0.0f);
    EXPECT_FLOAT_EQ(compressor.GetParameterRecord(MultibandCompressor::kInput)->GetPlainValue(), -24.0f);
    EXPECT_FLOAT_EQ(compressor.GetParameterRecord(MultibandCompressor::kKneeWidth)->GetPlainValue(), 20.0f);
    EXPECT_FLOAT_EQ(
        compressor.GetParameterRecord(MultibandCompressor::kHighFirst + CompressorUpDown::kEnvFollowerRelease)->GetPlainValue(),
        130.0f);
}

TEST(MultibandCompressor, AtAmountZeroTheBandsSumToAFlatResponse)
{
    // Crossovers at 200 Hz and 2 kHz; every band at unity, so the output is the bands' sum.
    for (double hz : { 40.0, 120.0, 200.0, 450.0, 1000.0, 2000.0, 3500.0, 8000.0, 16000.0 })
    {
        MultibandRig rig;
        rig.Set(MultibandCompressor::kLowOnOff, 1.0f);
        rig.Set(MultibandCompressor::kHighOnOff, 1.0f);
        rig.Set(MultibandCompressor::kSplitterFirst + Orvessa::dsp::MultibandSplitter::kLowMidCrossover, 200.0f);
        rig.Set(MultibandCompressor::kSplitterFirst + Orvessa::dsp::MultibandSplitter::kMidHighCrossover, 2000.0f);
        rig.Set(MultibandCompressor::kAmount, 0.0f);
        rig.Start();
        const std::vector<float> tone = Orvessa::Test::Sine(hz, MultibandTests::kRate, 24000, 0.5);
        rig.Run(tone);
        const std::vector<float> settled = Orvessa::Test::Slice(rig.left, MultibandTests::kRate, 0.2, 0.5);
        const double gainDb = 20.0 * std::log10(Orvessa::Test::Rms(settled) / (0.5 / std::sqrt(2.0)));
        EXPECT_NEAR(gainDb, 0.0, 0.1) << hz << " Hz";
    }
}

TEST(MultibandCompressor, WithBothSplitsOffAtAmountZeroTheOutputIsTheInput)
{
    MultibandRig rig;
    rig.Set(MultibandCompressor::kConfInGainCompensated, -20.0f);
    rig.Set(MultibandCompressor::kAmount, 0.0f);
    rig.Start();
    const std::vector<float> noise = Orvessa::Test::Noise(2048, 5);
    rig.Run(noise);
    for (size_t k = 0; k < noise.size(); ++k)
    {
        ASSERT_NEAR(rig.left[k], noise[k], 1e-6f * std::fabs(noise[k]) + 1e-9f) << k;
        ASSERT_NEAR(rig.right[k], noise[k], 1e-6f * std::fabs(noise[k]) + 1e-9f) << k;
    }
}

TEST(MultibandCompressor, StartsAtItsAmountScaledGainsWithoutAGlide)
{
    // The bands' ratios are 1 by default: only the input and output gains act.
    MultibandRig rig;
    rig.Set(MultibandCompressor::kInput, -12.0f);
    rig.Set(MultibandCompressor::kOutput, 6.0f);
    rig.Set(MultibandCompressor::kAmount, 50.0f);
    rig.Start();
    const std::vector<float> noise = Orvessa::Test::Noise(256, 9);
    rig.Run(noise);
    const double expected = std::pow(10.0, (-12.0 + 6.0) * 0.5 / 20.0);
    for (size_t k = 0; k < noise.size(); ++k)
        ASSERT_NEAR(rig.left[k], noise[k] * expected, 1e-4 * std::fabs(noise[k])) << k;
}

TEST(MultibandCompressor, OwnParametersReachEveryBand)
{
    MultibandRig rig;
    rig.Set(MultibandCompressor::kMode, 1.0f);
    rig.Set(MultibandCompressor::kRMS, 1.0f);
    rig.Set(MultibandCompressor::kStereoLinked, 1.0f);
    rig.Set(MultibandCompressor::kKneeWidth, 6.0f);
    rig.Set(MultibandCompressor::kTime, 300.0f);
    rig.Set(MultibandCompressor::kAttack, 3.0f);
    rig.Set(MultibandCompressor::kRelease, 2.0f);
    rig.Set(MultibandCompressor::kAmount, 40.0f);
    rig.Start();
    rig.Run(std::vector<float>(MultibandTests::kBlock, 0.0f));
    auto check = [&](CompressorUpDown& band) {
        EXPECT_EQ(band.mParams[CompressorUpDown::kBelowEnabled].GetPlainValue(), 0.0f);
        EXPECT_EQ(band.mParams[CompressorUpDown::kRMS].GetPlainValue(), 1.0f);
        EXPECT_EQ(band.mParams[CompressorUpDown::kStereoMode].GetPlainValue(), 1.0f);
        EXPECT_FLOAT_EQ(band.mParams[CompressorUpDown::kKneeWidth].GetPlainValue(), 6.0f);
        EXPECT_FLOAT_EQ(band.mParams[CompressorUpDown::kTime].GetPlainValue(), 300.0f);
        EXPECT_FLOAT_EQ(band.mParams[CompressorUpDown::kAttack].GetPlainValue(), 3.0f);
        EXPECT_FLOAT_EQ(band.mParams[CompressorUpDown::kRelease].GetPlainValue(), 2.0f);
        EXPECT_FLOAT_EQ(band.mParams[CompressorUpDown::kAmount].GetPlainValue(), 40.0f);
    };
    check(rig.compressor.GetBand<MultibandCompressor::kLowBand>());
    check(rig.compressor.GetBand<MultibandCompressor::kMidBand>());
    check(rig.compressor.GetBand<MultibandCompressor::kHighBand>());
    rig.Set(MultibandCompressor::kMode, 0.0f);
    rig.Run(std::vector<float>(MultibandTests::kBlock, 0.0f));
    EXPECT_EQ(rig.compressor.GetBand<MultibandCompressor::kMidBand>().mParams[CompressorUpDown::kBelowEnabled].GetPlainValue(), 1.0f);
}

TEST(MultibandCompressor, EachBandCompressesOnlyItsOwnFrequencies)
{
    // The high band pulls everything above -40 dB down to it; a low tone passes, a high one not.
    struct Case
    {
        double hz;
        double gainDb;
        double tolerance;
    };
    // The detector's asymmetric smoothing of the squared tone reads its level a little high.
    const Case cases[] = { { 100.0, 0.0, 0.2 }, { 8000.0, -20.0, 2.0 } };
    for (const Case& c : cases)
    {
        MultibandRig rig;
        rig.Set(MultibandCompressor::kLowOnOff, 1.0f);
        rig.Set(MultibandCompressor::kHighOnOff, 1.0f);
        rig.Set(MultibandCompressor::kSplitterFirst + Orvessa::dsp::MultibandSplitter::kLowMidCrossover, 300.0f);
        rig.Set(MultibandCompressor::kSplitterFirst + Orvessa::dsp::MultibandSplitter::kMidHighCrossover, 2000.0f);
        rig.Set(MultibandCompressor::kInput, 0.0f);
        rig.Set(MultibandCompressor::kKneeWidth, 0.0f);
        rig.Set(MultibandCompressor::kRMS, 1.0f);
        rig.Set(MultibandCompressor::kHighFirst + CompressorUpDown::kThresholdAbove, -40.0f);
        rig.Set(MultibandCompressor::kHighFirst + CompressorUpDown::kRatioAbove, 101.0f);
        rig.Start();
        // RMS of 0.1 is -20 dB.
        const std::vector<float> tone = Orvessa::Test::Sine(c.hz, MultibandTests::kRate, 48000, 0.1 * std::sqrt(2.0));
        rig.Run(tone);
        const std::vector<float> settled = Orvessa::Test::Slice(rig.left, MultibandTests::kRate, 0.6, 1.0);
        EXPECT_NEAR(20.0 * std::log10(Orvessa::Test::Rms(settled) / 0.1), c.gainDb, c.tolerance) << c.hz << " Hz";
    }
}

TEST(MultibandCompressor, OneChannelRunsTheBandsMonoAndMirrorsTheRightOutput)
{
    MultibandRig rig;
    rig.Set(MultibandCompressor::kStereo, 0.0f);
    rig.Set(MultibandCompressor::kInput, 0.0f);
    rig.Start();
    std::fill(rig.harness.Output(1), rig.harness.Output(1) + MultibandTests::kBlock, 5.0f);
    const std::vector<float> noise = Orvessa::Test::Noise(1024, 2);
    rig.Run(noise, std::vector<float>(noise.size(), 0.25f));
    EXPECT_EQ(rig.compressor.GetSplitter().GetChannelCount(), 1u);
    EXPECT_EQ(rig.right, rig.left);
    EXPECT_NEAR(rig.left[1000], noise[1000], 1e-5f);
}
