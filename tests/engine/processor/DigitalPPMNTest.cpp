// The output level meter measured from rendered signals: instantaneous rise, a fall of 20 dB in
// 1.7 s at every sample rate, the peak of a sine, levels above full scale, non-finite samples,
// and what a block does to the published values and the changed flags.

#include "engine/processor/DigitalPPMN.h"

#include "engine/framework/ParamNameWriter.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHarness.h"
#include "support/ParameterNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>

using Meter = Orvessa::dsp::DigitalPPMN<2>;
using Orvessa::Test::ModuleHarness;

TARSYN_REGISTER_MODULE_SWEEP(DigitalPPMN, { "DigitalPPMN", [] { return std::make_unique<Meter>(); }, 2, 2 });

namespace {

constexpr uint32_t kMeterFrames = 64;

// Renders the meter block by block from one signal per channel (sample index -> value).
struct MeterRig
{
    explicit MeterRig(float rate) : rate(rate) { meter.SetSampleRate(kMeterFrames, rate); }

    using Signal = std::function<float(uint64_t)>;

    void Render(uint64_t samples, const Signal& left, const Signal& right)
    {
        for (uint64_t done = 0; done < samples; done += kMeterFrames)
        {
            for (uint32_t i = 0; i < kMeterFrames; ++i)
            {
                harness.Input(0)[i] = left(position + i);
                harness.Input(1)[i] = right(position + i);
            }
            harness.Render(meter, kMeterFrames);
            position += kMeterFrames;
        }
    }
    void RenderSilence(double seconds)
    {
        const auto silence = [](uint64_t) { return 0.0f; };
        Render(static_cast<uint64_t>(seconds * rate), silence, silence);
    }
    // One sample of the given value on both channels, the last of a block, after silence.
    void RenderClick(float value)
    {
        clickAt = position + kMeterFrames - 1;
        const auto click = [this, value](uint64_t i) { return i == clickAt ? value : 0.0f; };
        Render(kMeterFrames, click, click);
    }
    // Seconds from the click to the last rendered sample.
    double SinceClick() const { return static_cast<double>(position - 1 - clickAt) / rate; }

    float Left() { return meter.GetParameterValue(0); }
    float Right() { return meter.GetParameterValue(1); }

    float rate;
    Meter meter;
    ModuleHarness harness { 2, 0, kMeterFrames };
    uint64_t position = 0;
    uint64_t clickAt = 0;
};

} // namespace

TEST(DigitalPPMN, HasTwoInputsNoOutputAndOneLevelPerChannel)
{
    Meter meter;
    EXPECT_EQ(meter.mName, "DigitalPPM");
    EXPECT_EQ(meter.mNumInputs, 2u);
    EXPECT_EQ(meter.mNumOutputs, 0u);
    ASSERT_EQ(meter.mParams.size(), 2u);
    EXPECT_EQ(TestSupport::ParameterNameOf(meter, 0), "DigitalPPM_Level1");
    EXPECT_EQ(TestSupport::ParameterNameOf(meter, 1), "DigitalPPM_Level2");
    meter.SetParameterValue(1, 0.25f);
    EXPECT_EQ(meter.GetParameterPlainValue(1), 0.25f) << "plain equals normalised";
}

TEST(DigitalPPMN, RisesAtOnceAndFallsTwentyDecibelsInOnePointSevenSecondsAtAnyRate)
{
    for (float rate : { 44100.0f, 48000.0f, 96000.0f, 384000.0f })
    {
        SCOPED_TRACE(rate);
        MeterRig rig(rate);
        rig.RenderClick(1.0f);
        EXPECT_EQ(rig.Left(), 1.0f) << "a single full-scale sample reads full scale at once";
        EXPECT_EQ(rig.Right(), 1.0f);

        rig.RenderSilence(0.85);
        EXPECT_NEAR(rig.Left(), std::pow(10.0, -rig.SinceClick() / 1.7), 2e-3) << "after " << rig.SinceClick();

        // Measured crossing of -20 dB, to within one block.
        double crossing = -1.0;
        while (rig.position < static_cast<uint64_t>(3.0 * rate))
        {
            rig.RenderSilence(kMeterFrames / rate);
            if (rig.Left() <= 0.1f)
            {
                crossing = rig.SinceClick();
                break;
            }
        }
        EXPECT_NEAR(crossing, 1.7, 0.01 * 1.7 + kMeterFrames / rate);
        EXPECT_EQ(rig.Right(), rig.Left());
    }
}

TEST(DigitalPPMN, FollowsTheFormulaSampleBySample)
{
    // Computed here independently, in double precision: one click, then level x e^-a per
    // sample; while a smaller input arrives, level x e^-a + a x.
    const double rate = 48000.0;
    const double a = 1.3544618 / rate;
    Meter meter;
    meter.SetSampleRate(4, static_cast<float>(rate));
    ModuleHarness harness(2, 0, 4);
    const float inputs[] = { 0.5f, 0.0f, 0.0f, 0.25f, 0.25f, -0.75f, 0.0f, 0.1f };
    double expected = 0.0;
    for (uint32_t i = 0; i < 8; ++i)
    {
        harness.Input(0)[i % 4] = inputs[i];
        harness.Input(1)[i % 4] = 0.0f;
        const double x = std::fabs(inputs[i]);
        expected = expected < x ? x : expected * std::exp(-a) + a * x;
        if (i % 4 == 3)
        {
            harness.Render(meter, 4);
            EXPECT_NEAR(meter.GetParameterValue(0), expected, 1e-6) << "after sample " << i;
        }
    }
}

TEST(DigitalPPMN, ReadsThePeakOfEachChannel)
{
    const float rate = 48000.0f;
    MeterRig rig(rate);
    const auto sine = [rate](double amplitude, double hertz) {
        return [=](uint64_t i) { return static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hertz * i / rate)); };
    };
    rig.Render(static_cast<uint64_t>(0.05 * rate), sine(0.5, 997.0), sine(0.25, 211.0));
    for (int block = 0; block < 100; ++block)
    {
        rig.Render(kMeterFrames, sine(0.5, 997.0), sine(0.25, 211.0));
        // Between two peaks the meter falls by less than 0.2 % (1 ms) and 1 % (5 ms).
        ASSERT_NEAR(rig.Left(), 0.5, 0.5 * 0.002);
        ASSERT_NEAR(rig.Right(), 0.25, 0.25 * 0.01);
        ASSERT_LE(rig.Left(), 0.5f * 1.0001f);
    }

    // A louder step is taken in the very sample it arrives: here the last of a block.
    const uint64_t last = rig.position + kMeterFrames - 1;
    rig.Render(kMeterFrames, [last](uint64_t i) { return i == last ? -0.8f : 0.0f; }, sine(0.25, 211.0));
    EXPECT_EQ(rig.Left(), 0.8f);
}

TEST(DigitalPPMN, LevelsAboveFullScaleReadOneButFallFromTheTruePeak)
{
    MeterRig rig(44100.0f);
    rig.RenderClick(4.0f);
    EXPECT_EQ(rig.Left(), 1.0f);
    rig.RenderSilence(1.0);
    EXPECT_EQ(rig.Left(), 1.0f) << "4 x 10^(-1/1.7) is still above full scale";
    rig.RenderSilence(0.7);
    EXPECT_NEAR(rig.Left(), 0.4, 0.01);
}

TEST(DigitalPPMN, NonFiniteSamplesReadFullScaleAndTheMeterRecovers)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
             -std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE(bad);
        MeterRig rig(48000.0f);
        rig.RenderClick(bad);
        EXPECT_EQ(rig.Left(), 1.0f);
        rig.RenderSilence(1.7);
        EXPECT_NEAR(rig.Left(), 0.1, 0.005);
        EXPECT_TRUE(std::isfinite(rig.meter.mLevel[0]));
    }
}

TEST(DigitalPPMN, AnEmptyBlockRepublishesAndNoBlockRaisesChangedFlags)
{
    MeterRig rig(48000.0f);
    rig.RenderClick(0.6f);
    rig.meter.SetParameterValue(0, 0.9f);
    rig.meter.SetParameterValue(1, 0.1f);
    rig.meter.SetDirty(false);

    Orvessa::BlockSpec& empty = rig.harness.Block(0);
    ASSERT_TRUE(rig.meter.PrepareBlock(empty));
    ASSERT_TRUE(rig.meter.ProcessBlock(empty));
    EXPECT_EQ(rig.Left(), 0.6f);
    EXPECT_EQ(rig.Right(), 0.6f);

    Orvessa::BlockSpec& block = rig.harness.Block(kMeterFrames);
    rig.harness.FillInput(0, 0.7f);
    rig.meter.ProcessBlock(block);
    EXPECT_EQ(rig.meter.mDirty[0], 0);
    EXPECT_EQ(rig.meter.mDirty[1], 0);
    EXPECT_FALSE(rig.meter.mAnyDirty);
    rig.meter.SetDirty(true);
    rig.meter.ProcessBlock(block);
    EXPECT_EQ(rig.meter.mDirty[0], 1) << "a flag that was set stays set";
    EXPECT_GT(rig.Left(), 0.69f);
}

TEST(DigitalPPMN, ResetClearsAndAnUnusableRateHoldsInsteadOfDividingByZero)
{
    MeterRig rig(48000.0f);
    rig.RenderClick(0.5f);
    rig.meter.ResetState(true);
    Orvessa::BlockSpec& empty = rig.harness.Block(0);
    rig.meter.ProcessBlock(empty);
    EXPECT_EQ(rig.Left(), 0.0f);

    for (float rate : { 0.0f, -48000.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        Meter meter;
        meter.SetSampleRate(kMeterFrames, rate);
        ModuleHarness harness(2, 0, kMeterFrames);
        harness.Input(0)[3] = 0.5f;
        harness.Render(meter, kMeterFrames);
        harness.FillInput(0, 0.0f);
        for (int block = 0; block < 10; ++block)
            harness.Render(meter, kMeterFrames);
        EXPECT_EQ(meter.GetParameterValue(0), 0.5f) << "rate " << rate;
    }

    // Silence before any preparation reads 0, with nothing undefined.
    Meter unprepared;
    ModuleHarness harness(2, 0, kMeterFrames);
    harness.Render(unprepared, kMeterFrames);
    EXPECT_EQ(unprepared.GetParameterValue(0), 0.0f);
}

TEST(DigitalPPMN, BlocksDoNotAllocate)
{
    MeterRig rig(96000.0f);
    rig.harness.FillInput(0, 0.3f);
    EXPECT_NO_ALLOCATION(rig.harness.Render(rig.meter, kMeterFrames), rig.harness.Render(rig.meter, kMeterFrames));
    EXPECT_NEAR(rig.Left(), 0.3f, 1e-4);
}
