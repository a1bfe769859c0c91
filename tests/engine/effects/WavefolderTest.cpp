// The wave folder rendered offline: both folds at steady levels and the sine fold's harmonics
// against Bessel functions, the anti-aliased triangle against the mean of the fold over each
// step, the drive split and staging gains, the automatic gain tables, the held overload light,
// the feedback send and return, the wet mix and mono operation.

#include "engine/effects/Wavefolder.h"

#include "EffectRig.h"
#include "basictools/math/mapping/PotardMappingUtils.h"
#include "support/ModuleHarness.h"
#include "support/ParameterNames.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

using Orvessa::dsp::Wavefolder;

TARSYN_REGISTER_MODULE_SWEEP(Wavefolder, { "Wavefolder", [] { return std::make_unique<Wavefolder>(); }, Wavefolder::kParamCount, 2 });

namespace WavefolderTests {

using Rig = Orvessa::Test::EffectRig<Wavefolder>;

// The triangle with period 4 through (0, 0), (1, 1), (3, -1), by distance to the nearest peak.
double Triangle(double x)
{
    const double phase = x + 1.0 - 4.0 * std::floor((x + 1.0) / 4.0);
    return phase <= 2.0 ? phase - 1.0 : 3.0 - phase;
}

// The mean of the triangle between a and b, by Simpson's rule on a fine grid.
double TriangleMean(double a, double b)
{
    if (std::fabs(a - b) <= 1e-4)
        return Triangle(0.5 * (a + b));
    const int n = 4000;
    const double h = (b - a) / n;
    double sum = Triangle(a) + Triangle(b);
    for (int i = 1; i < n; ++i)
        sum += (i % 2 == 1 ? 4.0 : 2.0) * Triangle(a + i * h);
    return sum * h / 3.0 / (b - a);
}

enum class Fold
{
    Sine,
    Triangle
};

// Full wet, both channels, 0 dB everywhere; the fold at the base rate without anti-aliasing
// unless asked.
void FoldOnly(Rig& rig, Fold fold, bool oversampled = false, bool antiAliased = false)
{
    rig.effect.SetParameterPlainValue(Wavefolder::kWet, 1.0f);
    rig.effect.SetParameterPlainValue(Wavefolder::kStereo, 1.0f);
    rig.effect.SetParameterPlainValue(Wavefolder::kType, fold == Fold::Sine ? 0.0f : 1.0f);
    rig.effect.SetParameterPlainValue(Wavefolder::kUpsmp, oversampled ? 1.0f : 0.0f);
    rig.effect.SetParameterPlainValue(Wavefolder::kAntiAl, antiAliased ? 1.0f : 0.0f);
}

void DriveInDecibels(Rig& rig, float db)
{
    rig.effect.SetParameterContinuous(Wavefolder::kDrive, Orvessa::MappingTools::kCodeLinear, false, 0.0f, 48.0f, 1.0f, 0.5f);
    rig.effect.SetParameterPlainValue(Wavefolder::kDrive, db);
}

float SteadyOutput(Rig& rig, float level, size_t length = 2048)
{
    rig.Start();
    rig.Run(std::vector<float>(length, level));
    return rig.left.back();
}


TEST(Wavefolder, DeclaresItsParameters)
{
    Wavefolder folder;
    EXPECT_EQ(folder.mParams.size(), 12u);
    EXPECT_EQ(TestSupport::ParameterNameOf(folder, Wavefolder::kConfFeedbackOn), "Wavefolder_eConfFeedbackOn");
    EXPECT_EQ(folder.mParams[Wavefolder::kUpsmp].GetPlainValue(), 1.0f);
    EXPECT_EQ(folder.mParams[Wavefolder::kAntiAl].GetPlainValue(), 1.0f);
    EXPECT_NEAR(folder.mParams[Wavefolder::kConfGainStagingIn].NormalizedToPlain(0.0f), -60.0f, 1e-4);
    EXPECT_NEAR(folder.mParams[Wavefolder::kConfGainStagingOut].GetNormalizedValue(), 0.5f, 1e-6);
    EXPECT_EQ(folder.mParams[Wavefolder::kStereo].mType, Orvessa::dsp::ModuleParam::kTypeStepped);
}

TEST(Wavefolder, SteadyLevelsFoldOntoEitherCurveInEveryMode)
{
    struct Case
    {
        Fold fold;
        float level;
        double expected;
    };
    const Case cases[] = { { Fold::Triangle, 0.5f, 0.5 }, { Fold::Triangle, 1.5f, 0.5 }, { Fold::Triangle, 2.5f, -0.5 },
        { Fold::Triangle, 3.0f, -1.0 }, { Fold::Triangle, 4.0f, 0.0 }, { Fold::Triangle, -1.5f, -0.5 },
        { Fold::Triangle, 7.25f, -0.75 }, { Fold::Sine, 1.0f, 1.0 }, { Fold::Sine, 2.0f, 0.0 }, { Fold::Sine, 3.0f, -1.0 },
        { Fold::Sine, 0.5f, std::sin(std::numbers::pi / 4.0) }, { Fold::Sine, -1.3f, std::sin(-1.3 * std::numbers::pi / 2.0) } };
    for (const Case& c : cases)
    {
        for (int mode = 0; mode < 4; ++mode)
        {
            Rig rig;
            FoldOnly(rig, c.fold, (mode & 1) != 0, (mode & 2) != 0);
            const float tolerance = (mode & 1) != 0 ? 1e-4f : 1e-6f;
            EXPECT_NEAR(SteadyOutput(rig, c.level), c.expected, tolerance) << c.level << ", mode " << mode;
        }
    }
}

TEST(Wavefolder, SineFoldOfASineGivesTheBesselHarmonics)
{
    // sin(pi/2 a sin t) = 2 J1(pi a/2) sin t + 2 J3(pi a/2) sin 3t + ...
    for (double a : { 0.5, 1.0, 2.0, 3.5 })
    {
        Rig rig;
        FoldOnly(rig, Fold::Sine);
        rig.Start();
        rig.Run(Orvessa::Test::Sine(375.0, Rig::kRate, 8192, a));
        const double z = std::numbers::pi * a / 2.0;
        EXPECT_NEAR(Orvessa::Test::Magnitude(rig.left, Rig::kRate, 375.0), std::fabs(2.0 * std::cyl_bessel_j(1.0, z)), 2e-3) << a;
        EXPECT_NEAR(Orvessa::Test::Magnitude(rig.left, Rig::kRate, 1125.0), std::fabs(2.0 * std::cyl_bessel_j(3.0, z)), 2e-3) << a;
        EXPECT_NEAR(Orvessa::Test::Magnitude(rig.left, Rig::kRate, 1875.0), std::fabs(2.0 * std::cyl_bessel_j(5.0, z)), 2e-3) << a;
    }
}

TEST(Wavefolder, AntiAliasedTriangleIsTheFoldsMeanOverEachStep)
{
    // A ramp across many folds, with steps both long and below the threshold.
    std::vector<float> ramp;
    for (float x = -9.0f; x < 9.0f; x += 0.37f)
        ramp.push_back(x);
    for (int i = 0; i < 8; ++i)
        ramp.push_back(ramp.back() + 0.00003f);
    while (ramp.size() % Rig::kBlock != 0)
        ramp.push_back(ramp.back() - 0.61f);
    Rig rig;
    FoldOnly(rig, Fold::Triangle, false, true);
    rig.Start();
    rig.Run(ramp);
    for (size_t i = 1; i < ramp.size(); ++i)
        ASSERT_NEAR(rig.left[i], TriangleMean(ramp[i - 1], ramp[i]), 1e-5) << i << ": " << ramp[i - 1] << " to " << ramp[i];

    for (double x : { -997.3, -5.5, -1.0, 0.0, 0.7, 2.0, 13.1, 997.9 })
    {
        // The antiderivative from 0: whole periods add nothing and the fold is odd, so only
        // the rest of |x| after whole periods counts.
        const double rest = std::fmod(std::fabs(x), 4.0);
        EXPECT_NEAR(Wavefolder::TriangleIntegral(x), rest == 0.0 ? 0.0 : TriangleMean(0.0, rest) * rest, 1e-6) << x;
    }
}

TEST(Wavefolder, DriveSplitsAroundTheFoldAndStagingAddsToIt)
{
    // At 12 dB the fold sees 10^(15/20) of the input and its output is scaled by 10^(-3/20).
    {
        Rig rig;
        FoldOnly(rig, Fold::Triangle);
        DriveInDecibels(rig, 12.0f);
        const double folded = Triangle(0.1 * std::pow(10.0, 15.0 / 20.0));
        EXPECT_NEAR(SteadyOutput(rig, 0.1f), folded * std::pow(10.0, -3.0 / 20.0), 1e-5);
    }
    // 6 dB of staging at 0 dB of drive is 6 dB of drive, automatic gain included; staging out
    // is output gain.
    std::vector<float> levels;
    for (int variant = 0; variant < 2; ++variant)
    {
        Rig rig;
        FoldOnly(rig, Fold::Sine, true, true);
        DriveInDecibels(rig, variant == 0 ? 6.0f : 0.0f);
        rig.effect.SetParameterValue(Wavefolder::kAutoComp, 1.0f);
        rig.effect.SetParameterPlainValue(Wavefolder::kConfGainStagingIn, variant == 0 ? 0.0f : 6.0f);
        rig.effect.SetParameterPlainValue(Wavefolder::kConfGainStagingOut, -6.0f);
        levels.push_back(SteadyOutput(rig, 0.3f));
    }
    EXPECT_FLOAT_EQ(levels[0], levels[1]);
    const double expected = std::sin(std::numbers::pi / 2.0 * 0.3 * std::pow(10.0, 7.5 / 20.0)) * std::pow(10.0, -1.5 / 20.0)
        * std::pow(10.0, (-7.00587 - 6.0) / 20.0);
    EXPECT_NEAR(levels[0], expected, 1e-4);
}

TEST(Wavefolder, AutomaticGainReadsThePerCurveTable)
{
    struct Case
    {
        Fold fold;
        float driveDb;
        double gainDb;
    };
    const Case cases[] = { { Fold::Triangle, 0.0f, 0.0 }, { Fold::Sine, 0.0f, -3.29832 },
        { Fold::Sine, 10.0f, -8.0698 + (-8.72657 + 8.0698) / 3.0 }, { Fold::Triangle, 48.0f, -1.51126 },
        { Fold::Sine, -60.0f, 53.754 } };
    for (const Case& c : cases)
        EXPECT_NEAR(Wavefolder::AutoGainDb(c.driveDb, c.fold == Fold::Sine), c.gainDb, 1e-4) << c.driveDb;
    // Past both ends the table holds its end entries.
    EXPECT_NEAR(Wavefolder::AutoGainDb(500.0f, false), 1.35192, 1e-5);
    EXPECT_NEAR(Wavefolder::AutoGainDb(-500.0f, true), 53.754, 1e-5);
    EXPECT_NEAR(Wavefolder::AutoGainDb(std::nanf(""), true), 53.754, 1e-5);

    // Through the module: the gain is the ratio of the outputs with and without it.
    for (const Case& c : { cases[1], cases[2] })
    {
        float level[2];
        for (int on = 0; on < 2; ++on)
        {
            Rig rig;
            FoldOnly(rig, c.fold);
            DriveInDecibels(rig, c.driveDb);
            rig.effect.SetParameterValue(Wavefolder::kAutoComp, static_cast<float>(on));
            level[on] = SteadyOutput(rig, 0.01f);
        }
        EXPECT_NEAR(20.0 * std::log10(level[1] / level[0]), c.gainDb, 1e-3) << c.driveDb;
    }
}

TEST(Wavefolder, AutomaticGainRampsFromWhereItStoppedWithinOneBlock)
{
    Rig rig;
    FoldOnly(rig, Fold::Sine);
    rig.effect.SetParameterValue(Wavefolder::kAutoComp, 1.0f);
    rig.Start();
    rig.Run(std::vector<float>(256, 0.01f));
    const float sineGain = rig.effect.GetAutoGain();
    EXPECT_NEAR(sineGain, std::pow(10.0, -3.29832 / 20.0), 1e-5);
    rig.effect.SetParameterValue(Wavefolder::kAutoComp, 0.0f);
    rig.effect.SetParameterPlainValue(Wavefolder::kType, 1.0f);
    rig.Run(std::vector<float>(256, 0.01f));
    EXPECT_EQ(rig.effect.GetAutoGain(), sineGain);
    rig.effect.SetParameterValue(Wavefolder::kAutoComp, 1.0f);
    rig.left.clear();
    rig.Run(std::vector<float>(Rig::kBlock, 0.01f));
    // One block's linear ramp from the stored sine gain to the triangle's 0 dB.
    const double step = (1.0 - sineGain) / Rig::kBlock;
    EXPECT_NEAR(rig.left[0], 0.01 * (sineGain + step), 1e-6);
    EXPECT_NEAR(rig.left[Rig::kBlock - 1], 0.01, 1e-6);
}

TEST(Wavefolder, OverloadIsHeldForAboutFiftyMilliseconds)
{
    Rig rig;
    FoldOnly(rig, Fold::Sine, true);
    rig.Start();
    const uint32_t hold = rig.effect.GetHoldBlocks();
    EXPECT_EQ(hold, 2400u / Rig::kBlock);
    rig.Run(std::vector<float>(Rig::kBlock * 3, 0.5f));
    EXPECT_EQ(rig.effect.GetParameterValue(Wavefolder::kOverload), 0.0f);
    rig.Run(std::vector<float>(Rig::kBlock, 1.5f));
    EXPECT_EQ(rig.effect.GetParameterValue(Wavefolder::kOverload), 1.0f);
    uint32_t litBlocks = 1;
    for (; litBlocks < 200; ++litBlocks)
    {
        rig.Run(std::vector<float>(Rig::kBlock, 0.0f));
        if (rig.effect.GetParameterValue(Wavefolder::kOverload) == 0.0f)
            break;
    }
    EXPECT_GE(litBlocks, 1u);
    EXPECT_LE(litBlocks, hold + 1);

    // Prepared for blocks of no frames there is nothing to hold over, and nothing divides by 0.
    Wavefolder unprepared;
    unprepared.SetSampleRate(0, 48000.0f);
    EXPECT_EQ(unprepared.GetHoldBlocks(), 0u);
}

TEST(Wavefolder, FeedbackSendsTheFoldAndAddsTheReturns)
{
    using Orvessa::Test::ModuleHarness;
    for (bool feedback : { false, true })
    {
        for (uint32_t inputs : { 4u, 6u })
        {
            Wavefolder folder;
            ModuleHarness harness(6, 4, 64);
            folder.SetParameterPlainValue(Wavefolder::kWet, 1.0f);
            folder.SetParameterPlainValue(Wavefolder::kStereo, 1.0f);
            folder.SetParameterPlainValue(Wavefolder::kType, 1.0f);
            folder.SetParameterPlainValue(Wavefolder::kUpsmp, 0.0f);
            folder.SetParameterValue(Wavefolder::kConfFeedbackOn, feedback ? 1.0f : 0.0f);
            folder.SetSampleRate(64, 48000.0f);
            harness.FillInput(0, 0.25f);
            harness.FillInput(1, -0.25f);
            harness.FillInput(4, 1.0f);
            harness.FillInput(5, 0.5f);
            harness.FillInput(2, 0.0f);
            harness.FillInput(3, 0.0f);
            for (uint32_t o = 2; o < 4; ++o)
                std::fill(harness.Output(o), harness.Output(o) + 64, 9.0f);
            harness.Block(64).inputCount = inputs;
            harness.Render(folder, 64);
            // Triangle fold of 0.25 + 1 and of -0.25 + 0.5 with the returns in.
            const bool returned = feedback && inputs == 6;
            const float left = returned ? 0.75f : 0.25f;
            const float right = returned ? 0.25f : -0.25f;
            EXPECT_NEAR(harness.Output(0)[63], left, 1e-5) << feedback << inputs;
            EXPECT_NEAR(harness.Output(1)[63], right, 1e-5) << feedback << inputs;
            EXPECT_EQ(harness.Output(2)[63], feedback ? harness.Output(0)[63] : 9.0f);
            EXPECT_EQ(harness.Output(3)[63], feedback ? harness.Output(1)[63] : 9.0f);
        }
    }
}

TEST(Wavefolder, DryAndMonoLeaveTheSignalAlone)
{
    const std::vector<float> noise = Orvessa::Test::Noise(1024, 4);
    {
        Rig rig;
        rig.effect.SetParameterPlainValue(Wavefolder::kStereo, 1.0f);
        rig.effect.SetParameterPlainValue(Wavefolder::kDrive, 1.0f);
        rig.Start();
        rig.Run(noise);
        EXPECT_EQ(rig.left, noise);
        EXPECT_EQ(rig.right, noise);
    }
    {
        Rig rig;
        rig.effect.SetParameterPlainValue(Wavefolder::kWet, 1.0f);
        rig.Start();
        std::fill(rig.harness.Output(1), rig.harness.Output(1) + Rig::kBlock, 7.0f);
        rig.Run(noise);
        EXPECT_EQ(rig.effect.GetChannelCount(), 1u);
        EXPECT_TRUE(std::all_of(rig.right.begin(), rig.right.end(), [](float v) { return v == 7.0f; }));
    }
}

} // namespace WavefolderTests
