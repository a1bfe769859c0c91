// The rack's delay rendered offline: free and tempo-synced times (with the fall-back to the
// longest entry that fits), the fine offset at the minimum, the longer right line, feedback level
// per repeat, the feedback filters against a double-precision model of their response, ping-pong
// and the shared wet/dry law.

#include "engine/effects/Delay.h"

#include "EffectRig.h"
#include "support/ModuleHarness.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

using Orvessa::dsp::Delay;

TARSYN_REGISTER_MODULE_SWEEP(Delay, { "Delay", [] { return std::make_unique<Delay>(); }, Delay::kParamCount, 2 });

namespace DelayTests {

constexpr double kRate = Orvessa::Test::EffectRig<Delay>::kRate;

// Fully wet, both feedback filters wide open.
struct DelayRig : Orvessa::Test::EffectRig<Delay>
{
    DelayRig()
    {
        effect.SetParameterPlainValue(Delay::kWet, 1.0f);
        effect.SetParameterValue(Delay::kHPFreq, 0.0f);
        effect.SetParameterValue(Delay::kLPFreq, 1.0f);
    }
};

// Where the largest magnitude lies.
long PeakIndex(const std::vector<float>& x)
{
    long best = 0;
    for (size_t n = 0; n < x.size(); ++n)
        if (std::fabs(x[n]) > std::fabs(x[static_cast<size_t>(best)]))
            best = static_cast<long>(n);
    return best;
}

long FirstNonZero(const std::vector<float>& x, size_t from = 0)
{
    for (size_t n = from; n < x.size(); ++n)
        if (x[n] != 0.0f)
            return static_cast<long>(n);
    return -1;
}

std::vector<float> Window(const std::vector<float>& x, size_t begin, size_t length)
{
    return std::vector<float>(x.begin() + static_cast<long>(begin), x.begin() + static_cast<long>(begin + length));
}

// |H| of a cookbook section at hz, in double precision.
double SectionGain(double cutoff, double hz, bool highPass)
{
    const double pi = 3.14159265358979;
    const double w0 = 2.0 * pi * cutoff / kRate;
    const double alpha = std::sin(w0) / (2.0 * 0.70711);
    const double c = std::cos(w0);
    const double b0 = highPass ? (1.0 + c) / 2.0 : (1.0 - c) / 2.0;
    const double b1 = highPass ? -(1.0 + c) : 1.0 - c;
    const std::complex<double> z1 = std::polar(1.0, -2.0 * pi * hz / kRate);
    const std::complex<double> num = b0 + b1 * z1 + b0 * z1 * z1;
    const std::complex<double> den = (1.0 + alpha) - 2.0 * c * z1 + (1.0 - alpha) * z1 * z1;
    return std::abs(num / den);
}

TEST(Delay, FreeTimesPlaceTheEchoWhereTheyAsk)
{
    for (float ms : { 2.0f, 10.0f, 250.0f, 2000.0f })
    {
        DelayRig rig;
        rig.effect.SetParameterPlainValue(Delay::kDelayTimeMs, ms);
        rig.Start();
        rig.Run(Orvessa::Test::Impulse(static_cast<uint32_t>(ms * 48.0f) + 256));
        EXPECT_NEAR(PeakIndex(rig.left), ms * 48.0, 1.0) << ms;
        EXPECT_NEAR(PeakIndex(rig.right), ms * 48.0, 1.0) << ms;
    }
}

TEST(Delay, SyncedTimesFollowTheTempoAndFallBackToWhatFits)
{
    struct Case
    {
        float tempo;
        float item;
        float rateType;
        double seconds;
    };
    const Case cases[] = {
        { 120.0f, 3.0f, 0.0f, 0.5 }, // a quarter note
        { 120.0f, 3.0f, 1.0f, 1.0 / 3.0 }, // triplet
        { 120.0f, 3.0f, 2.0f, 0.75 }, // dotted
        { 90.0f, 2.0f, 0.0f, 1.0 / 3.0 }, // an eighth at 90
        { 30.0f, 6.0f, 0.0f, 2.0 }, // two whole notes (16 s) fall back to a quarter's 2 s
        { 30.0f, 8.0f, 2.0f, 3.0 }, // dotted: the longest under 4 s is a dotted quarter
        { 1.0f, 0.0f, 0.0f, 0.002 }, // nothing fits: the minimum delay
    };
    for (const Case& c : cases)
    {
        DelayRig rig;
        rig.tempo = c.tempo;
        rig.effect.SetParameterPlainValue(Delay::kMidiSync, 1.0f);
        rig.effect.SetParameterPlainValue(Delay::kDelayTimeSynced, c.item);
        rig.effect.SetParameterPlainValue(Delay::kRateSyncedType, c.rateType);
        rig.Start();
        const uint32_t length = static_cast<uint32_t>(c.seconds * kRate) + 256;
        rig.Run(Orvessa::Test::Impulse(length));
        EXPECT_NEAR(rig.effect.GetDelayTarget(), c.seconds * kRate, 0.5) << c.tempo << " " << c.item;
        EXPECT_NEAR(PeakIndex(rig.left), c.seconds * kRate, 1.0) << c.tempo << " " << c.item;
    }
}

TEST(Delay, FineOffsetStopsAtTheMinimumAndTheRightLineRunsLonger)
{
    DelayRig shortest;
    shortest.effect.SetParameterPlainValue(Delay::kDelayTimeMs, 2.0f);
    shortest.effect.SetParameterPlainValue(Delay::kDelayFineMs, -50.0f);
    shortest.Start();
    shortest.Run(Orvessa::Test::Impulse(512));
    EXPECT_EQ(shortest.effect.GetMinimumDelay(), 96);
    EXPECT_EQ(PeakIndex(shortest.left), 96);

    DelayRig wide;
    wide.effect.SetParameterPlainValue(Delay::kDelayTimeMs, 100.0f);
    wide.effect.SetParameterPlainValue(Delay::kStereoWidth, 0.2f);
    wide.Start();
    wide.Run(Orvessa::Test::Impulse(6400));
    EXPECT_NEAR(PeakIndex(wide.left), 4800, 1);
    EXPECT_NEAR(PeakIndex(wide.right), 5760, 1);
}

TEST(Delay, EachRepeatIsScaledByTheFeedback)
{
    // A 1 kHz burst every 100 ms; the wide-open filters pass it with a gain of 1 to 0.1 %.
    constexpr size_t kEcho = 4800;
    const std::vector<float> burst = Orvessa::Test::Sine(1000.0, kRate, 2400, 0.5);
    for (float feedback : { 0.25f, 0.5f, 0.9f, 1.0f })
    {
        DelayRig rig;
        rig.effect.SetParameterPlainValue(Delay::kDelayTimeMs, 100.0f);
        rig.effect.SetParameterPlainValue(Delay::kFeedback, feedback);
        rig.Start();
        std::vector<float> input = burst;
        input.resize(5 * kEcho, 0.0f);
        rig.Run(input);
        double previous = 0.5;
        for (size_t k = 1; k < 5; ++k)
        {
            const double level = Orvessa::Test::Magnitude(Window(rig.left, k * kEcho + 200, 2000), kRate, 1000.0);
            EXPECT_NEAR(level / previous, k == 1 ? 1.0 : feedback, 0.01) << feedback << " repeat " << k;
            previous = level;
        }
    }
}

TEST(Delay, FeedbackTailEndsInExactZeros)
{
    DelayRig rig;
    rig.effect.SetParameterPlainValue(Delay::kFeedback, 0.9f);
    rig.effect.SetParameterPlainValue(Delay::kStereoWidth, 0.2f);
    rig.Start();
    rig.Run(Orvessa::Test::Noise(4800, 3));
    // The 20 Hz high-pass in the loop sets the slowest decay: about 190 dB a second.
    rig.Run(std::vector<float>(8 * 48000, 0.0f));
    for (size_t n = rig.left.size() - 48000; n < rig.left.size(); ++n)
        ASSERT_TRUE(rig.left[n] == 0.0f && rig.right[n] == 0.0f) << n << " " << rig.left[n] << " " << rig.right[n];
}

TEST(Delay, FeedbackFiltersShapeEachRepeat)
{
    constexpr size_t kEcho = 4800;
    for (double hz : { 250.0, 1414.0, 6000.0 })
    {
        DelayRig rig;
        rig.effect.SetParameterPlainValue(Delay::kDelayTimeMs, 100.0f);
        rig.effect.SetParameterPlainValue(Delay::kFeedback, 1.0f);
        rig.effect.SetParameterPlainValue(Delay::kHPFreq, 1000.0f);
        rig.effect.SetParameterPlainValue(Delay::kLPFreq, 2000.0f);
        rig.Start();
        std::vector<float> input = Orvessa::Test::Sine(hz, kRate, 2400, 0.5);
        input.resize(3 * kEcho, 0.0f);
        rig.Run(input);
        const double gain = SectionGain(1000.0, hz, true) * SectionGain(2000.0, hz, false);
        const double first = Orvessa::Test::Magnitude(Window(rig.left, kEcho + 400, 1600), kRate, hz);
        const double second = Orvessa::Test::Magnitude(Window(rig.left, 2 * kEcho + 400, 1600), kRate, hz);
        EXPECT_NEAR(first / 0.5, gain, 0.02 * gain + 1e-3) << hz;
        EXPECT_NEAR(second / first, gain, 0.02 * gain + 1e-3) << hz;
    }
}

TEST(Delay, PingPongAlternatesTheSidesAndNarrowsWithItsWidth)
{
    constexpr size_t kZ = 4800;
    std::vector<float> left = Orvessa::Test::Impulse(4 * kZ);
    const std::vector<float> right(4 * kZ, 0.0f);
    DelayRig normal;
    normal.effect.SetParameterPlainValue(Delay::kDelayTimeMs, 100.0f);
    normal.Start();
    normal.Run(left, right);
    for (float width : { 1.0f, 0.0f })
    {
        DelayRig rig;
        rig.effect.SetParameterPlainValue(Delay::kDelayTimeMs, 100.0f);
        rig.effect.SetParameterPlainValue(Delay::kFeedback, 0.5f);
        rig.effect.SetParameterPlainValue(Delay::kStereoMode, 1.0f);
        rig.effect.SetParameterPlainValue(Delay::kStereoWidthPP, width);
        rig.Start();
        rig.Run(left, right);
        if (width == 0.0f)
        {
            EXPECT_EQ(rig.left, rig.right) << "no width: both sides carry the mono mix";
            continue;
        }
        EXPECT_EQ(FirstNonZero(rig.left), static_cast<long>(kZ));
        EXPECT_EQ(FirstNonZero(rig.right), static_cast<long>(2 * kZ));
        for (size_t k = 0; k < kZ; ++k)
            ASSERT_EQ(rig.right[2 * kZ + k], rig.left[kZ + k]) << "the left echo crosses over at the same level";
        // The input enters at half level: the inputs are summed to mono.
        for (size_t k = 0; k < kZ; ++k)
            ASSERT_EQ(rig.left[kZ + k], 0.5f * normal.left[kZ + k]) << k;
        // Back on the left scaled by the feedback; a pass through the wide-open filters keeps
        // all but a little.
        const double firstLeft = Orvessa::Test::Rms(Window(rig.left, kZ, 200));
        const double secondLeft = Orvessa::Test::Rms(Window(rig.left, 3 * kZ, 200));
        EXPECT_NEAR(secondLeft / firstLeft, 0.5, 0.05);
    }
}

TEST(Delay, WetAndDryFollowTheSharedLaw)
{
    const std::vector<float> left = Orvessa::Test::Noise(9600, 1);
    const std::vector<float> right = Orvessa::Test::Noise(9600, 2);
    DelayRig wetOnly;
    wetOnly.effect.SetParameterPlainValue(Delay::kFeedback, 0.5f);
    wetOnly.Start();
    wetOnly.Run(left, right);
    struct Law
    {
        float wet;
        float dryGain;
        float wetGain;
    };
    for (const Law& law : { Law { 0.0f, 1.0f, 0.0f }, Law { 0.25f, 1.0f, 0.5f }, Law { 0.5f, 1.0f, 1.0f },
             Law { 0.75f, 0.5f, 1.0f } })
    {
        DelayRig rig;
        rig.effect.SetParameterPlainValue(Delay::kFeedback, 0.5f);
        rig.effect.SetParameterPlainValue(Delay::kWet, law.wet);
        rig.Start();
        rig.Run(left, right);
        for (size_t n = 0; n < left.size(); ++n)
        {
            ASSERT_NEAR(rig.left[n], law.dryGain * left[n] + law.wetGain * wetOnly.left[n], 1e-6) << law.wet << " " << n;
            ASSERT_NEAR(rig.right[n], law.dryGain * right[n] + law.wetGain * wetOnly.right[n], 1e-6) << law.wet;
        }
        if (law.wet == 0.0f)
        {
            EXPECT_EQ(rig.left, left);
        }
    }
}

TEST(Delay, StaysStableWithCutoffsAboveHalfALowRate)
{
    // At 16 kHz both cutoffs can lie above the Nyquist frequency.
    Delay delay;
    delay.SetParameterValue(Delay::kLPFreq, 1.0f);
    delay.SetParameterValue(Delay::kHPFreq, 1.0f);
    delay.SetParameterPlainValue(Delay::kFeedback, 0.9f);
    delay.SetParameterPlainValue(Delay::kWet, 1.0f);
    delay.SetParameterPlainValue(Delay::kDelayTimeMs, 10.0f);
    Orvessa::Test::ModuleHarness harness(Delay::kInputCount, 2, Orvessa::Test::kMeasureBlock);
    delay.SetSampleRate(Orvessa::Test::kMeasureBlock, 16000.0f);
    const std::vector<float> out = Orvessa::Test::RenderThrough(delay, harness, 0, 0, Orvessa::Test::Noise(16000, 4));
    EXPECT_TRUE(Orvessa::Test::IsClean(out, 10.0f));
}

} // namespace DelayTests
