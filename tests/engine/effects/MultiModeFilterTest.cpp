// The multimode filter rendered offline: impulse responses of its one-pole, state-variable and
// comb types against the analogue prototypes they are designed from (with the resonance make-up
// at the listed points), audio-rate and block-rate cutoff modulation, the pass-through when open,
// the fade around type changes, "Mode" indexes clamped to the offered list, and a mono filter
// leaving its second output alone.

#include "engine/effects/MultiModeFilter.h"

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

using Orvessa::dsp::MultiModeFilter;

namespace MultiModeFilterTests {

std::vector<uint32_t> AllTypes()
{
    std::vector<uint32_t> types;
    for (uint32_t t = 0; t < MultiModeFilter::kTypeCount; ++t)
        types.push_back(t);
    return types;
}

// The filter as an owner sets it up: every type offered, "Mode" equal to the type value.
struct AnyTypeFilter : MultiModeFilter
{
    AnyTypeFilter() : MultiModeFilter("MultiModeFilter") { SetAvailableModes(AllTypes()); }
};

using Rig = Orvessa::Test::EffectRig<AnyTypeFilter>;
constexpr double kRate = Rig::kRate;

std::vector<float> ImpulseOf(size_t length, float height = 1.0f)
{
    std::vector<float> x(length, 0.0f);
    x[0] = height;
    return x;
}

enum class EShape
{
    kLow,
    kHigh,
    kBand,
    kAll,
    kNotch,
    kBell,
};

// One section of the analogue prototype at normalised frequency s = j omega (cutoff 1).
std::complex<double> Section(EShape shape, std::complex<double> s, double k, double bellGain)
{
    const std::complex<double> den = s * s + k * s + 1.0;
    switch (shape)
    {
    case EShape::kLow:
        return 1.0 / den;
    case EShape::kHigh:
        return s * s / den;
    case EShape::kBand:
        return s / den;
    case EShape::kAll:
        return (s * s - k * s + 1.0) / den;
    case EShape::kNotch:
        return (s * s + 1.0) / den;
    case EShape::kBell:
        return 1.0 + (bellGain - 1.0) * k * s / den;
    }
    return 0.0;
}

// The state-variable design: the prototype through the bilinear transform with the cutoff
// prewarped, sections in cascade, plus the make-up gain in dB.
double ExpectedDb(EShape shape, int sections, double q, double fc, double f, double makeUpDb, double bellGain = 1.0)
{
    const double omega = std::tan(std::numbers::pi * f / kRate) / std::tan(std::numbers::pi * fc / kRate);
    std::complex<double> h = 1.0;
    for (int i = 0; i < sections; ++i)
        h *= Section(shape, { 0.0, omega }, 1.0 / q, bellGain);
    return 20.0 * std::log10(std::abs(h)) + makeUpDb;
}

std::vector<float> ImpulseResponse(uint32_t type, float fc, float q, float gainDb = 0.0f, size_t length = 16384)
{
    Rig rig;
    rig.effect.SetParameterPlainValue(MultiModeFilter::kMode, static_cast<float>(type));
    rig.effect.SetParameterPlainValue(MultiModeFilter::kFreq, fc);
    rig.effect.SetParameterPlainValue(MultiModeFilter::kQ, q);
    rig.effect.SetParameterPlainValue(MultiModeFilter::kGain, gainDb);
    rig.Start();
    rig.Run(ImpulseOf(length));
    return rig.left;
}


TARSYN_REGISTER_MODULE_SWEEP(MultiModeFilter,
    { "MultiModeFilter", [] { return std::make_unique<AnyTypeFilter>(); }, MultiModeFilter::kParamCount, 2 });

TEST(MultiModeFilter, DeclaresItsParametersWithTheirStartValues)
{
    MultiModeFilter filter("Filter");
    ASSERT_EQ(filter.mParams.size(), 12u);
    EXPECT_EQ(TestSupport::ParameterNameOf(filter, MultiModeFilter::kConfFMAudioRate), "Filter_ConfFMAudioRate");
    const struct
    {
        uint32_t index;
        const char* name;
        float plain;
    } expected[] = {
        { MultiModeFilter::kStereo, "Stereo", 0.0f },
        { MultiModeFilter::kMode, "Mode", 1.0f },
        { MultiModeFilter::kFreq, "Freq", 20000.0f },
        { MultiModeFilter::kCombFreq, "CombFreq", 2000.0f },
        { MultiModeFilter::kQ, "Q", 0.70710677f },
        { MultiModeFilter::kGain, "Gain", 0.0f },
        { MultiModeFilter::kFMAmount, "FMAmount", 0.0f },
        { MultiModeFilter::kConfBypassOnOpen, "ConfBypassOnOpen", 0.0f },
        { MultiModeFilter::kConfFadeOnModeChange, "ConfFadeOnModeChange", 0.0f },
        { MultiModeFilter::kConfGainCompensationOn, "ConfGainCompensationOn", 1.0f },
        { MultiModeFilter::kBassComp, "BassComp", 0.0f },
        { MultiModeFilter::kConfFMAudioRate, "ConfFMAudioRate", 0.0f },
    };
    for (const auto& row : expected)
    {
        EXPECT_EQ(filter.mParams[row.index].mName, row.name);
        EXPECT_NEAR(filter.mParams[row.index].GetPlainValue(), row.plain, 1e-5) << row.name;
    }
    EXPECT_NEAR(filter.mParams[MultiModeFilter::kFreq].NormalizedToPlain(0.5f),
        20.0 + 19980.0 * (std::exp(3.0) - 1.0) / (std::exp(6.0) - 1.0), 0.01);
}

TEST(MultiModeFilter, StateVariableTypesFollowTheirPrototypesWithTheMakeUpGain)
{
    // Make-up read off the breakpoint rows by hand: low-pass 1 section at Q 1/sqrt 2 lies 0.2071
    // of the way from 0 to -1 dB; 2 sections at Q 2 is -1.5 + 0.6 (-1.5) dB; high-pass at Q 15
    // takes the last column; band-pass 3 sections at Q 5 the -18 dB breakpoint, 1 section at
    // Q 0.5 the first (+6 dB).
    const struct
    {
        uint32_t type;
        EShape shape;
        int sections;
        float q;
        double makeUpDb;
    } cases[] = {
        { MultiModeFilter::kLowPass12, EShape::kLow, 1, 0.70710677f, -(0.70710677 - 0.5) / 0.75 },
        { MultiModeFilter::kLowPass24, EShape::kLow, 2, 2.0f, -2.4 },
        { MultiModeFilter::kLowPass36, EShape::kLow, 3, 0.70710677f, -3.0 * (0.70710677 - 0.5) / 0.75 },
        { MultiModeFilter::kHighPass12, EShape::kHigh, 1, 15.0f, -6.0 },
        { MultiModeFilter::kHighPass24, EShape::kHigh, 2, 1.0f, -1.5 * 0.5 / 0.75 },
        { MultiModeFilter::kHighPass36, EShape::kHigh, 3, 1.0f, -3.0 * 0.5 / 0.75 },
        { MultiModeFilter::kBandPass12, EShape::kBand, 1, 0.5f, 6.0 },
        { MultiModeFilter::kBandPass24, EShape::kBand, 2, 2.5f, 0.0 },
        { MultiModeFilter::kBandPass36, EShape::kBand, 3, 5.0f, -18.0 },
        { MultiModeFilter::kAllPass4, EShape::kAll, 2, 2.0f, 0.0 },
        { MultiModeFilter::kNotch3, EShape::kNotch, 3, 1.0f, 0.0 },
    };
    const double fc = 1000.0;
    for (const auto& c : cases)
    {
        const std::vector<float> h = ImpulseResponse(c.type, static_cast<float>(fc), c.q);
        for (double f : { 125.0, 250.0, 500.0, 707.0, 1000.0, 1414.0, 2000.0, 4000.0, 8000.0 })
        {
            const double want = ExpectedDb(c.shape, c.sections, c.q, fc, f, c.makeUpDb);
            if (want < -100.0)
                continue;
            EXPECT_NEAR(Orvessa::Test::MagnitudeDb(h, kRate, f), want, 0.05) << "type " << c.type << " at " << f << " Hz";
        }
    }
}

TEST(MultiModeFilter, SlopesSteepenByTwelveDecibelsPerSection)
{
    // Well above the cutoff the prototype falls 12 dB per octave per section: measured from the
    // responses, the step from 1.2 to 2.4 kHz above a 300 Hz cutoff.
    const uint32_t types[] = { MultiModeFilter::kLowPass12, MultiModeFilter::kLowPass24, MultiModeFilter::kLowPass36 };
    for (int sections = 1; sections <= 3; ++sections)
    {
        const std::vector<float> h = ImpulseResponse(types[sections - 1], 300.0f, 0.70710677f, 0.0f, 24000);
        const double drop = Orvessa::Test::MagnitudeDb(h, kRate, 1200.0) - Orvessa::Test::MagnitudeDb(h, kRate, 2400.0);
        EXPECT_NEAR(drop, 12.0 * sections, 0.3 * sections) << sections << " sections";
    }
}

TEST(MultiModeFilter, BellReachesItsGainAtTheCentre)
{
    for (float gainDb : { 12.0f, -9.0f })
    {
        const std::vector<float> h = ImpulseResponse(MultiModeFilter::kBell, 2000.0f, 2.0f, gainDb);
        const double bellGain = std::pow(10.0, gainDb / 20.0);
        EXPECT_NEAR(Orvessa::Test::MagnitudeDb(h, kRate, 2000.0), gainDb, 0.02);
        for (double f : { 500.0, 1500.0, 3000.0, 10000.0 })
            EXPECT_NEAR(Orvessa::Test::MagnitudeDb(h, kRate, f), ExpectedDb(EShape::kBell, 1, 2.0, 2000.0, f, 0.0, bellGain), 0.05);
    }
}

TEST(MultiModeFilter, OnePoleTypesFollowTheirBilinearDesigns)
{
    const double fc = 2000.0;
    const std::vector<float> low = ImpulseResponse(MultiModeFilter::kLowPass6, static_cast<float>(fc), 0.7f);
    const std::vector<float> high = ImpulseResponse(MultiModeFilter::kHighPass6, static_cast<float>(fc), 0.7f);
    for (double f : { 200.0, 1000.0, 2000.0, 4000.0, 12000.0 })
    {
        // Low-pass prewarped: 1 / (1 + j omega); high-pass without warping: the analogue
        // frequency 2 fs tan(pi f / fs) against 2 pi fc.
        const double omega = std::tan(std::numbers::pi * f / kRate) / std::tan(std::numbers::pi * fc / kRate);
        EXPECT_NEAR(Orvessa::Test::MagnitudeDb(low, kRate, f), -10.0 * std::log10(1.0 + omega * omega), 0.02) << f;
        const double analog = 2.0 * kRate * std::tan(std::numbers::pi * f / kRate);
        const double corner = 2.0 * std::numbers::pi * fc;
        EXPECT_NEAR(Orvessa::Test::MagnitudeDb(high, kRate, f), 20.0 * std::log10(analog / std::hypot(analog, corner)), 0.02)
            << f;
    }
}

TEST(MultiModeFilter, CombsEchoAtTheirFrequencyPeriodWithTheQAsAmount)
{
    Rig rig;
    rig.effect.SetParameterPlainValue(MultiModeFilter::kMode, MultiModeFilter::kCombFeedForward);
    rig.effect.SetParameterPlainValue(MultiModeFilter::kCombFreq, 2000.0f);
    rig.effect.SetParameterValue(MultiModeFilter::kQ, 0.5f);
    rig.Start();
    EXPECT_EQ(rig.effect.GetCombLine(0).GetLength(), 2405);
    rig.Run(ImpulseOf(256));
    EXPECT_FLOAT_EQ(rig.left[0], 1.0f);
    EXPECT_FLOAT_EQ(rig.left[24], 0.99f * 0.5f);
    EXPECT_FLOAT_EQ(rig.left[48], 0.0f);

    Rig feedback;
    feedback.effect.SetParameterPlainValue(MultiModeFilter::kMode, MultiModeFilter::kCombFeedback);
    feedback.effect.SetParameterPlainValue(MultiModeFilter::kCombFreq, 2000.0f);
    feedback.effect.SetParameterValue(MultiModeFilter::kQ, 1.0f);
    feedback.Start();
    feedback.Run(ImpulseOf(256));
    const double c = 0.99;
    const double makeUp = 1.00086 - 0.5438554 * c + 1.296221 * c * c - 1.560468 * c * c * c;
    for (int echo = 0; echo < 4; ++echo)
        EXPECT_NEAR(feedback.left[static_cast<size_t>(24 * echo)], std::pow(c, echo) * makeUp, 1e-5) << echo;
    EXPECT_EQ(feedback.left[25], 0.0f);
}

TEST(MultiModeFilter, AudioRateAndBlockRateModulationMoveTheCutoffByOctaves)
{
    // FM amount 0.1 and an FM signal of 1 is one octave up: the 1 kHz low-pass acts at 2 kHz.
    for (float audioRate : { 1.0f, 0.0f })
    {
        Rig rig;
        rig.effect.SetParameterPlainValue(MultiModeFilter::kMode, MultiModeFilter::kLowPass12);
        rig.effect.SetParameterPlainValue(MultiModeFilter::kFreq, 1000.0f);
        rig.effect.SetParameterValue(MultiModeFilter::kFMAmount, 0.1f);
        rig.effect.SetParameterValue(MultiModeFilter::kConfFMAudioRate, audioRate);
        rig.harness.FillInput(MultiModeFilter::kFMInput, 1.0f);
        rig.Start();
        // The block-rate path glides its cutoff there first.
        rig.Run(std::vector<float>(64 * 40, 0.0f));
        rig.left.clear();
        rig.Run(ImpulseOf(8192));
        const double makeUp = -(0.70710677 - 0.5) / 0.75;
        for (double f : { 1000.0, 2000.0, 6000.0 })
            EXPECT_NEAR(Orvessa::Test::MagnitudeDb(rig.left, kRate, f), ExpectedDb(EShape::kLow, 1, 0.70710677, 2000.0, f, makeUp),
                0.05)
                << "audio rate " << audioRate << " at " << f;
    }
}

TEST(MultiModeFilter, PassesTheInputWhenOpenAndRestartsClearWhenClosed)
{
    const std::vector<float> noise = Orvessa::Test::Noise(64 * 100, 3);
    Rig rig;
    rig.effect.SetParameterPlainValue(MultiModeFilter::kMode, MultiModeFilter::kLowPass24);
    rig.effect.SetParameterPlainValue(MultiModeFilter::kFreq, 800.0f);
    rig.effect.SetParameterValue(MultiModeFilter::kConfBypassOnOpen, 1.0f);
    rig.Start();
    rig.Run(std::vector<float>(noise.begin(), noise.begin() + 64 * 8));
    EXPECT_FALSE(rig.effect.IsBypassedBecauseOpen());

    // Opened fully: once the cutoff has glided onto 20 kHz the input passes unchanged.
    rig.effect.SetParameterPlainValue(MultiModeFilter::kFreq, 20000.0f);
    rig.left.clear();
    rig.Run(noise);
    EXPECT_TRUE(rig.effect.IsBypassedBecauseOpen());
    EXPECT_TRUE(std::equal(noise.end() - 64 * 10, noise.end(), rig.left.end() - 64 * 10));

    // Closed again on silence: the state the noise left before the pass-through is gone.
    rig.effect.SetParameterPlainValue(MultiModeFilter::kFreq, 800.0f);
    rig.left.clear();
    rig.Run(std::vector<float>(64 * 4, 0.0f));
    EXPECT_FALSE(rig.effect.IsBypassedBecauseOpen());
    EXPECT_EQ(Orvessa::Test::Peak(rig.left), 0.0);
}

TEST(MultiModeFilter, FadesOutAndInAroundATypeChange)
{
    struct Fading : MultiModeFilter
    {
        Fading() : MultiModeFilter("MultiModeFilter")
        {
            SetAvailableModes({ kBell, kLowPass12, kBell });
        }
    };
    Orvessa::Test::EffectRig<Fading> rig;
    rig.effect.SetParameterValue(MultiModeFilter::kConfFadeOnModeChange, 1.0f);
    rig.Start();
    const uint32_t n = Rig::kBlock;
    const std::vector<float> ones(n, 1.0f);
    rig.Run(ones);
    EXPECT_EQ(rig.left, ones); // a 0 dB bell passes its input exactly

    // Bell to bell: the output is the fade envelope itself, 24 blocks down, 25 blocks up.
    rig.effect.SetParameterPlainValue(MultiModeFilter::kMode, 2.0f);
    rig.left.clear();
    rig.Run(std::vector<float>(static_cast<size_t>(n) * 49, 1.0f));
    const double step = 1.0 / (25.0 * n - 1.0);
    for (size_t i = 0; i < rig.left.size(); ++i)
    {
        const double down = 1.0 - static_cast<double>(i + n) * step;
        const double up = static_cast<double>(i - 24 * n) * step;
        ASSERT_NEAR(rig.left[i], i < 24 * n ? down : up, 2e-6) << i;
    }
    EXPECT_NEAR(rig.left[24 * n - 1], 0.0f, 1e-6);
    EXPECT_EQ(rig.effect.GetFadeState(), 0);

    // To the low-pass: the type switches only after the fade-out's 24 blocks.
    rig.Run(ones);
    rig.effect.SetParameterPlainValue(MultiModeFilter::kMode, 1.0f);
    for (int block = 0; block < 24; ++block)
    {
        rig.Run(ones);
        ASSERT_EQ(rig.effect.GetType(), MultiModeFilter::kBell) << block;
    }
    rig.Run(ones);
    EXPECT_EQ(rig.effect.GetType(), MultiModeFilter::kLowPass12);
    EXPECT_EQ(rig.effect.GetFadeState(), 2);
}

TEST(MultiModeFilter, TogglingBassCompFadesEvenWithoutModeFading)
{
    Rig rig;
    rig.Start();
    rig.Run(std::vector<float>(64, 0.5f));
    rig.effect.SetParameterValue(MultiModeFilter::kBassComp, 1.0f);
    rig.Run(std::vector<float>(64, 0.5f));
    EXPECT_EQ(rig.effect.GetFadeState(), 1);
}

TEST(MultiModeFilter, ModeIndexesAreClampedToTheOfferedList)
{
    struct ThreeTypes : MultiModeFilter
    {
        // 99 is no type: it is left out of the list.
        ThreeTypes() : MultiModeFilter("MultiModeFilter") { SetAvailableModes({ kHighPass24, 99, kBandPass12, kNotch1 }); }
    };
    Orvessa::Test::EffectRig<ThreeTypes> rig;
    EXPECT_EQ(rig.effect.mParams[MultiModeFilter::kMode].mStepCount, 3.0f);
    EXPECT_EQ(rig.effect.GetModeIndex(MultiModeFilter::kBandPass12), 1.0f);
    EXPECT_EQ(rig.effect.GetModeIndex(MultiModeFilter::kLowPass12), -1.0f);
    const struct
    {
        float plain;
        int32_t type;
    } cases[] = { { 0.0f, MultiModeFilter::kHighPass24 }, { 2.0f, MultiModeFilter::kNotch1 },
        { 50.0f, MultiModeFilter::kNotch1 }, { -3.0f, MultiModeFilter::kHighPass24 } };
    rig.Start();
    for (const auto& c : cases)
    {
        rig.effect.SetParameterPlainValue(MultiModeFilter::kMode, c.plain);
        rig.Run(std::vector<float>(64, 0.1f));
        EXPECT_EQ(rig.effect.GetType(), c.type) << c.plain;
    }

    // With nothing offered the filter keeps its constructed low-pass.
    struct Empty : MultiModeFilter
    {
        Empty() : MultiModeFilter("MultiModeFilter") { SetAvailableModes({}); }
    };
    Orvessa::Test::EffectRig<Empty> empty;
    empty.effect.SetParameterPlainValue(MultiModeFilter::kMode, 7.0f);
    empty.Start();
    empty.Run(std::vector<float>(64, 0.1f));
    EXPECT_EQ(empty.effect.GetType(), MultiModeFilter::kLowPass12);
}

TEST(MultiModeFilter, MonoLeavesTheSecondOutputAsItWas)
{
    Rig rig;
    rig.effect.SetParameterPlainValue(MultiModeFilter::kFreq, 300.0f);
    rig.Start();
    std::fill(rig.harness.Output(1), rig.harness.Output(1) + 64, 0.25f);
    rig.harness.FillInput(0, 1.0f);
    rig.harness.FillInput(1, 1.0f);
    rig.harness.Render(rig.effect, 64);
    for (uint32_t i = 0; i < 64; ++i)
        ASSERT_EQ(rig.harness.Output(1)[i], 0.25f);
    EXPECT_NE(rig.harness.Output(0)[3], 1.0f);
    const std::vector<float> firstLeft(rig.harness.Output(0), rig.harness.Output(0) + 64);

    // Switched to stereo the right channel starts from its untouched state.
    rig.effect.SetParameterValue(MultiModeFilter::kStereo, 1.0f);
    rig.harness.Render(rig.effect, 64);
    for (uint32_t i = 0; i < 64; ++i)
        ASSERT_EQ(rig.harness.Output(1)[i], firstLeft[i]);
}

TEST(MultiModeFilter, SaturatingModeKeepsUnityPassbandAndABoundedCurve)
{
    // The curve: continuous at 1 and 2, tanh(1) at 1, odd, towards 1.
    EXPECT_NEAR(MultiModeFilter::Saturate(1.0f), std::tanh(1.0), 1e-4);
    EXPECT_NEAR(MultiModeFilter::Saturate(1.0001f), MultiModeFilter::Saturate(0.9999f), 1e-3);
    EXPECT_NEAR(MultiModeFilter::Saturate(2.0001f), MultiModeFilter::Saturate(1.9999f), 1e-3);
    EXPECT_EQ(MultiModeFilter::Saturate(-3.0f), -MultiModeFilter::Saturate(3.0f));
    EXPECT_NEAR(MultiModeFilter::Saturate(1e6f), 1.0f, 1e-4);

    // Small signals pass the low-pass at unity: drive 1, and the bass factor undone at the output.
    Rig rig;
    rig.effect.SetParameterPlainValue(MultiModeFilter::kFreq, 2000.0f);
    rig.effect.SetParameterValue(MultiModeFilter::kBassComp, 1.0f);
    rig.Start();
    const std::vector<float> tone = Orvessa::Test::Sine(200.0, kRate, 9600, 0.01);
    rig.Run(tone);
    EXPECT_NEAR(Orvessa::Test::ToneGainDb(tone, rig.left, 4800), 0.0, 0.1);
}

} // namespace MultiModeFilterTests
