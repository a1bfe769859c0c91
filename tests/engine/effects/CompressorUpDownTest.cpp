// The up/down compressor on steady levels: the downward law above the upper threshold (ratios,
// infinite ratio, expansion), the upward law below the lower one with the multiband compressor's
// level floor and the key gate, Amount at 0, the input and output level meters, the fast
// conversions against the exact ones, and the right channel of a mono block.

#include "engine/effects/CompressorUpDown.h"

#include "engine/framework/RunChild.h"
#include "support/ModuleHarness.h"
#include "support/ParameterNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using Orvessa::BlockSpec;
using Orvessa::dsp::CompressorUpDown;
using Orvessa::Test::ModuleHarness;

TARSYN_REGISTER_MODULE_SWEEP(CompressorUpDown,
    { "CompressorUpDown", [] { return std::make_unique<CompressorUpDown>(); }, CompressorUpDown::kParamCount, 4 });

namespace UpDownTests {

constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 64;

double Amplitude(double decibels)
{
    return std::pow(10.0, decibels / 20.0);
}

// Steady levels on the main inputs (and optionally another on the key), rendered for a quarter
// second; the gain is read from the last frame.
struct UpDownRig
{
    UpDownRig()
    {
        // The multiband compressor's floor, which gives the below side its range.
        band.SetFloorCoefficients(-36.2f, -29.1f, -76.2f);
        band.SetParameterValue(CompressorUpDown::kRMS, 0.0f);
        band.SetParameterPlainValue(CompressorUpDown::kKneeWidth, 0.0f);
    }

    void Set(uint32_t id, float plain) { band.SetParameterPlainValue(id, plain); }

    void Render(double leftDb, double rightDb, bool rightPresent = true, double keyDb = 1000.0)
    {
        band.SetSampleRate(kBlock, kRate);
        leftIn = static_cast<float>(Amplitude(leftDb));
        rightIn = static_cast<float>(Amplitude(rightDb));
        harness.FillInput(0, leftIn);
        harness.FillInput(1, rightIn);
        const bool keyed = keyDb < 999.0;
        harness.FillInput(2, keyed ? static_cast<float>(Amplitude(keyDb)) : 0.0f);
        harness.FillInput(3, keyed ? static_cast<float>(Amplitude(keyDb)) : 0.0f);
        for (int b = 0; b < 200; ++b)
        {
            BlockSpec block = harness.Block(kBlock);
            float* inputs[CompressorUpDown::kInputCount];
            for (uint32_t i = 0; i < CompressorUpDown::kInputCount; ++i)
                inputs[i] = harness.Input(i);
            if (!rightPresent)
                inputs[1] = nullptr;
            if (!keyed)
                inputs[2] = inputs[3] = nullptr;
            block.inputs = inputs;
            Orvessa::dsp::RunChild(band, block);
        }
    }

    double GainDb(uint32_t channel)
    {
        const float in = channel == 0 ? leftIn : rightIn;
        return 20.0 * std::log10(LastOutput(channel) / in);
    }
    float LastOutput(uint32_t channel) { return harness.Output(channel)[kBlock - 1]; }
    float Meter(uint32_t id) { return band.mParams[id].GetPlainValue(); }

    CompressorUpDown band;
    ModuleHarness harness { CompressorUpDown::kInputCount, 2, kBlock };
    float leftIn = 0.0f;
    float rightIn = 0.0f;
};

} // namespace UpDownTests

using UpDownTests::UpDownRig;

TEST(CompressorUpDown, NumbersItsParametersAfterTheSwitch)
{
    CompressorUpDown band("CompressorMid");
    EXPECT_EQ(band.GetParameterCount(), 24u);
    EXPECT_EQ(TestSupport::ParameterNameOf(band, 0), "CompressorMid_ConfOnlyComputeGain");
    EXPECT_EQ(TestSupport::ParameterNameOf(band, CompressorUpDown::kBelowEnabled), "CompressorMid_BelowEnabled");
    EXPECT_FLOAT_EQ(band.mParams[CompressorUpDown::kKneeWidth].GetPlainValue(), 20.0f);
    EXPECT_FLOAT_EQ(band.mParams[CompressorUpDown::kThresholdBelow].GetPlainValue(), -60.0f);
    EXPECT_FLOAT_EQ(band.mParams[CompressorUpDown::kRatioAbove].GetPlainValue(), 1.0f);
    EXPECT_FLOAT_EQ(band.mParams[CompressorUpDown::kAmount].GetPlainValue(), 100.0f);
    EXPECT_FLOAT_EQ(band.mParams[CompressorUpDown::kTime].GetPlainValue(), 100.0f);
    EXPECT_EQ(band.GetParameterValue(CompressorUpDown::kRMS), 1.0f);
    EXPECT_FLOAT_EQ(band.mParams[CompressorUpDown::kOutInputLevelL].GetPlainValue(), -80.0f);
}

TEST(CompressorUpDown, FastConversionsStayCloseToTheExactOnes)
{
    EXPECT_EQ(CompressorUpDown::Pow2Fast(0.0f), 1.0f);
    EXPECT_EQ(CompressorUpDown::Pow2FastRounded(0.0f), 1.0f);
    for (float p : { -20.0f, -3.3f, -0.5f, 0.25f, 1.0f, 4.7f, 16.0f })
    {
        EXPECT_NEAR(CompressorUpDown::Pow2Fast(p), std::exp2(p), 1e-4 * std::exp2(p)) << p;
        EXPECT_NEAR(CompressorUpDown::Pow2FastRounded(p), std::exp2(p), 1e-4 * std::exp2(p)) << p;
    }
    // Far outside any gain: finite, never a wrapped exponent.
    EXPECT_TRUE(std::isfinite(CompressorUpDown::Pow2Fast(1000.0f)));
    EXPECT_EQ(CompressorUpDown::Pow2Fast(-1000.0f) >= 0.0f, true);
    for (double db : { -100.0, -60.0, -17.3, -6.0, 0.0, 12.0 })
        EXPECT_NEAR(CompressorUpDown::DecibelsFast(static_cast<float>(UpDownTests::Amplitude(db))), db, 0.01) << db;
    EXPECT_LT(CompressorUpDown::DecibelsFast(0.0f), -199.0f);
    // Times are clamped to 0.1..5000 ms: "Time" 10 % of the shortest factors, and 1000 % of the longest.
    EXPECT_EQ(CompressorUpDown::TimeCoefficient(0.002f, 48000.0f), CompressorUpDown::TimeCoefficient(0.1f, 48000.0f));
    EXPECT_EQ(CompressorUpDown::TimeCoefficient(5e6f, 48000.0f), CompressorUpDown::TimeCoefficient(5000.0f, 48000.0f));
    EXPECT_NEAR(CompressorUpDown::TimeCoefficient(10.0f, 48000.0f), 1.0 - std::exp(-1.0 / (10.0 * 0.00010811 * 48000.0)), 1e-6);
}

TEST(CompressorUpDown, LowersOrExpandsLevelsAboveTheUpperThreshold)
{
    struct Case
    {
        double levelDb;
        float ratio;
        float knee;
        double gainDb;
    };
    const Case cases[] = {
        { -8.0, 4.0f, 0.0f, -9.0 },
        { -8.0, 101.0f, 0.0f, -12.0 }, // above 100: infinite, down to the threshold
        { -2.0, 101.0f, 0.0f, -18.0 },
        { -8.0, 0.75f, 0.0f, 4.0 }, // below 1 expands
        { -25.0, 4.0f, 0.0f, 0.0 },
        { -20.0, 4.0f, 10.0f, -0.9375 }, // soft knee at the threshold: (W/2)^2 (1/ratio - 1) / 2W
        { -15.0, 4.0f, 10.0f, -3.75 }, // meets the hard line at the knee's top
    };
    for (const Case& c : cases)
    {
        UpDownRig rig;
        rig.Set(CompressorUpDown::kThresholdAbove, -20.0f);
        rig.Set(CompressorUpDown::kRatioAbove, c.ratio);
        rig.Set(CompressorUpDown::kKneeWidth, c.knee);
        rig.Render(c.levelDb, c.levelDb);
        EXPECT_NEAR(rig.GainDb(0), c.gainDb, 0.03) << c.levelDb << " ratio " << c.ratio << " knee " << c.knee;
        EXPECT_NEAR(rig.GainDb(1), c.gainDb, 0.03);
    }
}

TEST(CompressorUpDown, RaisesLevelsBelowTheLowerThresholdDownToItsFloor)
{
    struct Case
    {
        double levelDb;
        float ratio;
        float belowEnabled;
        bool withFloor;
        double gainDb;
    };
    const Case cases[] = {
        { -50.0, 101.0f, 1.0f, true, 10.0 }, // raised to the threshold
        { -70.0, 101.0f, 1.0f, true, 30.0 },
        { -90.0, 101.0f, 1.0f, true, 36.2 }, // under the floor: the floor's constant gain
        { -50.0, 2.0f, 1.0f, true, 5.0 },
        { -30.0, 101.0f, 1.0f, true, 0.0 },
        { -50.0, 101.0f, 0.0f, true, 0.0 }, // "BelowEnabled" off: no below side
        { -50.0, 101.0f, 1.0f, false, 0.0 }, // a zero floor leaves no room below the threshold
    };
    for (const Case& c : cases)
    {
        UpDownRig rig;
        if (!c.withFloor)
            rig.band.SetFloorCoefficients(0.0f, 0.0f, 0.0f);
        rig.Set(CompressorUpDown::kThresholdBelow, -40.0f);
        rig.Set(CompressorUpDown::kThresholdAbove, 0.0f);
        rig.Set(CompressorUpDown::kRatioBelow, c.ratio);
        rig.Set(CompressorUpDown::kBelowEnabled, c.belowEnabled);
        rig.Render(c.levelDb, c.levelDb);
        EXPECT_NEAR(rig.GainDb(0), c.gainDb, 0.05) << c.levelDb << " ratio " << c.ratio;
    }

    // A ratio below 1 pushes quiet levels further down.
    UpDownRig down;
    down.Set(CompressorUpDown::kThresholdBelow, -40.0f);
    down.Set(CompressorUpDown::kRatioBelow, 0.25f);
    down.Set(CompressorUpDown::kBelowEnabled, 1.0f);
    down.Render(-50.0, -50.0);
    EXPECT_LT(down.GainDb(0), -5.0);
}

TEST(CompressorUpDown, TheKeyGateHoldsTheRaiseBackInRmsMode)
{
    struct Case
    {
        double keyDb;
        double gainDb;
    };
    // Floor at -40 - 36.2 dB; the gate opens while the key is within 20 dB below it.
    const Case cases[] = { { -50.0, 10.0 }, { -90.0, 10.0 }, { -110.0, 0.0 } };
    for (const Case& c : cases)
    {
        UpDownRig rig;
        rig.band.SetParameterValue(CompressorUpDown::kRMS, 1.0f);
        rig.Set(CompressorUpDown::kThresholdBelow, -40.0f);
        rig.Set(CompressorUpDown::kThresholdAbove, 0.0f);
        rig.Set(CompressorUpDown::kRatioBelow, 101.0f);
        rig.Set(CompressorUpDown::kBelowEnabled, 1.0f);
        rig.Render(-50.0, -50.0, true, c.keyDb);
        EXPECT_NEAR(rig.GainDb(0), c.gainDb, 0.05) << c.keyDb;
    }
}

TEST(CompressorUpDown, AmountZeroPassesTheInputAtUnity)
{
    UpDownRig rig;
    rig.Set(CompressorUpDown::kThresholdAbove, -40.0f);
    rig.Set(CompressorUpDown::kRatioAbove, 101.0f);
    rig.Set(CompressorUpDown::kThresholdBelow, -10.0f);
    rig.Set(CompressorUpDown::kRatioBelow, 101.0f);
    rig.Set(CompressorUpDown::kBelowEnabled, 1.0f);
    rig.Set(CompressorUpDown::kInputGain, 12.0f);
    rig.Set(CompressorUpDown::kOutputGain, -6.0f);
    rig.Set(CompressorUpDown::kAmount, 0.0f);
    rig.Render(-20.0, -3.0);
    EXPECT_EQ(rig.LastOutput(0), rig.leftIn);
    EXPECT_EQ(rig.LastOutput(1), rig.rightIn);
}

TEST(CompressorUpDown, MetersShowTheInputLevelAndTheLevelAfterTheGain)
{
    UpDownRig rig;
    rig.Set(CompressorUpDown::kThresholdAbove, -20.0f);
    rig.Set(CompressorUpDown::kRatioAbove, 4.0f);
    rig.Render(-8.0, -30.0);
    EXPECT_NEAR(rig.Meter(CompressorUpDown::kOutInputLevelL), -8.0, 0.05);
    EXPECT_NEAR(rig.Meter(CompressorUpDown::kOutOutputLevelL), -17.0, 0.05);
    EXPECT_NEAR(rig.Meter(CompressorUpDown::kOutInputLevelR), -30.0, 0.05);
    EXPECT_NEAR(rig.Meter(CompressorUpDown::kOutOutputLevelR), -30.0, 0.05);

    // Linked, one detector measures both sides: the right meters show what the left show.
    UpDownRig linked;
    linked.Set(CompressorUpDown::kThresholdAbove, -20.0f);
    linked.Set(CompressorUpDown::kRatioAbove, 4.0f);
    linked.band.SetParameterValue(CompressorUpDown::kStereoMode, 1.0f);
    linked.Render(-30.0, -8.0);
    EXPECT_NEAR(linked.GainDb(0), -9.0, 0.03);
    EXPECT_NEAR(linked.GainDb(1), -9.0, 0.03);
    EXPECT_NEAR(linked.Meter(CompressorUpDown::kOutInputLevelR), -8.0, 0.05);
    EXPECT_NEAR(linked.Meter(CompressorUpDown::kOutOutputLevelR), -17.0, 0.05);

    // Mono: nothing is measured on the right, which reads silence rather than full scale; the
    // right output mirrors the left rather than keeping what it held.
    UpDownRig mono;
    mono.Set(CompressorUpDown::kThresholdAbove, -20.0f);
    mono.Set(CompressorUpDown::kRatioAbove, 4.0f);
    std::fill(mono.harness.Output(1), mono.harness.Output(1) + UpDownTests::kBlock, 7.0f);
    mono.Render(-8.0, -8.0, false);
    EXPECT_NEAR(mono.GainDb(0), -9.0, 0.03);
    EXPECT_EQ(mono.LastOutput(1), mono.LastOutput(0));
    EXPECT_EQ(mono.Meter(CompressorUpDown::kOutInputLevelR), -80.0f);
    EXPECT_EQ(mono.Meter(CompressorUpDown::kOutOutputLevelR), -80.0f);
}
