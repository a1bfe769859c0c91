// The cubic shaper rendered offline: steady levels and sine amplitudes against the curve, the
// whole oversampled, anti-aliased chain against a double-precision model, the automatic gain at
// a few drives, the wet mix, mono operation and the overload light.

#include "engine/effects/Waveshaper.h"

#include "EffectRig.h"
#include "basictools/math/mapping/PotardMappingUtils.h"
#include "support/ModuleHarness.h"
#include "support/ParameterNames.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

using Orvessa::dsp::Waveshaper;

TARSYN_REGISTER_MODULE_SWEEP(Waveshaper, { "Waveshaper", [] { return std::make_unique<Waveshaper>(); }, Waveshaper::kParamCount, 2 });

namespace WaveshaperTests {

using Rig = Orvessa::Test::EffectRig<Waveshaper>;

double CubicCurve(double x)
{
    return x >= 1.0 ? 1.0 : x <= -1.0 ? -1.0 : 1.5 * x - 0.5 * x * x * x;
}

double CubicIntegral(double x)
{
    return std::fabs(x) >= 1.0 ? std::fabs(x) - 0.375 : 0.75 * x * x - 0.125 * x * x * x * x;
}

// The oversampling low-pass as the ratio of its polynomials, in direct form I.
struct DirectFormLowPass
{
    explicit DirectFormLowPass(double gain) : g(gain) {}
    double Process(double v)
    {
        static constexpr std::array<double, 5> b { 1.0, 4.0, 6.0, 4.0, 1.0 };
        static constexpr std::array<double, 5> a { 1.0, -1.151526, 1.3424125, -0.762187, 0.26461843 };
        std::rotate(x.rbegin(), x.rbegin() + 1, x.rend());
        x[0] = v;
        double y0 = 0.0;
        for (size_t k = 0; k < 5; ++k)
            y0 += g * b[k] * x[k];
        for (size_t k = 1; k < 5; ++k)
            y0 -= a[k] * y[k - 1];
        std::rotate(y.rbegin(), y.rbegin() + 1, y.rend());
        y[0] = y0;
        return y0;
    }
    double g;
    std::array<double, 5> x {};
    std::array<double, 4> y {};
};

// The shaper chain in double precision, with or without the antiderivative step.
std::vector<double> ModelChain(const std::vector<float>& in, bool antiAliased)
{
    DirectFormLowPass up(0.086664736);
    DirectFormLowPass down(0.043332368);
    double previous = 0.0;
    const auto shape = [&](double a, double b) {
        if (!antiAliased)
            return CubicCurve(a);
        if (std::fabs(a - b) > 1e-4)
            return (CubicIntegral(a) - CubicIntegral(b)) / (a - b);
        return CubicCurve(0.5 * (a + b));
    };
    std::vector<double> out;
    for (float v : in)
    {
        const double u1 = up.Process(v);
        const double u2 = up.Process(0.0);
        const double y1 = shape(u1, previous);
        const double y2 = shape(u2, u1);
        previous = u2;
        out.push_back(down.Process(y1));
        down.Process(y2);
    }
    return out;
}

double WorstDifference(const std::vector<float>& got, const std::vector<double>& expected)
{
    double worst = 0.0;
    for (size_t i = 0; i < expected.size(); ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(got[i]) - expected[i]));
    return worst;
}

// Full wet, both channels, 0 dB of drive and output gain (the raw ranges read as dB).
void ShapeOnly(Rig& rig)
{
    rig.effect.SetParameterPlainValue(Waveshaper::kWet, 1.0f);
    rig.effect.SetParameterPlainValue(Waveshaper::kStereo, 1.0f);
}

// Drive over 0..48 dB as the distortion module ranges it.
void DriveInDecibels(Rig& rig, float db)
{
    rig.effect.SetParameterContinuous(Waveshaper::kDrive, Orvessa::MappingTools::kCodeLinear, false, 0.0f, 48.0f, 1.0f, 0.5f);
    rig.effect.SetParameterPlainValue(Waveshaper::kDrive, db);
}


TEST(Waveshaper, DeclaresItsParameters)
{
    Waveshaper shaper;
    EXPECT_EQ(shaper.mParams.size(), 6u);
    EXPECT_EQ(TestSupport::ParameterNameOf(shaper, Waveshaper::kDrive), "Waveshaper_Drive");
    EXPECT_EQ(TestSupport::ParameterNameOf(shaper, Waveshaper::kAutoComp), "Waveshaper_AutoComp");
    EXPECT_EQ(shaper.mParams[Waveshaper::kStereo].mType, Orvessa::dsp::ModuleParam::kTypeStepped);
    EXPECT_EQ(shaper.mParams[Waveshaper::kStereo].NormalizedToPlain(0.6f), 1.0f);
    EXPECT_EQ(shaper.GetChannelCount(), 1u);
}

TEST(Waveshaper, SteadyLevelsSettleOnTheCurve)
{
    for (float level : { 0.1f, 0.25f, 0.5f, 0.8f, 1.0f, 1.5f, 4.0f, -0.5f, -0.9f, -3.0f })
    {
        Rig rig;
        ShapeOnly(rig);
        rig.Start();
        rig.Run(std::vector<float>(4096, level), std::vector<float>(4096, -level));
        EXPECT_NEAR(rig.left.back(), CubicCurve(level), 1e-4) << level;
        EXPECT_NEAR(rig.right.back(), CubicCurve(-level), 1e-4) << level;
    }
}

TEST(Waveshaper, SineAmplitudesGiveTheCurvesFundamentalAndThirdHarmonic)
{
    // (1.5 a sin - 0.5 a^3 sin^3) = (1.5 a - 0.375 a^3) sin + 0.125 a^3 sin(3 wt).
    for (double a : { 0.2, 0.5, 0.8, 1.0 })
    {
        Rig rig;
        ShapeOnly(rig);
        rig.Start();
        rig.Run(Orvessa::Test::Sine(187.5, Rig::kRate, 16384, a));
        const std::vector<float> steady(rig.left.begin() + 4096, rig.left.end());
        EXPECT_NEAR(Orvessa::Test::Magnitude(steady, Rig::kRate, 187.5), 1.5 * a - 0.375 * a * a * a, 2e-3) << a;
        EXPECT_NEAR(Orvessa::Test::Magnitude(steady, Rig::kRate, 562.5), 0.125 * a * a * a, 2e-3) << a;
        EXPECT_LT(Orvessa::Test::Magnitude(steady, Rig::kRate, 937.5), 1e-3) << a;
    }
}

TEST(Waveshaper, OversampledChainFollowsTheAntiderivativeModel)
{
    // A hot tone high in the band with noise on top: the antiderivative step changes this signal
    // a lot, so a shaper without it (or with another filter) cannot stay near the model.
    std::vector<float> in = Orvessa::Test::Sine(9100.0, Rig::kRate, 4096, 2.5);
    const std::vector<float> noise = Orvessa::Test::Noise(4096, 5);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] += 0.5f * noise[i];
    Rig rig;
    ShapeOnly(rig);
    rig.Start();
    rig.Run(in);
    EXPECT_LT(WorstDifference(rig.left, ModelChain(in, true)), 2e-3);
    EXPECT_GT(WorstDifference(rig.left, ModelChain(in, false)), 0.02);
}

TEST(Waveshaper, CloseNeighboursUseTheCurveAtTheirMidpoint)
{
    struct Case
    {
        float a;
        float b;
        double expected;
    };
    const Case cases[] = {
        { 0.5f, 0.50005f, CubicCurve(0.500025) },
        { -0.3f, -0.30008f, CubicCurve(-0.30004) },
        { 1.5f, 1.50005f, 1.0 },
        { -1.2f, -1.19995f, -1.0 },
        { 0.3f, 0.7f, (CubicIntegral(0.3) - CubicIntegral(0.7)) / (0.3 - 0.7) },
        { 2.0f, -2.0f, 0.0 },
        { 3.0f, 1.0f, 1.0 },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Waveshaper::AntiAliased(c.a, c.b), c.expected, 1e-5) << c.a << " after " << c.b;
}

TEST(Waveshaper, AutomaticGainFollowsTheDrive)
{
    struct Case
    {
        float driveDb;
        double gainDb;
    };
    for (const Case& c : { Case { 0.0f, -2.939394 }, Case { 24.0f, -12.358 }, Case { 48.0f, -13.25 } })
    {
        std::array<float, 2> level {};
        for (bool on : { false, true })
        {
            Rig rig;
            ShapeOnly(rig);
            DriveInDecibels(rig, c.driveDb);
            rig.effect.SetParameterValue(Waveshaper::kAutoComp, on ? 1.0f : 0.0f);
            rig.Start();
            rig.Run(std::vector<float>(2048, 0.002f));
            level[on ? 1 : 0] = rig.left.back();
        }
        EXPECT_NEAR(20.0 * std::log10(level[1] / level[0]), c.gainDb, 0.02) << c.driveDb << " dB of drive";
    }
}

TEST(Waveshaper, DryAndMonoLeaveTheSignalAlone)
{
    const std::vector<float> noise = Orvessa::Test::Noise(1024, 3);
    {
        Rig rig;
        rig.effect.SetParameterPlainValue(Waveshaper::kStereo, 1.0f);
        rig.effect.SetParameterPlainValue(Waveshaper::kDrive, 1.0f);
        rig.Start();
        rig.Run(noise);
        EXPECT_EQ(rig.left, noise);
        EXPECT_EQ(rig.right, noise);
    }
    {
        Rig rig;
        rig.effect.SetParameterPlainValue(Waveshaper::kWet, 1.0f);
        rig.Start();
        std::fill(rig.harness.Output(1), rig.harness.Output(1) + Rig::kBlock, 7.0f);
        rig.Run(noise);
        EXPECT_EQ(rig.effect.GetChannelCount(), 1u);
        EXPECT_TRUE(std::all_of(rig.right.begin(), rig.right.end(), [](float v) { return v == 7.0f; }));
        EXPECT_NE(rig.left, noise);
    }
}

TEST(Waveshaper, OverloadLightsWhileTheDrivenEnvelopeIsHot)
{
    Rig rig;
    ShapeOnly(rig);
    rig.Start();
    rig.Run(std::vector<float>(256, 0.2f));
    EXPECT_EQ(rig.effect.GetParameterValue(Waveshaper::kOverload), 0.0f);
    rig.Run(std::vector<float>(4800, 0.3f));
    EXPECT_EQ(rig.effect.GetParameterValue(Waveshaper::kOverload), 1.0f);
    EXPECT_GT(rig.effect.GetEnvelope(), 0.25f);
    rig.Run(std::vector<float>(4800, 0.0f));
    EXPECT_EQ(rig.effect.GetParameterValue(Waveshaper::kOverload), 0.0f);
}

} // namespace WaveshaperTests
