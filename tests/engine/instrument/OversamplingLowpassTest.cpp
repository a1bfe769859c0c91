// The shared oversampling rule and lowpass designs, measured by running sines through them.

#include "engine/instrument/OversamplingLowpass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using Orvessa::Processor::OversamplingLowpass;

namespace {


// Gain in dB of a sine at `cycles` cycles per oversampled sample, after the transient, measured
// by a Hann-windowed correlation against the input frequency.
double MeasureGainDb(const OversamplingLowpass::Set& set, double cycles)
{
    constexpr int kSettle = 4000;
    constexpr int kMeasure = 16384;
    OversamplingLowpass::State state;
    double re = 0.0;
    double im = 0.0;
    double windowSum = 0.0;
    for (int n = 0; n < kSettle + kMeasure; ++n)
    {
        const double phase = 2.0 * std::numbers::pi * cycles * n;
        const float y = OversamplingLowpass::Process(state, set, static_cast<float>(std::sin(phase)));
        if (n < kSettle)
            continue;
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (n - kSettle) / kMeasure);
        re += w * y * std::sin(phase);
        im += w * y * std::cos(phase);
        windowSum += w;
    }
    return 20.0 * std::log10(2.0 * std::hypot(re, im) / windowSum);
}

} // namespace

TEST(OversamplingLowpass, FactorFollowsTheSampleRate)
{
    const struct
    {
        float rate;
        int32_t factor;
    } cases[] = {
        { 44100.0f, 2 }, { 48000.0f, 2 }, { 88199.0f, 2 }, { 88200.0f, 1 }, { 96000.0f, 1 },
        { 192000.0f, 1 }, { 384000.0f, 1 }, { 29400.0f, 3 }, { 29399.0f, 4 }, { 22050.0f, 4 },
        { 11025.0f, 8 }, { 8000.0f, 8 }, { 1.0f, 8 },
        // No usable rate: never undefined, never outside 1..8.
        { 0.0f, 8 }, { -48000.0f, 1 }, { std::numeric_limits<float>::quiet_NaN(), 1 },
        { std::numeric_limits<float>::infinity(), 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(OversamplingLowpass::FactorForSampleRate(c.rate), c.factor) << c.rate;
}

TEST(OversamplingLowpass, OneDesignPerFactorFromTwoToEight)
{
    for (int32_t factor : { -1, 0, 1, 9 })
        EXPECT_EQ(OversamplingLowpass::SetForFactor(factor), nullptr) << factor;

    // The input gains fix each design's overall level.
    const float gains[] = { 0.0030733873f, 0.00033350996f, 0.000114154296f, 6.0561775e-05f, 3.9815746e-05f,
        2.9552057e-05f, 2.3654547e-05f };
    for (int32_t factor = 2; factor <= 8; ++factor)
    {
        const auto* set = OversamplingLowpass::SetForFactor(factor);
        ASSERT_NE(set, nullptr) << factor;
        EXPECT_EQ(set->gain, gains[factor - 2]) << factor;
    }
    const auto& two = *OversamplingLowpass::SetForFactor(2);
    EXPECT_EQ(two.sections[0][0], 1.973124f);
    EXPECT_EQ(two.sections[3][1], -0.15409894f);
    EXPECT_EQ(two.sections[7][2], -0.8815815f);
    const auto& three = *OversamplingLowpass::SetForFactor(3);
    EXPECT_EQ(three.sections[0][0], 1.913093f);
    EXPECT_EQ(three.sections[0][1], 0.2504186f);
    EXPECT_EQ(three.sections[0][2], -0.02129981f);
    const auto& eight = *OversamplingLowpass::SetForFactor(8);
    EXPECT_EQ(eight.sections[0][0], 1.3459474f);
    EXPECT_EQ(eight.sections[0][1], 1.172941f);
    EXPECT_EQ(eight.sections[0][2], -0.34645474f);
}

TEST(OversamplingLowpass, ConstantInputSettlesToItselfForEveryDesign)
{
    for (int32_t factor = 2; factor <= 8; ++factor)
    {
        OversamplingLowpass::State state;
        float y = 0.0f;
        for (int n = 0; n < 4000; ++n)
            y = OversamplingLowpass::Process(state, *OversamplingLowpass::SetForFactor(factor), 1.0f);
        EXPECT_NEAR(y, 1.0f, 1e-4f) << factor;
    }
}

TEST(OversamplingLowpass, FactorTwoResponseMatchesItsDesign)
{
    const auto& set = *OversamplingLowpass::SetForFactor(2);
    // Frequencies relative to the base rate; the filter runs at twice it.
    const struct
    {
        double base;
        double lowDb;
        double highDb;
    } cases[] = {
        { 0.01, -0.01, 0.01 },
        { 0.2, -0.04, 0.04 },
        { 0.4, -0.04, 0.04 },
        { 0.44, -0.05, 0.04 },
        { 0.4715, -3.3, -2.7 },
        { 0.5, -21.8, -20.8 },
        { 0.55, -300.0, -79.0 },
        { 0.6, -300.0, -98.0 },
        { 0.75, -300.0, -98.0 },
        { 0.95, -300.0, -98.0 },
    };
    for (const auto& c : cases)
    {
        const double db = MeasureGainDb(set, c.base / 2.0);
        EXPECT_GE(db, c.lowDb) << c.base;
        EXPECT_LE(db, c.highDb) << c.base;
    }
}

TEST(OversamplingLowpass, HigherFactorsPassTheBandAndStopFromSixTenths)
{
    for (int32_t factor = 3; factor <= 8; ++factor)
    {
        SCOPED_TRACE(factor);
        const auto& set = *OversamplingLowpass::SetForFactor(factor);
        const auto gainAt = [&](double base) { return MeasureGainDb(set, base / factor); };
        EXPECT_NEAR(gainAt(0.1), 0.0, 0.01);
        EXPECT_GT(gainAt(0.4), -0.2);
        // The corner moves down from 0.446 fs (factor 3) to 0.4285 fs (factor 8).
        EXPECT_LT(gainAt(0.446), -2.7);
        EXPECT_GT(gainAt(0.4285), -3.3);
        for (double base : { 0.6, 0.8, 1.3, 0.45 * factor })
            EXPECT_LE(gainAt(base), -98.0) << base;
    }
    EXPECT_NEAR(MeasureGainDb(*OversamplingLowpass::SetForFactor(3), 0.446 / 3), -3.0, 0.3);
    EXPECT_NEAR(MeasureGainDb(*OversamplingLowpass::SetForFactor(8), 0.4285 / 8), -3.0, 0.3);
}

TEST(OversamplingLowpass, ZeroStuffingInterpolatesWithoutImages)
{
    // Each base-rate sample enters as factor * x, followed by factor - 1 zeros.
    constexpr int32_t kFactor = 2;
    const auto& set = *OversamplingLowpass::SetForFactor(kFactor);
    const double tone = 0.3; // of the base rate; its image lies at 0.7
    std::vector<float> up;
    OversamplingLowpass::State state;
    for (int n = 0; n < 12000; ++n)
    {
        const float x = static_cast<float>(std::sin(2.0 * std::numbers::pi * tone * n));
        up.push_back(OversamplingLowpass::Process(state, set, kFactor * x));
        for (int k = 1; k < kFactor; ++k)
            up.push_back(OversamplingLowpass::Process(state, set, 0.0f));
    }
    const auto levelDb = [&](double base) {
        const double cycles = base / kFactor;
        double re = 0.0;
        double im = 0.0;
        double windowSum = 0.0;
        const size_t start = 4000;
        const size_t count = up.size() - start;
        for (size_t n = start; n < up.size(); ++n)
        {
            const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (n - start) / count);
            re += w * up[n] * std::sin(2.0 * std::numbers::pi * cycles * n);
            im += w * up[n] * std::cos(2.0 * std::numbers::pi * cycles * n);
            windowSum += w;
        }
        return 20.0 * std::log10(2.0 * std::hypot(re, im) / windowSum);
    };
    EXPECT_NEAR(levelDb(tone), 0.0, 0.02);
    EXPECT_LT(levelDb(1.0 - tone), -95.0);
}

TEST(OversamplingLowpass, SilenceAfterSignalEndsInExactZeros)
{
    const auto& set = *OversamplingLowpass::SetForFactor(8);
    OversamplingLowpass::State state;
    for (int n = 0; n < 1000; ++n)
        OversamplingLowpass::Process(state, set, n % 7 == 0 ? 1.0f : -0.3f);
    float y = 1.0f;
    for (int frame = 0; frame < 20000; ++frame)
    {
        for (int k = 0; k < 8; ++k)
        {
            y = OversamplingLowpass::Process(state, set, 0.0f);
            ASSERT_NE(std::fpclassify(y), FP_SUBNORMAL) << frame;
        }
        state.FlushTiny();
    }
    EXPECT_EQ(y, 0.0f);
    state.Clear();
    EXPECT_EQ(OversamplingLowpass::Process(state, set, 0.0f), 0.0f);
}
