// The overdrive rendered offline: its small-signal response against the analogue circuit it
// models (input high-pass, coupling, non-inverting gain with the drive pot in the feedback, tone
// network), soft symmetric clipping at high level, the compensated input gain, the dry and level
// controls, mono operation, the clipping light and the diode solver's Wright omega.

#include "engine/effects/Grindle.h"

#include "EffectRig.h"
#include "support/ModuleHarness.h"
#include "support/ParameterNames.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

using Orvessa::dsp::Grindle;

TARSYN_REGISTER_MODULE_SWEEP(Grindle, { "Grindle", [] { return std::make_unique<Grindle>(); }, Grindle::kParamCount, 2 });

namespace GrindleTests {

using Rig = Orvessa::Test::EffectRig<Grindle>;
using Complex = std::complex<double>;

// The analogue frequency the bilinear transform maps onto hz.
Complex WarpedS(double hz)
{
    return Complex(0.0, 2.0 * Rig::kRate * std::tan(std::numbers::pi * hz / Rig::kRate));
}

// Input high-pass, 1 uF into 10 k, then gain 1 + Zf/Zg with Zf = (51 k + 500 k drive) || 51 pF
// || the diode pair's conductance at rest (2 Is/(n Vt)), and Zg = 4.7 k + 47 nF.
Complex CircuitGain(double hz, double drive)
{
    const Complex s = WarpedS(hz);
    const Complex input = 0.01377 * s / (1.0 + 0.013797 * s);
    const Complex coupling = 0.01 * s / (1.0 + 0.01 * s);
    const double rf = 51000.0 + 500000.0 * drive;
    const Complex zf = 1.0 / (1.0 / rf + s * 51e-12 + 2.0 * 2.52e-9 * 22.071781);
    const Complex zg = 4700.0 + 1.0 / (s * 47e-9);
    return input * coupling * (1.0 + zf / zg);
}

// The tone network: (10000 + B1 s) / (11000 + A1 s + A2 s^2), its terms quadratic in the pot.
Complex ToneGain(double hz, double t)
{
    const Complex s = WarpedS(hz);
    const double b1 = 0.484 + 57.2 * t - 55.0 * t * t;
    const double a1 = 4.9324 + 58.3 * t - 60.5 * t * t;
    const double a2 = 0.00010648 + 0.0121 * t - 0.0121 * t * t;
    return (10000.0 + b1 * s) / (11000.0 + a1 * s + a2 * s * s);
}

// The steady magnitude a sine of amplitude `amplitude` at hz comes out with.
double SteadyGain(Rig& rig, double hz, double amplitude)
{
    rig.Start();
    rig.Run(Orvessa::Test::Sine(hz, Rig::kRate, 48000, amplitude));
    const std::vector<float> steady(rig.left.begin() + 24000, rig.left.end());
    return Orvessa::Test::Magnitude(steady, Rig::kRate, hz) / amplitude;
}

void Controls(Rig& rig, float drive, float tone, float level = 1.0f)
{
    rig.effect.SetParameterPlainValue(Grindle::kDryWet, 1.0f);
    rig.effect.SetParameterPlainValue(Grindle::kDrive, drive);
    rig.effect.SetParameterPlainValue(Grindle::kTone, tone);
    rig.effect.SetParameterPlainValue(Grindle::kLevel, level);
}

// Newton's method on w + ln w = x.
double ExactOmega(double x)
{
    double w = x > 1.0 ? x - std::log(x) : std::exp(x);
    for (int i = 0; i < 60; ++i)
        w -= (w + std::log(w) - x) / (1.0 + 1.0 / w);
    return w;
}


TEST(Grindle, DeclaresItsParameters)
{
    Grindle grindle;
    EXPECT_EQ(grindle.mParams.size(), 7u);
    EXPECT_EQ(TestSupport::ParameterNameOf(grindle, Grindle::kInGainCompensated), "Grindle_InGainCompensated");
    EXPECT_EQ(grindle.mParams[Grindle::kStereo].GetNormalizedValue(), 1.0f);
    EXPECT_NEAR(grindle.mParams[Grindle::kInGainCompensated].NormalizedToPlain(1.0f), 40.0f, 1e-4);
    EXPECT_NEAR(grindle.mParams[Grindle::kInGainCompensated].GetNormalizedValue(), 0.5f, 1e-6);
}

TEST(Grindle, QuietSignalsFollowTheCircuitsLinearResponse)
{
    struct Case
    {
        double hz;
        float drive;
        float tone;
    };
    const Case cases[] = { { 1000.0, 0.0f, 0.0f }, { 1000.0, 1.0f, 0.5f }, { 250.0, 0.5f, 1.0f }, { 3000.0, 0.3f, 0.2f },
        { 8000.0, 1.0f, 1.0f }, { 60.0, 0.7f, 0.7f } };
    for (const Case& c : cases)
    {
        Rig rig;
        Controls(rig, c.drive, c.tone, 0.5f);
        const double circuit = std::abs(CircuitGain(c.hz, c.drive));
        const double expected = circuit * std::abs(ToneGain(c.hz, c.tone)) * 0.9783966 * 0.5;
        // About 10 mV across the feedback path: far below the diodes' knee, well above the
        // small step the diode solver's omega approximation leaves at zero current (what is
        // left of it costs up to about 0.15 dB).
        const double measured = SteadyGain(rig, c.hz, 0.01 / circuit);
        EXPECT_NEAR(20.0 * std::log10(measured / expected), 0.0, 0.2) << c.hz << " Hz, drive " << c.drive << ", tone " << c.tone;
    }
}

TEST(Grindle, LoudSignalsClipSoftlyAndSymmetrically)
{
    Rig rig;
    Controls(rig, 1.0f, 0.5f);
    rig.Start();
    rig.Run(Orvessa::Test::Sine(200.0, Rig::kRate, 24000, 1.0));
    const std::vector<float> steady(rig.left.begin() + 12000, rig.left.end());
    const double linear = std::abs(CircuitGain(200.0, 1.0) * ToneGain(200.0, 0.5)) * 0.9783966;
    ASSERT_GT(linear, 20.0);
    const double fundamental = Orvessa::Test::Magnitude(steady, Rig::kRate, 200.0);
    EXPECT_LT(Orvessa::Test::Peak(steady), 2.5);
    EXPECT_GT(fundamental, 0.5);
    EXPECT_GT(Orvessa::Test::Magnitude(steady, Rig::kRate, 600.0), 0.1 * fundamental);
    // The diode pair is odd: no even harmonics.
    EXPECT_LT(Orvessa::Test::Magnitude(steady, Rig::kRate, 400.0), 1e-3 * fundamental);
    const auto [low, high] = std::minmax_element(steady.begin(), steady.end());
    EXPECT_NEAR(*high, -*low, 0.02 * *high);
}

TEST(Grindle, CompensatedInputGainScalesTheCircuitsInputAndUndoesItAfter)
{
    // -10 dB before the circuit and +10 dB after it: the same as feeding the circuit 0.316 of a
    // loud signal at 0 dB and raising what comes out 3.16 times.
    const double g = std::pow(10.0, -10.0 / 20.0);
    const std::vector<float> loud = Orvessa::Test::Sine(500.0, Rig::kRate, 4800, 1.0);
    std::vector<float> scaled(loud.size());
    std::transform(loud.begin(), loud.end(), scaled.begin(), [&](float v) { return static_cast<float>(v * g); });
    Rig compensated;
    Controls(compensated, 0.6f, 0.5f);
    compensated.effect.SetParameterPlainValue(Grindle::kInGainCompensated, -10.0f);
    compensated.Start();
    compensated.Run(loud);
    Rig plain;
    Controls(plain, 0.6f, 0.5f);
    plain.Start();
    plain.Run(scaled);
    double worst = 0.0;
    for (size_t i = 0; i < loud.size(); ++i)
        worst = std::max(worst, std::fabs(compensated.left[i] - plain.left[i] / g));
    EXPECT_LT(worst, 1e-4 * Orvessa::Test::Peak(compensated.left));
    EXPECT_GT(Orvessa::Test::Peak(compensated.left), 1.2 * Orvessa::Test::Peak(plain.left));
}

TEST(Grindle, DryLevelAndMonoSettings)
{
    const std::vector<float> noise = Orvessa::Test::Noise(1024, 11);
    {
        Rig rig;
        rig.effect.SetParameterPlainValue(Grindle::kDrive, 1.0f);
        rig.effect.SetParameterPlainValue(Grindle::kLevel, 1.0f);
        rig.Start();
        rig.Run(noise);
        EXPECT_EQ(rig.left, noise);
        EXPECT_EQ(rig.right, noise);
    }
    {
        Rig rig;
        Controls(rig, 1.0f, 0.5f, 0.0f);
        rig.Start();
        rig.Run(noise);
        EXPECT_EQ(Orvessa::Test::Peak(rig.left), 0.0);
        EXPECT_EQ(Orvessa::Test::Peak(rig.right), 0.0);
    }
    {
        Rig rig;
        Controls(rig, 1.0f, 0.5f);
        rig.effect.SetParameterValue(Grindle::kStereo, 0.2f);
        rig.Start();
        std::fill(rig.harness.Output(1), rig.harness.Output(1) + Rig::kBlock, 7.0f);
        rig.Run(noise);
        EXPECT_EQ(rig.effect.GetChannelCount(), 1u);
        EXPECT_TRUE(std::all_of(rig.right.begin(), rig.right.end(), [](float v) { return v == 7.0f; }));
    }
}

TEST(Grindle, DrivePotSetsTheFeedbackResistance)
{
    for (float drive : { 0.0f, 0.4f, 1.0f })
    {
        Rig rig;
        Controls(rig, drive, 0.0f);
        rig.Start();
        rig.Run(std::vector<float>(64, 0.0f));
        EXPECT_FLOAT_EQ(rig.effect.GetFeedbackResistance(), 51000.0f + 500000.0f * drive);
    }
}

TEST(Grindle, ControlsGlideOverAQuarterSecond)
{
    // One one-pole step per block covering all but e^-5 in 0.25 s: after 0.25 s the level has
    // come 99.3 % of the way.
    Rig rig;
    Controls(rig, 0.0f, 0.5f, 0.0f);
    rig.Start();
    rig.Run(std::vector<float>(4800, 0.0f));
    rig.effect.SetParameterPlainValue(Grindle::kLevel, 1.0f);
    rig.left.clear();
    const double hz = 1000.0;
    rig.Run(Orvessa::Test::Sine(hz, Rig::kRate, 48000, 1e-3));
    const std::vector<float> end(rig.left.begin() + 38400, rig.left.end());
    const double settled = Orvessa::Test::Magnitude(end, Rig::kRate, hz);
    const std::vector<float> early(rig.left.begin() + 480, rig.left.begin() + 1440);
    const std::vector<float> late(rig.left.begin() + 12000, rig.left.begin() + 14400);
    EXPECT_LT(Orvessa::Test::Magnitude(early, Rig::kRate, hz), 0.5 * settled);
    EXPECT_NEAR(Orvessa::Test::Magnitude(late, Rig::kRate, hz) / settled, 1.0, 0.01);
}

TEST(Grindle, ClippingLightFollowsTheEnvelopeTimesTheDrive)
{
    struct Case
    {
        float level;
        float drive;
        float expected;
    };
    // Steady |x| = level: the envelope settles there and the light reads 3.1565657 level drive - 0.0101.
    for (const Case& c : { Case { 0.001f, 1.0f, 0.0f }, Case { 0.1f, 0.5f, 3.1565657f * 0.05f - 0.010101011f },
             Case { 0.5f, 1.0f, 1.0f } })
    {
        Rig rig;
        Controls(rig, c.drive, 0.5f);
        rig.Start();
        rig.Run(std::vector<float>(96000, c.level));
        EXPECT_NEAR(rig.effect.GetParameterValue(Grindle::kClippingLED), c.expected, 1e-3) << c.level;
    }
}

TEST(Grindle, WrightOmegaSolvesTheDiodeEquation)
{
    for (double x : { -6.0, -4.0, -2.0, -1.0, 0.0, 1.0, 3.0, 8.0, 15.0, 19.9, 20.5, 40.0, 300.0 })
    {
        // The polynomials are looser in the far negative tail, where omega itself is tiny.
        if (x < -3.0)
            EXPECT_NEAR(Grindle::WrightOmega(static_cast<float>(x)), ExactOmega(x), 2e-3) << x;
        else
            EXPECT_NEAR(Grindle::WrightOmega(static_cast<float>(x)) / ExactOmega(x), 1.0, 0.04) << x;
    }
    EXPECT_EQ(Grindle::WrightOmega(-7.5f), 0.0f);
    EXPECT_FLOAT_EQ(Grindle::WrightOmega(25.0f), 25.0f - std::log(25.0f));
}

} // namespace GrindleTests
