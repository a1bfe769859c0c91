// The phaser rendered offline: the dry path at no gain, the notches of 2 to 12 all-pass stages
// where the bilinear transform puts them, the feedback's shaping of the wet level, the sweep by
// the LFO and by the frequency input, a change of stage count restarting from silence, and the
// LFO settings it passes on.

#include "engine/effects/Phaser.h"

#include "EffectRig.h"
#include "support/ModuleHarness.h"
#include "support/ParameterNames.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

using Orvessa::BlockSpec;
using Orvessa::dsp::LFO;
using Orvessa::dsp::Phaser;
using Orvessa::Test::ModuleHarness;

TARSYN_REGISTER_MODULE_SWEEP(Phaser, { "Phaser", [] { return std::make_unique<Phaser>(); }, Phaser::kParamCount, 2 });

namespace {

constexpr float kPhaserTestRate = 48000.0f;
constexpr uint32_t kPhaserTestBlock = 64;

using PhaserRig = Orvessa::Test::EffectRig<Phaser>;

std::vector<float> PhaserImpulse(size_t length)
{
    std::vector<float> x(length, 0.0f);
    x[0] = 1.0f;
    return x;
}

// Where one first-order all-pass stage turns the phase by `radians`, for a break frequency g
// taken through the bilinear transform without prewarping: tan(w / 2) = tan(radians / 2) pi g / f.
double StagePhaseFrequency(double breakHz, double radians)
{
    const double w = 2.0 * std::atan(std::tan(radians / 2.0) * std::numbers::pi * breakHz / kPhaserTestRate);
    return w * kPhaserTestRate / (2.0 * std::numbers::pi);
}

} // namespace

TEST(Phaser, NumbersItsParametersAfterTheLfo)
{
    Phaser phaser;
    EXPECT_EQ(phaser.GetParameterCount(), 32u);
    EXPECT_EQ(TestSupport::ParameterNameOf(phaser, 24), "Phaser_LFO_CurrentValueLFeedback");
    EXPECT_EQ(TestSupport::ParameterNameOf(phaser, Phaser::kGain), "Phaser_Gain");
    EXPECT_EQ(TestSupport::ParameterNameOf(phaser, Phaser::kLFOWaveform), "Phaser_LFOWaveform");
    EXPECT_NEAR(phaser.GetLfo().mParams[LFO::kRateUnSynced].NormalizedToPlain(1.0f), 10.0f, 1e-4);
}

TEST(Phaser, NoGainPassesTheInputExactly)
{
    PhaserRig rig;
    rig.effect.SetParameterPlainValue(Phaser::kFeedback, 0.7f);
    rig.effect.SetParameterPlainValue(Phaser::kLFOAmount, 1.0f);
    rig.Start();
    const std::vector<float> l = Orvessa::Test::Noise(4096, 9);
    const std::vector<float> r = Orvessa::Test::Noise(4096, 10);
    rig.Run(l, r);
    EXPECT_EQ(rig.left, l);
    EXPECT_EQ(rig.right, r);
}

TEST(Phaser, StagesPutTheirNotchesWhereTheCascadeTurnsHalfACycle)
{
    // Full wet, no feedback, no sweep: out = (x + 1.05925 allpass(x)) / 2, so a notch is
    // |1 - 1.05925| / 2 deep, at each frequency where the P stages together turn the phase by an
    // odd multiple of pi: each stage by (2m - 1) pi / P.
    const double notchDb = 20.0 * std::log10((1.05925 - 1.0) / 2.0);
    for (uint32_t stages = 2; stages <= 12; stages += 2)
    {
        PhaserRig rig;
        rig.effect.SetParameterPlainValue(Phaser::kGain, 1.0f);
        rig.effect.SetParameterPlainValue(Phaser::kFreq, 1000.0f);
        rig.effect.SetParameterPlainValue(Phaser::kNPoles, static_cast<float>(stages));
        rig.Start();
        rig.Run(PhaserImpulse(48000));
        EXPECT_EQ(rig.effect.GetStageCount(), stages);
        const double breakHz = rig.effect.mParams[Phaser::kFreq - Phaser::kGain].GetPlainValue();
        for (uint32_t m = 1; m <= stages / 2; ++m)
        {
            const double hz = StagePhaseFrequency(breakHz, (2.0 * m - 1.0) * std::numbers::pi / stages);
            EXPECT_NEAR(Orvessa::Test::MagnitudeDb(rig.left, kPhaserTestRate, hz), notchDb, 1.0) << stages << " stages, notch " << m;
            // Between notches the stages add up to a whole cycle: a peak of (1 + 1.05925) / 2.
            const double peakHz = StagePhaseFrequency(breakHz, 2.0 * m * std::numbers::pi / stages);
            if (m < stages / 2)
            {
                EXPECT_NEAR(Orvessa::Test::MagnitudeDb(rig.left, kPhaserTestRate, peakHz), 20.0 * std::log10(2.05925 / 2.0), 0.1)
                    << stages << " stages, peak " << m;
            }
        }
    }
}

TEST(Phaser, FeedbackShapesTheWetLevel)
{
    // At DC the cascade passes everything, so the loop gives x / (1 - feedback) and the output
    // (1 + shaping / (1 - feedback)) / 2, the shaping read from the table between its entries.
    struct Case
    {
        float feedback;
        double shaping;
    };
    for (const Case& c : { Case { 0.0f, 1.05925 }, Case { 0.5f, 0.97499 }, Case { 0.505f, (0.97499 + 0.96924) / 2.0 },
             Case { 0.9f, 0.6166 }, Case { 0.99f, 0.2873 } })
    {
        PhaserRig rig;
        rig.effect.SetParameterPlainValue(Phaser::kGain, 1.0f);
        rig.effect.SetParameterPlainValue(Phaser::kFeedback, c.feedback);
        // High break frequencies keep the cascade's delay, and with it the loop's settling, short.
        rig.effect.SetParameterPlainValue(Phaser::kFreq, 5000.0f);
        rig.Start();
        rig.Run(std::vector<float>(24000, 1.0f));
        const double expected = (1.0 + c.shaping / (1.0 - c.feedback)) / 2.0;
        EXPECT_NEAR(rig.left.back(), expected, 2e-4 * expected) << c.feedback;
    }
}

TEST(Phaser, SweepsByTheLfoApartPerSideAndByTheFrequencyInput)
{
    const std::vector<float> tone = Orvessa::Test::Sine(800.0, kPhaserTestRate, 48000, 0.5);
    struct Case
    {
        float amount;
        float stereo;
        bool sidesDiffer;
    };
    for (const Case& c : { Case { 0.0f, 180.0f, false }, Case { 1.0f, 0.0f, false }, Case { 1.0f, 180.0f, true } })
    {
        PhaserRig rig;
        rig.effect.SetParameterPlainValue(Phaser::kGain, 1.0f);
        rig.effect.SetParameterPlainValue(Phaser::kFreq, 1000.0f);
        rig.effect.SetParameterPlainValue(Phaser::kLFOAmount, c.amount);
        rig.effect.SetParameterPlainValue(Phaser::kStereo, c.stereo);
        rig.effect.SetParameterPlainValue(LFO::kRateUnSynced, 2.0f);
        rig.Start();
        rig.Run(tone);
        double difference = 0.0;
        for (size_t n = 0; n < tone.size(); ++n)
            difference = std::max(difference, static_cast<double>(std::fabs(rig.left[n] - rig.right[n])));
        if (c.sidesDiffer)
            EXPECT_GT(difference, 0.05) << c.amount << " " << c.stereo;
        else
            EXPECT_EQ(difference, 0.0) << c.amount << " " << c.stereo;
        // Without a sweep the level stays put; with one it moves as the notches pass the tone.
        double quietest = 1e9;
        double loudest = 0.0;
        for (size_t start = 4800; start + 480 <= rig.left.size(); start += 480)
        {
            const double level = Orvessa::Test::Rms(std::vector<float>(rig.left.begin() + start, rig.left.begin() + start + 480));
            quietest = std::min(quietest, level);
            loudest = std::max(loudest, level);
        }
        if (c.amount == 0.0f)
        {
            EXPECT_NEAR(loudest, quietest, 1e-3);
        }
        else
        {
            EXPECT_GT(loudest - quietest, 0.1) << c.stereo;
        }
    }

    // The frequency input moves the notch as the same change of the normalised "Freq" would.
    PhaserRig moved;
    moved.effect.SetParameterPlainValue(Phaser::kGain, 1.0f);
    moved.effect.SetParameterPlainValue(Phaser::kFreq, 1000.0f);
    moved.harness.FillInput(Phaser::kFreqInput, 0.1f);
    moved.harness.SetInputActive(Phaser::kFreqInput, true);
    moved.Start();
    moved.Run(PhaserImpulse(48000));
    PhaserRig reference;
    reference.effect.SetParameterPlainValue(Phaser::kGain, 1.0f);
    reference.effect.SetParameterValue(Phaser::kFreq, moved.effect.GetParameterValue(Phaser::kFreq) + 0.1f);
    reference.Start();
    reference.Run(PhaserImpulse(48000));
    const double breakHz = reference.effect.mParams[Phaser::kFreq - Phaser::kGain].GetPlainValue();
    const double notch = StagePhaseFrequency(breakHz, std::numbers::pi / 2.0);
    // The coefficient glides there from the static one over the first 10 ms.
    const std::vector<float> settled(moved.left.begin() + 960, moved.left.end());
    const std::vector<float> settledReference(reference.left.begin() + 960, reference.left.end());
    EXPECT_NEAR(Orvessa::Test::MagnitudeDb(settled, kPhaserTestRate, notch),
        Orvessa::Test::MagnitudeDb(settledReference, kPhaserTestRate, notch), 0.5);
    EXPECT_LT(Orvessa::Test::MagnitudeDb(settledReference, kPhaserTestRate, notch), -25.0);
}

TEST(Phaser, ChangingTheStageCountRestartsFromSilence)
{
    PhaserRig rig;
    rig.effect.SetParameterPlainValue(Phaser::kGain, 1.0f);
    rig.effect.SetParameterPlainValue(Phaser::kFeedback, 0.9f);
    rig.effect.SetParameterPlainValue(Phaser::kFreq, 200.0f);
    rig.Start();
    rig.Run(Orvessa::Test::Noise(4800, 11));
    rig.effect.SetParameterPlainValue(Phaser::kNPoles, 4.0f);
    rig.left.clear();
    rig.Run(std::vector<float>(kPhaserTestBlock, 0.0f));
    for (float v : rig.left)
        ASSERT_EQ(v, 0.0f);
}

TEST(Phaser, PassesItsWaveformAndSpreadToTheLfo)
{
    for (float waveform : { 0.0f, 3.0f, 5.0f })
    {
        PhaserRig rig;
        rig.effect.SetParameterPlainValue(Phaser::kLFOWaveform, waveform);
        rig.effect.SetParameterPlainValue(Phaser::kStereo, 90.0f);
        rig.Start();
        rig.Run(std::vector<float>(kPhaserTestBlock, 0.0f));
        EXPECT_EQ(rig.effect.GetLfo().GetParameterPlainValue(LFO::kWaveform), waveform);
        EXPECT_NEAR(rig.effect.GetLfo().GetParameterPlainValue(LFO::kStereoSpread), 90.0f, 1e-4);
    }
}
