// The parametric equaliser rendered offline: each band type's response against its analogue
// design through the prewarped bilinear transform, the bell and shelf gains at their centre and
// extremes, the gain scale, a type change taking its coefficients at once, the smoothed cutoff
// glide, and the pass-through with every band off.

#include "engine/effects/ParamEq.h"

#include "EffectRig.h"
#include "support/ModuleHarness.h"
#include "support/ParameterNames.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

using Eq = Orvessa::dsp::ParamEq<5>;

TARSYN_REGISTER_MODULE_SWEEP(ParamEq, { "ParamEq", [] { return std::make_unique<Eq>(); }, Eq::kParamCount, 2 });

namespace ParamEqTests {

using Rig = Orvessa::Test::EffectRig<Eq>;
constexpr double kRate = Rig::kRate;

struct BandSetting
{
    uint32_t band; // 0-based
    int32_t type;
    float gainDb;
    float cutoff;
    float q;
};

void Apply(Eq& eq, const BandSetting& s)
{
    eq.SetParameterValue(Eq::kOn1 + s.band, 1.0f);
    eq.SetParameterPlainValue(Eq::kMode1 + s.band, static_cast<float>(s.type));
    eq.SetParameterPlainValue(Eq::kGain1 + s.band, s.gainDb);
    eq.SetParameterPlainValue(Eq::kCutoff1 + s.band, s.cutoff);
    eq.SetParameterPlainValue(Eq::kQ1 + s.band, s.q);
}

std::vector<float> BandImpulseResponse(const BandSetting& s, float scale = 1.0f)
{
    Rig rig;
    Apply(rig.effect, s);
    rig.effect.SetParameterValue(Eq::kScale, scale);
    rig.Start();
    std::vector<float> impulse(16384, 0.0f);
    impulse[0] = 1.0f;
    rig.Run(impulse);
    return rig.left;
}

// The design of one band: the state-variable's high-, band- and low-pass outputs of the analogue
// prototype, mixed by the band type's table, at the prewarped frequency.
double DesignDb(const BandSetting& s, double f, double scale = 1.0)
{
    const double a = std::pow(10.0, s.gainDb * scale / 40.0);
    const double q = 1.0 / s.q;
    double shelf = 1.0, r = q / 2.0, lp = 0.0, bp = 0.0, hp = 0.0;
    switch (s.type)
    {
    case Eq::kLowPass: lp = 1.0; break;
    case Eq::kBandPass: bp = 1.0; break;
    case Eq::kHighPass: hp = 1.0; break;
    case Eq::kLowShelf: shelf = 1.0 / std::sqrt(a), lp = a * a, bp = q * a, hp = 1.0; break;
    case Eq::kBell: r = q / (2.0 * a), lp = 1.0, bp = q * a, hp = 1.0; break;
    default: shelf = std::sqrt(a), lp = 1.0, bp = q * a, hp = a * a; break;
    }
    const double g = std::tan(std::numbers::pi * s.cutoff / kRate) * shelf;
    const std::complex<double> z(0.0, std::tan(std::numbers::pi * f / kRate) / g);
    const std::complex<double> den = z * z + 2.0 * r * z + 1.0;
    return 20.0 * std::log10(std::abs((hp * z * z + bp * z + lp) / den));
}


TEST(ParamEq, DeclaresItsBandsParametersInBlocksOfFive)
{
    Eq eq;
    ASSERT_EQ(eq.mParams.size(), 28u);
    EXPECT_EQ(TestSupport::ParameterNameOf(eq, Eq::kOn1), "ParamEq_On1");
    EXPECT_EQ(TestSupport::ParameterNameOf(eq, Eq::kMode1 + 4), "ParamEq_Mode5");
    EXPECT_EQ(TestSupport::ParameterNameOf(eq, Eq::kGain1 + 2), "ParamEq_Gain3");
    EXPECT_EQ(TestSupport::ParameterNameOf(eq, Eq::kQ1 + 4), "ParamEq_Q5");
    EXPECT_EQ(eq.mParams[Eq::kStereo].GetNormalizedValue(), 1.0f);
    EXPECT_FLOAT_EQ(eq.mParams[Eq::kGain1].GetPlainValue(), -20.0f);
    EXPECT_FLOAT_EQ(eq.mParams[Eq::kCutoff1 + 1].GetPlainValue(), 20.0f);
    EXPECT_FLOAT_EQ(eq.mParams[Eq::kQ1 + 3].GetPlainValue(), 0.1f);
    EXPECT_EQ(eq.mParams[Eq::kMode1].mStepCount, 6.0f);
}

TEST(ParamEq, EachBandTypeFollowsItsDesign)
{
    const BandSetting cases[] = {
        { 0, Eq::kLowPass, 0.0f, 1000.0f, 0.7f },
        { 1, Eq::kBandPass, 0.0f, 2000.0f, 3.0f },
        { 2, Eq::kHighPass, 0.0f, 500.0f, 1.5f },
        { 3, Eq::kLowShelf, 9.0f, 300.0f, 0.7f },
        { 4, Eq::kBell, -10.0f, 3000.0f, 2.0f },
        { 2, Eq::kHighShelf, -6.0f, 5000.0f, 1.0f },
    };
    for (const BandSetting& s : cases)
    {
        const std::vector<float> h = BandImpulseResponse(s);
        for (double f : { 50.0, 150.0, 300.0, 600.0, 1000.0, 2000.0, 3000.0, 5000.0, 10000.0, 18000.0 })
        {
            const double want = DesignDb(s, f);
            if (want > -80.0)
            {
                EXPECT_NEAR(Orvessa::Test::MagnitudeDb(h, kRate, f), want, 0.05) << "type " << s.type << " at " << f;
            }
        }
    }
}

TEST(ParamEq, BellAndShelvesReachTheirGainsScaledByTheScale)
{
    // The bell's centre takes the full gain; the shelves take it far on their side and stay flat
    // on the other; "Scale" 0.5 halves every gain in dB, and 0 makes every band flat.
    const BandSetting bell { 2, Eq::kBell, 12.0f, 1000.0f, 1.0f };
    EXPECT_NEAR(Orvessa::Test::MagnitudeDb(BandImpulseResponse(bell), kRate, 1000.0), 12.0, 0.02);
    EXPECT_NEAR(Orvessa::Test::MagnitudeDb(BandImpulseResponse(bell, 0.5f), kRate, 1000.0), 6.0, 0.02);
    const BandSetting low { 0, Eq::kLowShelf, -15.0f, 1000.0f, 0.7071f };
    const std::vector<float> lowResponse = BandImpulseResponse(low);
    EXPECT_NEAR(Orvessa::Test::MagnitudeDb(lowResponse, kRate, 20.0), -15.0, 0.05);
    EXPECT_NEAR(Orvessa::Test::MagnitudeDb(lowResponse, kRate, 20000.0), 0.0, 0.05);
    const BandSetting high { 4, Eq::kHighShelf, 8.0f, 1000.0f, 0.7071f };
    const std::vector<float> highResponse = BandImpulseResponse(high);
    EXPECT_NEAR(Orvessa::Test::MagnitudeDb(highResponse, kRate, 20.0), 0.0, 0.05);
    EXPECT_NEAR(Orvessa::Test::MagnitudeDb(highResponse, kRate, 20000.0), 8.0, 0.05);

    for (const BandSetting& s : { bell, low, high })
    {
        const std::vector<float> h = BandImpulseResponse(s, 0.0f);
        EXPECT_NEAR(h[0], 1.0f, 1e-5f);
        EXPECT_LT(Orvessa::Test::Peak(std::vector<float>(h.begin() + 1, h.end())), 1e-5) << s.type;
    }
}

TEST(ParamEq, EveryBandOffPassesTheInputExactly)
{
    Rig rig;
    rig.effect.SetParameterValue(Eq::kScale, 1.0f);
    rig.Start();
    const std::vector<float> l = Orvessa::Test::Noise(64 * 8, 1);
    const std::vector<float> r = Orvessa::Test::Noise(64 * 8, 2);
    rig.Run(l, r);
    EXPECT_EQ(rig.left, l);
    EXPECT_EQ(rig.right, r);
}

TEST(ParamEq, ATypeChangeTakesItsCoefficientsAtOnceFromClearedState)
{
    Rig rig;
    const BandSetting shelf { 1, Eq::kLowShelf, 6.0f, 800.0f, 2.0f };
    Apply(rig.effect, shelf);
    rig.effect.SetParameterValue(Eq::kScale, 1.0f);
    rig.Start();
    rig.Run(Orvessa::Test::Noise(64 * 4, 7));
    rig.effect.SetParameterPlainValue(Eq::kMode1 + 1, static_cast<float>(Eq::kBell));
    rig.harness.FillInput(0, 0.0f);
    rig.harness.Render(rig.effect, 64);

    const Eq::Band& band = rig.effect.GetBand(1);
    const double a = std::pow(10.0, 6.0 / 40.0);
    const double q = 1.0 / 2.0;
    const double g = std::tan(std::numbers::pi * 800.0 / kRate);
    const double expected[] = { q / (2.0 * a), g, 1.0, q * a, 1.0, 1.0 / ((q / a + g) * g + 1.0) };
    for (uint32_t k = 0; k < Eq::kCoefficientCount; ++k)
    {
        EXPECT_NEAR(band.current[k], expected[k], 1e-5 * std::fabs(expected[k])) << k;
        // No ramp: the block used the bell's values throughout.
        EXPECT_EQ(band.buffers[k][0], band.buffers[k][63]) << k;
        EXPECT_EQ(band.buffers[k][0], band.current[k]) << k;
    }
    // Cleared state and silent input: silence.
    for (uint32_t i = 0; i < 64; ++i)
        ASSERT_EQ(rig.harness.Output(0)[i], 0.0f);
}

TEST(ParamEq, SmoothingGlidesTheCutoffOncePerBlockWithRampsInside)
{
    Rig rig;
    const BandSetting s { 0, Eq::kBell, 6.0f, 1000.0f, 1.0f };
    Apply(rig.effect, s);
    rig.effect.SetParameterValue(Eq::kScale, 1.0f);
    rig.effect.SetParameterValue(Eq::kSmoothOn, 1.0f);
    rig.Start();
    rig.Run(std::vector<float>(64, 0.0f));
    EXPECT_FLOAT_EQ(rig.effect.GetBand(0).frequency, static_cast<float>(1000.0 / kRate));

    rig.effect.SetParameterPlainValue(Eq::kCutoff1, 4000.0f);
    // One-pole per block of 64 samples over 20 ms: each block covers 1 - e^(-5 * 64 / 960).
    const double keep = std::exp(-5.0 * 64.0 / (0.02 * kRate));
    double expected = 1000.0;
    for (int block = 0; block < 5; ++block)
    {
        const float before = rig.effect.GetBand(0).current[Eq::kG];
        rig.Run(std::vector<float>(64, 0.0f));
        expected = 4000.0 + (expected - 4000.0) * keep;
        const Eq::Band& band = rig.effect.GetBand(0);
        EXPECT_NEAR(band.frequency * kRate, expected, 0.05) << block;
        // Inside the block g ramps linearly from the previous block's value.
        const float* g = band.buffers[Eq::kG];
        EXPECT_EQ(g[0], before);
        EXPECT_NEAR(g[32] - g[0], (band.current[Eq::kG] - before) * 0.5f, 1e-6f);
    }
}

TEST(ParamEq, MonoLeavesTheSecondOutputAsItWas)
{
    Rig rig;
    Apply(rig.effect, { 0, Eq::kLowPass, 0.0f, 500.0f, 0.7f });
    rig.effect.SetParameterValue(Eq::kStereo, 0.0f);
    rig.Start();
    std::fill(rig.harness.Output(1), rig.harness.Output(1) + 64, 0.5f);
    rig.harness.FillInput(0, 1.0f);
    rig.harness.FillInput(1, 1.0f);
    rig.harness.Render(rig.effect, 64);
    for (uint32_t i = 0; i < 64; ++i)
        ASSERT_EQ(rig.harness.Output(1)[i], 0.5f);
    EXPECT_LT(rig.harness.Output(0)[1], 0.5f);
}

} // namespace ParamEqTests
