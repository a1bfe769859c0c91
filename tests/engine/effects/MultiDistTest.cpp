#include "engine/effects/MultiDist.h"

#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace Orvessa::dsp {
namespace MultiDistTests {

constexpr uint32_t kFrames = 64;

double FromDb(double decibels)
{
    return std::pow(10.0, decibels / 20.0);
}

// A MultiDist with the rack's curve list (codes 0 to 12), oversampling and make-up as asked,
// rendered block by block from constant or computed inputs.
struct Rig
{
    explicit Rig(bool oversampling = false, bool makeUp = false)
    {
        dist.SetCurveCodes({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 });
        dist.SetParameterPlainValue(MultiDist::kDistType, 1.0f);
        dist.SetParameterValue(MultiDist::kConfUpsamp, oversampling ? 1.0f : 0.0f);
        dist.SetParameterValue(MultiDist::kAutoComp, makeUp ? 1.0f : 0.0f);
        dist.SetSampleRate(kFrames, 48000.0f);
    }

    void Set(uint32_t id, float plain) { dist.SetParameterPlainValue(id, plain); }
    void Switch(uint32_t id, bool on) { dist.SetParameterValue(id, on ? 1.0f : 0.0f); }

    // One block with input(i) on both audio inputs; the outputs start as `stale`.
    template <typename Input>
    void Block(Input input, float stale = 7.0f)
    {
        for (uint32_t i = 0; i < kFrames; ++i)
        {
            harness.Input(0)[i] = input(i);
            harness.Input(1)[i] = input(i);
        }
        for (uint32_t o = 0; o < 4; ++o)
            std::fill(harness.Output(o), harness.Output(o) + kFrames, stale);
        harness.Render(dist, kFrames);
        ++blocks;
    }
    void Constant(float value, int count = 1)
    {
        for (int b = 0; b < count; ++b)
            Block([value](uint32_t) { return value; });
    }
    float Out(uint32_t output, uint32_t i) { return harness.Output(output)[i]; }

    MultiDist dist;
    Orvessa::Test::ModuleHarness harness { MultiDist::kInputCount, MultiDist::kOutputCount, kFrames };
    uint32_t blocks = 0;
};

} // namespace MultiDistTests

using namespace MultiDistTests;

TARSYN_REGISTER_MODULE_SWEEP(MultiDist, { "MultiDist", [] { return std::make_unique<MultiDist>(); },
    MultiDist::kParamCount, 2 });

TEST(MultiDist, ParametersKeepTheirNamesRangesAndDefaults)
{
    MultiDist dist("Dist");
    const char* names[] = { "Stereo", "DistType", "Drive", "OutputGain", "AutoComp", "ConfFeedbackOn",
        "ConfGainStagingIn", "ConfGainStagingOut", "ConfAntiAl", "ConfUpsamp" };
    ASSERT_EQ(dist.mParams.size(), std::size(names));
    for (uint32_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(dist.mParams[i].mName, names[i]);
    const float defaults[] = { 1, 1, 0, 0, 1, 0, 0, 0, 0, 1 };
    for (uint32_t i = 0; i < std::size(defaults); ++i)
        EXPECT_EQ(dist.GetParameterPlainValue(i), defaults[i]) << names[i];
    dist.SetParameterValue(MultiDist::kDrive, 1.0f);
    EXPECT_EQ(dist.GetParameterPlainValue(MultiDist::kDrive), 60.0f);
    dist.SetParameterValue(MultiDist::kOutputGain, 0.0f);
    EXPECT_EQ(dist.GetParameterPlainValue(MultiDist::kOutputGain), -24.0f);
    dist.SetParameterValue(MultiDist::kConfGainStagingIn, 1.0f);
    EXPECT_EQ(dist.GetParameterPlainValue(MultiDist::kConfGainStagingIn), 60.0f);
}

TEST(MultiDist, DefaultCurveAtZeroDriveIsCurveOneWithItsMakeUp)
{
    Rig rig(false, true);
    const auto input = [](uint32_t i) { return 0.1f * std::sin(0.2f * static_cast<float>(i)); };
    rig.Block(input);
    EXPECT_EQ(rig.dist.GetCurveCode(), 1u);
    for (uint32_t i = 0; i < kFrames; ++i)
        ASSERT_NEAR(rig.Out(0, i), 2.0 * input(i) * FromDb(-5.496), 1e-5) << i;
    rig.Switch(MultiDist::kAutoComp, false);
    rig.Block(input);
    for (uint32_t i = 0; i < kFrames; ++i)
        ASSERT_NEAR(rig.Out(0, i), 2.0 * input(i), 1e-6) << i;
}

TEST(MultiDist, DriveAndStagingScaleTheCurveInputAndOutputGainScalesItsOutput)
{
    // Curve 2 is 2x up to 0.5, so a small input shows the drive factor exactly.
    const struct
    {
        float drive;
        float stagingIn;
        float outputGain;
        float stagingOut;
        double factor;
    } cases[] = {
        { 0.0f, 0.0f, 0.0f, 0.0f, 1.0 },
        { 60.0f, 0.0f, 0.0f, 0.0f, 1000.0 },
        { 40.0f, -20.0f, 0.0f, 0.0f, 10.0 },
        { 0.0f, 0.0f, -24.0f, 0.0f, 0.0630957 },
        { 20.0f, 0.0f, 3.0f, -9.0f, 10.0 * FromDb(-6.0) },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.Set(MultiDist::kDistType, 2.0f);
        rig.Set(MultiDist::kDrive, c.drive);
        rig.Set(MultiDist::kConfGainStagingIn, c.stagingIn);
        rig.Set(MultiDist::kOutputGain, c.outputGain);
        rig.Set(MultiDist::kConfGainStagingOut, c.stagingOut);
        rig.Constant(1e-4f);
        for (uint32_t i = 0; i < kFrames; i += 9)
            EXPECT_NEAR(rig.Out(0, i) / 2e-4, c.factor, c.factor * 1e-4) << c.drive << " " << c.stagingIn << " "
                                                                        << c.outputGain << " " << c.stagingOut;
    }
}

TEST(MultiDist, DriveGlidesFromBlockToBlock)
{
    Rig rig;
    rig.Set(MultiDist::kDistType, 2.0f);
    rig.Constant(1e-4f);
    rig.Set(MultiDist::kDrive, 40.0f);
    rig.Constant(1e-4f);
    const float first = rig.Out(0, 0) / 2e-4f;
    const float last = rig.Out(0, kFrames - 1) / 2e-4f;
    EXPECT_GT(first, 1.0f);
    EXPECT_LT(first, 2.0f);
    EXPECT_GT(last, first);
    EXPECT_LT(last, 100.0f);
    rig.Constant(1e-4f, 40);
    EXPECT_NEAR(rig.Out(0, kFrames - 1) / 2e-4f, 100.0f, 0.01f);
}

TEST(MultiDist, MakeUpFollowsTheTableAndClampsAtHighDrive)
{
    // Code 2's entries at 6 dB (entry 22) -9.569; 30 dB (entry 30) -14.945; +60 dB and beyond (entry 40) -15.843.
    const struct
    {
        float drive;
        float stagingIn;
        double makeUpDb;
    } cases[] = { { 30.0f, 0.0f, -14.945 }, { 60.0f, 0.0f, -15.843 }, { 60.0f, 60.0f, -15.843 } };
    for (const auto& c : cases)
    {
        Rig on(false, true);
        Rig off(false, false);
        for (Rig* rig : { &on, &off })
        {
            rig->Set(MultiDist::kDistType, 2.0f);
            rig->Set(MultiDist::kDrive, c.drive);
            rig->Set(MultiDist::kConfGainStagingIn, c.stagingIn);
            rig->Constant(0.3f, 3);
        }
        EXPECT_NEAR(on.Out(0, 10) / off.Out(0, 10), FromDb(c.makeUpDb), 1e-4) << c.drive << " + " << c.stagingIn;
        EXPECT_TRUE(std::isfinite(on.Out(0, 10)));
    }
}

TEST(MultiDist, MakeUpGlidesLinearlyOverOneBlock)
{
    Rig rig(false, true);
    rig.Set(MultiDist::kDistType, 2.0f);
    rig.Constant(0.3f, 2); // 1 out of the clip
    rig.Set(MultiDist::kDistType, 0.0f);
    rig.Constant(0.3f);
    // From curve 2's make-up at 0 dB to curve 0's, in 64 equal steps ending on the target.
    const double from = FromDb(-5.631);
    const double to = FromDb(-5.531);
    const double f0 = 1.1982393 * 3.0903327 * 0.3 / (1.0 + 3.0903327 * 0.3);
    for (uint32_t i = 0; i < kFrames; i += 7)
        EXPECT_NEAR(rig.Out(0, i), f0 * (from + (to - from) * (i + 1) / kFrames), 1e-5) << i;
}

TEST(MultiDist, OversampledConstantSettlesAtTheCurveValue)
{
    Rig rig(true, false);
    rig.Set(MultiDist::kDistType, 2.0f);
    rig.Constant(0.25f, 20);
    for (uint32_t i = 0; i < kFrames; ++i)
    {
        EXPECT_NEAR(rig.Out(0, i), 0.5f, 1e-4) << i;
        EXPECT_NEAR(rig.Out(1, i), 0.5f, 1e-4) << i;
    }
}

TEST(MultiDist, OversamplingLowersAliasingOfAHardClippedTone)
{
    // A 7 kHz tone hard-clipped at 48 kHz folds its fifth harmonic (35 kHz) back to 13 kHz;
    // oversampled, the harmonic lies in the stop band of the way down.
    const auto level = [](bool oversampling) {
        Rig rig(oversampling, false);
        rig.Set(MultiDist::kDistType, 2.0f);
        rig.Set(MultiDist::kDrive, 20.0f);
        std::vector<float> out;
        uint32_t n = 0;
        for (int b = 0; b < 150; ++b)
        {
            rig.Block([&n](uint32_t i) { return 0.5f * std::sin(2.0f * 3.14159265f * 7000.0f / 48000.0f * static_cast<float>(n + i)); });
            n += kFrames;
            out.insert(out.end(), rig.harness.Output(0), rig.harness.Output(0) + kFrames);
        }
        double re = 0.0, im = 0.0;
        for (size_t i = 4800; i < 9600; ++i)
        {
            re += out[i] * std::cos(2.0 * M_PI * 13000.0 / 48000.0 * static_cast<double>(i));
            im += out[i] * std::sin(2.0 * M_PI * 13000.0 / 48000.0 * static_cast<double>(i));
        }
        return 2.0 * std::hypot(re, im) / 4800.0;
    };
    EXPECT_LT(level(true), 0.01 * level(false));
}

TEST(MultiDist, MonoShapesTheLeftChannelAndMirrorsIt)
{
    Rig rig;
    rig.Set(MultiDist::kDistType, 2.0f);
    rig.dist.SetParameterValue(MultiDist::kStereo, 0.0f);
    rig.Block([](uint32_t i) { return 0.001f * static_cast<float>(i); });
    EXPECT_EQ(rig.dist.GetChannelCount(), 1u);
    for (uint32_t i = 0; i < kFrames; ++i)
    {
        EXPECT_NEAR(rig.Out(0, i), 0.002f * static_cast<float>(i), 1e-6);
        EXPECT_EQ(rig.Out(1, i), rig.Out(0, i));
    }
}

TEST(MultiDist, ChangingTheCurveUnderAntiAliasingDoesNotJump)
{
    {
        Rig rig;
        rig.Switch(MultiDist::kConfAntiAl, true);
        rig.Set(MultiDist::kDistType, 0.0f);
        uint32_t n = 0;
        const auto ramp = [&n](uint32_t i) { return 0.2f + 0.0005f * static_cast<float>(n + i); };
        for (int b = 0; b < 3; ++b, n += kFrames)
            rig.Block(ramp);
        rig.Set(MultiDist::kDistType, 3.0f);
        rig.Block(ramp);
        EXPECT_EQ(rig.dist.GetCurveCode(), 3u);
        const float x = ramp(0);
        EXPECT_NEAR(rig.Out(0, 0), ShapeCurve(3, x - 0.00025f), 1e-3);
    }
}

TEST(MultiDist, AntiAliasingOfAConstantGivesTheCurveValue)
{
    for (float level : { 0.3f, -0.8f, 1.7f })
    {
        Rig rig;
        rig.Switch(MultiDist::kConfAntiAl, true);
        rig.Set(MultiDist::kDistType, 4.0f);
        rig.Constant(level, 2);
        for (uint32_t i = 0; i < kFrames; ++i)
            ASSERT_EQ(rig.Out(0, i), ShapeCurve(4, level)) << level;
    }
}

TEST(MultiDist, FeedbackSendsTheShapedSignalAndAddsTheReturnAfterTheDrive)
{
    Rig rig(false, true);
    rig.Set(MultiDist::kDistType, 2.0f);
    rig.Set(MultiDist::kDrive, 6.0f);
    rig.Set(MultiDist::kOutputGain, -6.0f);
    rig.Switch(MultiDist::kConfFeedbackOn, true);
    rig.harness.FillInput(MultiDist::kLeftFeedbackReturn, 0.05f);
    rig.harness.FillInput(MultiDist::kRightFeedbackReturn, -0.05f);
    rig.Constant(0.05f, 2);
    const double driven = 0.05 * FromDb(6.0);
    for (uint32_t i = 0; i < kFrames; i += 5)
    {
        EXPECT_NEAR(rig.Out(2, i), 2.0 * (driven + 0.05), 1e-5);
        EXPECT_NEAR(rig.Out(3, i), 2.0 * (driven - 0.05), 1e-5);
        EXPECT_NEAR(rig.Out(0, i), rig.Out(2, i) * FromDb(-6.0) * FromDb(-9.569), 1e-5);
    }
    // An owner that connects neither the returns nor the sends: the returns are silence.
    BlockSpec& block = rig.harness.Block(kFrames);
    block.inputCount = 3;
    block.outputCount = 2;
    rig.dist.PrepareBlock(block);
    ASSERT_TRUE(rig.dist.ProcessBlock(block));
    EXPECT_NEAR(rig.Out(0, 8) / (FromDb(-6.0) * FromDb(-9.569)), 2.0 * driven, 1e-4);
}

TEST(MultiDist, AfterAResetSilenceStaysSilentAndTheFirstSoundHasNoSpike)
{
    for (uint32_t code = 0; code < 13; ++code)
    {
        for (bool antiAliasing : { false, true })
        {
            Rig rig(true, true);
            rig.Switch(MultiDist::kConfAntiAl, antiAliasing);
            rig.Set(MultiDist::kDistType, static_cast<float>(code));
            rig.Set(MultiDist::kDrive, 24.0f);
            rig.Block([](uint32_t i) { return std::sin(0.3f * static_cast<float>(i)); });
            rig.dist.ResetState(true);
            rig.Constant(0.0f);
            for (uint32_t i = 0; i < kFrames; ++i)
                ASSERT_EQ(rig.Out(0, i), 0.0f) << code << " " << antiAliasing;
            rig.Constant(1e-5f);
            for (uint32_t i = 0; i < kFrames; ++i)
                ASSERT_LT(std::fabs(rig.Out(0, i)), 0.1f) << code << " " << antiAliasing;
        }
    }
    // Curve 14 (sine folder) has F(0) != 0: a zeroed antiderivative would spike here.
    MultiDist dist;
    Orvessa::Test::ModuleHarness harness { MultiDist::kInputCount, MultiDist::kOutputCount, kFrames };
    dist.SetParameterPlainValue(MultiDist::kDistType, 14.0f);
    dist.SetParameterValue(MultiDist::kConfAntiAl, 1.0f);
    dist.SetParameterValue(MultiDist::kConfUpsamp, 0.0f);
    dist.SetSampleRate(kFrames, 48000.0f);
    harness.FillInput(0, 0.0f);
    harness.FillInput(1, 0.0f);
    harness.Render(dist, kFrames);
    dist.ResetState(true);
    harness.FillInput(0, 1e-3f);
    harness.FillInput(1, 1e-3f);
    harness.Render(dist, kFrames);
    for (uint32_t i = 0; i < kFrames; ++i)
        ASSERT_LT(std::fabs(harness.Output(0)[i]), 0.1f) << i;
}

TEST(MultiDist, CurveIndexesBeyondTheListHoldItsLastEntry)
{
    Rig rig;
    rig.dist.SetCurveCodes({ 4, 9 });
    EXPECT_EQ(rig.dist.mParams[MultiDist::kDistType].mStepCount, 2.0f);
    rig.dist.SetParameterPlainValue(MultiDist::kDistType, 7.0f);
    rig.Constant(0.1f);
    EXPECT_EQ(rig.dist.GetCurveCode(), 9u);
    MultiDist alone;
    EXPECT_EQ(alone.mParams[MultiDist::kDistType].mStepCount, 16.0f);
}

} // namespace Orvessa::dsp
