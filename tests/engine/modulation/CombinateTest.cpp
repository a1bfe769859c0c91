// The combiner of two modulation values: every operation against its formula, the amount's
// slew and modulation, the lag, the remap through its curve, the limit and the lifecycle.

#include "engine/modulation/Combinate.h"

#include "engine/framework/ParamNameWriter.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHarness.h"
#include "support/ParameterNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using Orvessa::dsp::Combinate;
using Orvessa::dsp::CombinateOperation;
using Orvessa::Test::ModuleHarness;

namespace {

constexpr float kCombinateRate = 44100.0f;
constexpr uint32_t kCombinateFrames = 44;
using MapFunction = Combinate::MapFunction;

// The lag's coefficient per block for an amount j, from the documented curve: the time runs
// from 0 to 5 s as 5 (e^(4.3945 j) - 1) / (e^4.3945 - 1).
double LagCoefficient(double j, double rate = kCombinateRate, double frames = kCombinateFrames)
{
    const double time = std::max(5.0 * std::expm1(4.3945 * j) / std::expm1(4.3945), 1e-12);
    return 1.0 - std::exp(-5.0 * frames / (time * rate));
}

double Limit(double r)
{
    return std::isnan(r) ? -1.0 : std::min(std::max(r, -1.0), 1.0);
}

// The first block's result for a freshly prepared mixer (amount snapped, lag starting at 0),
// with the remap curve a straight line from (0, 0) to (1, 1).
double Formula(int op, double a, double b, double j)
{
    switch (op)
    {
    case 0: return Limit((a + j * b) * 0.5);
    case 1: return Limit((a - j * b) * 0.5);
    case 2: return Limit(a * (j * b + 1.0 - j));
    case 3: return Limit(a * 0.5 / std::max(j + b, 1e-6));
    case 4: return Limit(a + j * (b - a));
    case 5: return Limit(a * LagCoefficient(j));
    case 6: return Limit(std::max(j, a));
    case 7: return Limit((1.0 - j) * a + j);
    case 8: return Limit(a + j * (std::min(std::max(a, 0.0), 1.0) - a));
    default: return 0.0;
    }
}

struct MixerRig
{
    Combinate mixer { "Combinate" };
    ModuleHarness harness { 3, 1, 64 };

    void Prepare(float rate = kCombinateRate, uint32_t frames = kCombinateFrames)
    {
        mFrames = frames;
        mixer.SetSampleRate(frames, rate);
    }
    void Set(uint32_t index, float plain) { mixer.SetParameterPlainValue(index, plain); }
    void StraightCurve(float endLevel = 1.0f)
    {
        Set(MapFunction::kLastActivePointIndex, 1.0f);
        Set(MapFunction::PointX(1), 1.0f);
        Set(MapFunction::PointY(1), endLevel);
        Set(MapFunction::Tension(0), 0.0f);
    }
    void Modulate(float amount)
    {
        harness.SetInputActive(Combinate::kInputAmount, true);
        harness.FillInput(Combinate::kInputAmount, amount);
    }
    float Run(float a, float b = 0.0f)
    {
        harness.FillInput(Combinate::kInputA, a);
        harness.FillInput(Combinate::kInputB, b);
        harness.Render(mixer, mFrames);
        return harness.Output(0)[0];
    }

    uint32_t mFrames = kCombinateFrames;
};

} // namespace

TARSYN_REGISTER_MODULE_SWEEP(Combinate,
    { "Combinate", [] { return std::make_unique<Combinate>("Combinate"); }, Combinate::kParamCount, 0 });

TEST(Combinate, LaysOutTheCurveThenItsOwnParameters)
{
    Combinate mixer("Combinate");
    EXPECT_EQ(mixer.GetParameterCount(), 69u);
    EXPECT_EQ(mixer.mNumInputs, 3u);
    EXPECT_EQ(mixer.mNumOutputs, 1u);
    EXPECT_EQ(TestSupport::ParameterNameOf(mixer, 0), "Combinate_MapFunction_LastActivePointIndex");
    EXPECT_EQ(TestSupport::ParameterNameOf(mixer, 41), "Combinate_MapFunction_Tension11");
    EXPECT_EQ(TestSupport::ParameterNameOf(mixer, 65), "Combinate_MapFunction_RandomY12");
    EXPECT_EQ(TestSupport::ParameterNameOf(mixer, 66), "Combinate_Operation");
    EXPECT_EQ(TestSupport::ParameterNameOf(mixer, 67), "Combinate_Amount");
    EXPECT_EQ(TestSupport::ParameterNameOf(mixer, 68), "Combinate_BipolarRemap");
    EXPECT_EQ(mixer.GetMapFunction().GetParameterPlainValue(MapFunction::kScale), 1.0f);
    EXPECT_EQ(mixer.GetMapFunction().GetParameterPlainValue(MapFunction::kLastActivePointIndex), 2.0f);
    EXPECT_EQ(mixer.GetParameterValue(Combinate::kOperation), 0.0f);
    EXPECT_EQ(mixer.GetParameterValue(Combinate::kAmount), 0.0f);
    // Nine operation steps: the last one is the remap.
    mixer.SetParameterValue(Combinate::kOperation, 1.0f);
    EXPECT_EQ(mixer.GetParameterRecord(Combinate::kOperation)->GetPlainValue(), 8.0f);
}

TEST(Combinate, EachOperationFollowsItsFormula)
{
    // 1e-7 shows the division floor: 1e-7 * 0.5 / 1e-6 stays inside the limit.
    const float as[] = { 0.6f, -0.4f, 1.0f, 0.0f, 1e-7f };
    const float bs[] = { 0.5f, -0.8f, 0.0f };
    const float js[] = { 0.0f, 0.3f, 1.0f };
    for (int op = 0; op <= 8; ++op)
    {
        for (float a : as)
        {
            for (float b : bs)
            {
                for (float j : js)
                {
                    MixerRig rig;
                    rig.StraightCurve();
                    rig.Set(Combinate::kOperation, static_cast<float>(op));
                    rig.Set(Combinate::kAmount, j);
                    rig.Prepare();
                    const double expected = Formula(op, a, b, j);
                    EXPECT_NEAR(rig.Run(a, b), expected, 1e-6)
                        << "operation " << op << " A " << a << " B " << b << " J " << j;
                    EXPECT_NEAR(rig.mixer.GetLastOutput(), expected, 1e-6);
                }
            }
        }
    }
}

TEST(Combinate, AmountSlewsAcrossItsRangeInTenMilliseconds)
{
    MixerRig rig;
    rig.Set(Combinate::kOperation, static_cast<float>(CombinateOperation::Crossfade));
    rig.Prepare();
    EXPECT_EQ(rig.Run(0.0f, 1.0f), 0.0f);

    // 44 samples at 44.1 kHz: 44 / 441 of the range per block, the whole range in the 11th.
    rig.Set(Combinate::kAmount, 1.0f);
    for (int block = 1; block <= 11; ++block)
    {
        const float j = rig.Run(0.0f, 1.0f);
        EXPECT_NEAR(j, std::min(block * 44.0 / 441.0, 1.0), 1e-5) << block;
        if (block == 10)
        {
            EXPECT_LT(j, 1.0f);
        }
    }
    EXPECT_EQ(rig.Run(0.0f, 1.0f), 1.0f);

    // Right after a reset the amount takes its new value at once.
    rig.Set(Combinate::kAmount, 0.2f);
    rig.mixer.SetActive(true);
    EXPECT_NEAR(rig.Run(0.0f, 1.0f), 0.2f, 1e-7f);
    rig.Set(Combinate::kAmount, 0.9f);
    rig.mixer.SetSampleRate(kCombinateFrames, kCombinateRate);
    EXPECT_NEAR(rig.Run(0.0f, 1.0f), 0.9f, 1e-7f);
}

TEST(Combinate, AmountInputAddsWhenItsChannelIsActive)
{
    struct Case
    {
        bool active;
        float modulation;
        float expected;
    };
    for (const Case& c : std::vector<Case> { { true, 0.5f, 0.7f }, { false, 0.5f, 0.2f }, { true, 0.9f, 1.0f },
             { true, -0.5f, 0.0f } })
    {
        MixerRig rig;
        rig.Set(Combinate::kOperation, static_cast<float>(CombinateOperation::Crossfade));
        rig.Set(Combinate::kAmount, 0.2f);
        rig.Prepare();
        rig.harness.FillInput(Combinate::kInputAmount, c.modulation);
        rig.harness.SetInputActive(Combinate::kInputAmount, c.active);
        EXPECT_NEAR(rig.Run(0.0f, 1.0f), c.expected, 1e-6f) << c.active << " " << c.modulation;
    }
}

TEST(Combinate, SwitchingToLagGlidesFromTheLastOutput)
{
    MixerRig rig;
    rig.Set(Combinate::kOperation, static_cast<float>(CombinateOperation::Crossfade));
    rig.Set(Combinate::kAmount, 0.5f);
    rig.Prepare();
    EXPECT_NEAR(rig.Run(0.7f, 0.7f), 0.7f, 1e-7f);

    rig.Set(Combinate::kOperation, static_cast<float>(CombinateOperation::Lag));
    const double c = LagCoefficient(0.5);
    for (int block = 1; block <= 20; ++block)
        EXPECT_NEAR(rig.Run(0.0f, 0.7f), 0.7 * std::pow(1.0 - c, block), 1e-6) << block;

    // With no amount the lag follows its input exactly.
    rig.Set(Combinate::kAmount, 0.0f);
    rig.mixer.SetActive(true);
    EXPECT_EQ(rig.Run(-0.35f), -0.35f);
    EXPECT_EQ(rig.Run(0.8f), 0.8f);
}

TEST(Combinate, FullAmountLagCoversItsStepInFiveSeconds)
{
    MixerRig rig;
    rig.Set(Combinate::kOperation, static_cast<float>(CombinateOperation::Lag));
    rig.Set(Combinate::kAmount, 1.0f);
    rig.Prepare(48000.0f, 48);
    const int blocks = 5 * 48000 / 48;
    float out = 0.0f;
    for (int block = 0; block < blocks; ++block)
        out = rig.Run(1.0f);
    EXPECT_NEAR(out, 1.0 - std::exp(-5.0), 1e-4);
}

TEST(Combinate, ResetForgetsTheLastOutputAndTheLag)
{
    MixerRig rig;
    rig.Set(Combinate::kOperation, static_cast<float>(CombinateOperation::Lag));
    rig.Set(Combinate::kAmount, 0.5f);
    rig.Prepare();
    for (int block = 0; block < 50; ++block)
        rig.Run(1.0f);
    EXPECT_GT(rig.mixer.GetLastOutput(), 0.3f);
    rig.mixer.SetActive(false);
    EXPECT_EQ(rig.mixer.GetLastOutput(), 0.0f);
    EXPECT_NEAR(rig.Run(1.0f), LagCoefficient(0.5), 1e-6);
}

TEST(Combinate, RemapCrossfadesToTheCurve)
{
    MixerRig rig;
    rig.StraightCurve(0.5f);
    rig.Set(Combinate::kOperation, static_cast<float>(CombinateOperation::Remap));
    rig.Set(Combinate::kAmount, 1.0f);
    rig.Prepare();
    EXPECT_NEAR(rig.Run(0.6f), 0.3f, 1e-7f);
    // The curve reports where the input fell, in the copy's own child.
    EXPECT_NEAR(rig.mixer.GetParameterValue(MapFunction::kFeedbackPositionInSegment), 0.6f, 1e-7f);

    // A changed point reaches the curve in the next block.
    rig.Set(MapFunction::PointY(1), 1.0f);
    EXPECT_NEAR(rig.Run(0.6f), 0.6f, 1e-7f);
    rig.Set(MapFunction::kBipolar, 1.0f);
    EXPECT_NEAR(rig.Run(0.6f), 0.2f, 1e-6f);
}

TEST(Combinate, BipolarRemapOfAStraightCurveGivesTheInputBack)
{
    MixerRig rig;
    rig.StraightCurve();
    rig.Set(Combinate::kOperation, static_cast<float>(CombinateOperation::Remap));
    rig.Set(Combinate::kAmount, 1.0f);
    rig.Set(Combinate::kBipolarRemap, 1.0f);
    rig.Prepare();
    for (float a : { -1.0f, -0.5f, 0.0f, 0.3f, 1.0f })
        EXPECT_NEAR(rig.Run(a), a, 1e-6f) << a;

    // Unipolar, negative inputs fall below the curve's start.
    rig.Set(Combinate::kBipolarRemap, 0.0f);
    EXPECT_NEAR(rig.Run(-0.5f), 0.0f, 1e-7f);
}

TEST(Combinate, UnknownOperationsAndNaNResults)
{
    struct Case
    {
        float operation;
        float inOutput;
        float expected;
    };
    // Mended: operations outside 0..8, written as plain values, give silence, whatever the output
    // buffer held before.
    for (const Case& c : std::vector<Case> { { 9.0f, 0.3f, 0.0f }, { 9.0f, 5.0f, 0.0f }, { -3.0f, -0.25f, 0.0f },
             { std::numeric_limits<float>::quiet_NaN(), 0.4f, 0.0f }, { 1e30f, 0.1f, 0.0f } })
    {
        MixerRig rig;
        rig.Set(Combinate::kOperation, c.operation);
        rig.Prepare();
        rig.harness.Output(0)[0] = c.inOutput;
        EXPECT_EQ(rig.Run(0.5f, 0.5f), c.expected) << c.operation;
    }

    MixerRig rig;
    rig.Set(Combinate::kOperation, static_cast<float>(CombinateOperation::Add));
    rig.Prepare();
    EXPECT_EQ(rig.Run(std::numeric_limits<float>::quiet_NaN(), 0.0f), -1.0f);
    EXPECT_EQ(rig.Run(std::numeric_limits<float>::infinity(), 0.0f), 1.0f);
}

// Mended: an infinite input used to leave the lag at NaN (and the output at -1) for good.
TEST(Combinate, LagRecoversFromNonFiniteInput)
{
    MixerRig rig;
    rig.Set(Combinate::kOperation, static_cast<float>(CombinateOperation::Lag));
    rig.Set(Combinate::kAmount, 0.5f);
    rig.Prepare();
    rig.Run(std::numeric_limits<float>::infinity());
    rig.Run(std::numeric_limits<float>::quiet_NaN());
    float out = 0.0f;
    for (int block = 0; block < 2000; ++block)
        out = rig.Run(0.5f);
    EXPECT_NEAR(out, 0.5f, 1e-3f);
}

TEST(Combinate, OutputsNothingBeforePreparation)
{
    MixerRig rig;
    rig.Set(Combinate::kOperation, static_cast<float>(CombinateOperation::CrossfadeToOne));
    rig.Set(Combinate::kAmount, 1.0f);
    rig.harness.Output(0)[0] = 0.5f;
    EXPECT_EQ(rig.Run(0.5f, 0.5f), 0.0f);
}

TEST(Combinate, BlocksDoNotAllocate)
{
    MixerRig rig;
    rig.StraightCurve();
    rig.Set(Combinate::kAmount, 0.5f);
    rig.Prepare();
    for (auto op : { CombinateOperation::Remap, CombinateOperation::Lag, CombinateOperation::Divide })
    {
        rig.Set(Combinate::kOperation, static_cast<float>(op));
        EXPECT_NO_ALLOCATION(rig.Run(0.3f, 0.2f), rig.Run(-0.3f, 0.1f));
    }
}
