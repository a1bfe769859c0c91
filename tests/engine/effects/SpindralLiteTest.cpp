// The tape echo rendered offline: echo arrival at the set, fine-tuned and synchronised delay
// times, the right channel's longer delay and ping-pong, the glide's two speeds, feedback decay
// and self-oscillation held by the saturation, the tape's 20 dB of headroom, the head bump's low
// boost, wow and flutter depth and their per-instance randomness, the dry path and the meter.

#include "engine/effects/SpindralLite.h"

#include "EffectRig.h"
#include "support/ModuleHarness.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

using Orvessa::dsp::SpindralLite;
using Orvessa::Test::ModuleHarness;

TARSYN_REGISTER_MODULE_SWEEP(SpindralLite,
    { "SpindralLite", [] { return std::make_unique<SpindralLite>("TapeEcho"); }, SpindralLite::kParamCount, 2 });

namespace SpindralLiteTests {

constexpr double kRate = 48000.0;

struct TapeEcho : SpindralLite
{
    TapeEcho() : SpindralLite("TapeEcho") {}
};

// Fully wet, no feedback, a fixed seed.
struct EchoRig : Orvessa::Test::EffectRig<TapeEcho>
{
    explicit EchoRig(float delayMs = 100.0f)
    {
        effect.SetParameterPlainValue(SpindralLite::kDryWet, 1.0f);
        effect.SetParameterPlainValue(SpindralLite::kDelayTime, delayMs);
        effect.SetParameterPlainValue(SpindralLite::kDelayTimeFine, 0.0f);
        effect.SetParameterPlainValue(SpindralLite::kIntensity, 0.0f);
        effect.SetParameterPlainValue(SpindralLite::kInputVolume, 0.0f);
        effect.SeedRandom(12345u);
    }
};

std::vector<float> Burst(double hz, double seconds, double amplitude, size_t length)
{
    std::vector<float> x = Orvessa::Test::Sine(hz, kRate, static_cast<uint32_t>(length), amplitude);
    std::fill(x.begin() + static_cast<std::ptrdiff_t>(seconds * kRate), x.end(), 0.0f);
    return x;
}

double RmsBetween(const std::vector<float>& x, double from, double to)
{
    const size_t a = static_cast<size_t>(from * kRate);
    const size_t b = std::min(x.size(), static_cast<size_t>(to * kRate));
    double sum = 0.0;
    for (size_t n = a; n < b; ++n)
        sum += static_cast<double>(x[n]) * x[n];
    return std::sqrt(sum / static_cast<double>(b - a));
}

// The first sample whose magnitude reaches a tenth of the signal's peak.
size_t Onset(const std::vector<float>& x)
{
    const double peak = Orvessa::Test::Peak(x);
    for (size_t n = 0; n < x.size(); ++n)
        if (std::fabs(x[n]) >= 0.1 * peak)
            return n;
    return x.size();
}

double Decibels(double ratio)
{
    return 20.0 * std::log10(ratio);
}


TEST(SpindralLite, EchoArrivesAfterTheFreeDelayPlusItsFineOffset)
{
    struct Case
    {
        float ms;
        float fineMs;
    };
    const Case cases[] = { { 100.0f, 0.0f }, { 250.0f, 0.0f }, { 400.0f, 20.0f }, { 400.0f, -37.5f }, { 10.0f, 0.0f } };
    for (const Case& c : cases)
    {
        EchoRig rig(c.ms);
        rig.effect.SetParameterPlainValue(SpindralLite::kDelayTimeFine, c.fineMs);
        rig.Start();
        // A 2 kHz click: short, and far above the high-passes.
        std::vector<float> click = Burst(2000.0, 0.001, 0.01, 48000);
        rig.Run(click);
        const double expected = (c.ms + c.fineMs) * 48.0;
        EXPECT_NEAR(rig.effect.GetDelay(0), std::max(expected, 480.0), 1e-2) << c.ms << " + " << c.fineMs;
        // Wow and flutter move the read by a few samples; the filters' delay adds a few more.
        EXPECT_NEAR(static_cast<double>(Onset(rig.left)), std::max(expected, 480.0), 24.0) << c.ms << " + " << c.fineMs;
    }
}

TEST(SpindralLite, SynchronisedTimesFollowTheTempoClampedToFourSeconds)
{
    struct Case
    {
        float type;
        float item;
        float tempo;
        double seconds;
    };
    const Case cases[] = {
        { 1, 4, 120, 1.0 },
        { 3, 4, 120, 1.5 },
        { 2, 4, 120, 2.0 / 3.0 },
        { 1, 0, 120, 1.0 / 16.0 },
        { 1, 5, 90, 240.0 / 90.0 },
        // 16 s clamps to 4 before the dotted factor, and the line's 4 s hold the 6.
        { 3, 8, 120, 4.0 },
        { 1, 8, 120, 4.0 },
        // A thirty-second at 300 BPM is 25 ms.
        { 1, 0, 300, 0.025 },
    };
    for (const Case& c : cases)
    {
        TapeEcho echo;
        echo.SetParameterPlainValue(SpindralLite::kDelayTimeType, c.type);
        echo.SetParameterPlainValue(SpindralLite::kDelayTimeSynced, c.item);
        echo.SetParameterPlainValue(SpindralLite::kDelayTimeFine, 0.0f);
        ModuleHarness harness(SpindralLite::kInputCount, 2, 64);
        echo.SetSampleRate(64, 48000.0f);
        harness.Block(64).tempo = c.tempo;
        harness.Render(echo, 64);
        EXPECT_NEAR(echo.GetDelayTarget(0), c.seconds * kRate, 0.05) << c.type << "/" << c.item << " at " << c.tempo;
        EXPECT_NEAR(echo.GetDelay(0), c.seconds * kRate, 0.05) << c.type << "/" << c.item << " at " << c.tempo;
    }
}

TEST(SpindralLite, RightDelayIsLongerByTheWidthAndEqualInPingPong)
{
    for (float width : { 0.0f, 0.5f, 1.0f })
    {
        EchoRig rig(200.0f);
        rig.effect.SetParameterPlainValue(SpindralLite::kStereoWidth, width);
        rig.Start();
        rig.Run(Burst(2000.0, 0.001, 0.01, 24000));
        EXPECT_NEAR(rig.effect.GetDelay(1), 9600.0 * (1.0 + 0.2 * width), 0.05) << width;
        EXPECT_NEAR(static_cast<double>(Onset(rig.right)), 9600.0 * (1.0 + 0.2 * width), 24.0) << width;
    }

    EchoRig rig(200.0f);
    rig.effect.SetParameterPlainValue(SpindralLite::kDelayType, 1.0f);
    rig.effect.SetParameterPlainValue(SpindralLite::kStereoWidth, 1.0f);
    rig.effect.SetParameterPlainValue(SpindralLite::kStereoWidthPP, 1.0f);
    rig.effect.SetParameterPlainValue(SpindralLite::kIntensity, 0.5f);
    rig.Start();
    // Left only: its first echo comes back on the left, its second on the right.
    rig.Run(Burst(2000.0, 0.001, 0.01, 36000), std::vector<float>(36000, 0.0f));
    EXPECT_EQ(rig.effect.GetDelay(1), rig.effect.GetDelay(0));
    EXPECT_NEAR(static_cast<double>(Onset(rig.left)), 9600.0, 24.0);
    const std::vector<float> firstRight(rig.right.begin(), rig.right.begin() + 15000);
    EXPECT_LT(Orvessa::Test::Peak(firstRight), 1e-3 * Orvessa::Test::Peak(rig.left));
    EXPECT_NEAR(static_cast<double>(Onset(rig.right)), 19200.0, 48.0);
}

TEST(SpindralLite, DelayChangesGlideFasterTowardShorterTimes)
{
    // From 1000 ms to 100 ms with the 1 s smoother, and back with the 2 s one: e^-5 of the way
    // remains after each smoother's time.
    TapeEcho echo;
    echo.SetParameterPlainValue(SpindralLite::kDelayTime, 1000.0f);
    echo.SetParameterPlainValue(SpindralLite::kDelayTimeFine, 0.0f);
    ModuleHarness harness(SpindralLite::kInputCount, 2, 64);
    echo.SetSampleRate(64, 48000.0f);
    harness.Render(echo, 64);
    ASSERT_NEAR(echo.GetDelay(0), 48000.0, 0.05);
    const auto remainingAfter = [&](float ms, double seconds, double from) {
        echo.SetParameterPlainValue(SpindralLite::kDelayTime, ms);
        for (int b = 0; b < static_cast<int>(seconds * kRate / 64.0); ++b)
            harness.Render(echo, 64);
        return (echo.GetDelay(0) - ms * 48.0) / (from - ms * 48.0);
    };
    EXPECT_NEAR(remainingAfter(100.0f, 1.0, 48000.0), std::exp(-5.0), 2e-3);
    // Settled, then back up: half-way in time, e^-2.5 remains.
    remainingAfter(100.0f, 2.0, 48000.0);
    EXPECT_NEAR(remainingAfter(1000.0f, 1.0, 4800.0), std::exp(-2.5), 2e-3);
}

TEST(SpindralLite, FeedbackRepeatsDecayWithIntensityAndSustainAboveUnityLoopGain)
{
    // A 1 kHz burst 30 dB below the tape's saturation, echoes every 100 ms.
    const std::vector<float> burst = Burst(1000.0, 0.02, 0.003, static_cast<size_t>(1.25 * kRate));
    const auto echoes = [&](float intensity) {
        EchoRig rig(100.0f);
        rig.effect.SetParameterPlainValue(SpindralLite::kIntensity, intensity);
        rig.Start();
        rig.Run(burst);
        std::vector<double> levels;
        for (int k = 1; k <= 10; ++k)
            levels.push_back(RmsBetween(rig.left, 0.1 * k - 0.01, 0.1 * k + 0.04));
        return levels;
    };
    const std::vector<double> none = echoes(0.0f);
    EXPECT_LT(none[1], 1e-4 * none[0]);

    // The loop's gain at 1 kHz is close to 0.915 × "Intensity" (saturation slope 1.08, a
    // little loss in the playback filters).
    for (float intensity : { 0.3f, 0.6f, 0.9f })
    {
        const std::vector<double> levels = echoes(intensity);
        for (int k = 1; k < 4; ++k)
        {
            const double ratio = levels[k] / levels[k - 1];
            EXPECT_NEAR(ratio, 0.915 * intensity, 0.12 * 0.915 * intensity) << intensity << " echo " << k;
        }
    }

    // Above 1 / 0.915 the repeats grow until the saturation holds them near full scale on the
    // tape, which the output sees 20 dB down.
    const std::vector<double> runaway = echoes(1.2f);
    EXPECT_GT(runaway[9], 2.0 * runaway[0]);

    EchoRig loud(100.0f);
    loud.effect.SetParameterPlainValue(SpindralLite::kIntensity, 1.2f);
    loud.Start();
    loud.Run(Burst(1000.0, 0.02, 0.1, static_cast<size_t>(3.0 * kRate)));
    const double held = RmsBetween(loud.left, 2.9, 2.94);
    EXPECT_GT(held, 0.02);
    EXPECT_LT(Orvessa::Test::Peak(loud.left), 0.2);
}

TEST(SpindralLite, TapeDrivenTwentyDecibelsHotReturnsSmallSignalsAtTheirLevelAndSaturatesLoudOnes)
{
    const auto gain = [](float amplitude, float compensationDb) {
        EchoRig rig(100.0f);
        rig.effect.SetParameterPlainValue(SpindralLite::kConfInGainCompensated, compensationDb);
        rig.Start();
        const std::vector<float> tone = Orvessa::Test::Sine(1000.0, kRate, 24000, amplitude);
        rig.Run(tone);
        return RmsBetween(rig.left, 0.25, 0.5) / (amplitude / std::sqrt(2.0));
    };
    // Small signals: the 20 dB up and down cancel, the saturation's slope adds 0.7 dB.
    EXPECT_NEAR(Decibels(gain(0.001f, 0.0f)), 0.0, 1.0);
    EXPECT_NEAR(Decibels(gain(0.0001f, -12.0f)), 0.0, 1.0);
    // Full scale in is ten times full scale on the tape: the saturation caps it.
    EXPECT_LT(Decibels(gain(1.0f, 0.0f)), -15.0);
    EXPECT_GT(Decibels(gain(1.0f, -36.0f)), -1.5);
}

TEST(SpindralLite, HeadBumpLiftsTheLowsAboveTheHeadHighPass)
{
    // Measured against the 100 Hz head high-pass alone and against the bump's boxcar in closed
    // form: the direct term at the bump offset plus k times a window of twice that offset.
    const double delay = 0.1;
    const double t = delay;
    const double offset = 0.09130434 * kRate * t;
    const double k = (288.96 - 1257.6 * t) / kRate;
    const auto bump = [&](double hz) {
        const double w = 2.0 * std::numbers::pi * hz / kRate;
        const double length = 2.0 * offset;
        return std::abs((1.00052 - k) + k * std::sin(w * length / 2.0) / std::sin(w / 2.0));
    };
    const auto headHighpass = [](double hz) {
        const double x = hz / 100.0;
        return x * x / std::sqrt((1.0 - x * x) * (1.0 - x * x) + 4.0 * x * x);
    };
    const auto measured = [&](double hz) {
        EchoRig rig(static_cast<float>(delay * 1000.0));
        rig.Start();
        rig.Run(Orvessa::Test::Sine(hz, kRate, 48000, 0.001));
        return RmsBetween(rig.left, 0.5, 1.0) / (0.001 / std::sqrt(2.0));
    };
    const double low = measured(45.0);
    const double mid = measured(400.0);
    const double expected = Decibels(headHighpass(45.0) * bump(45.0) / (headHighpass(400.0) * bump(400.0)));
    EXPECT_NEAR(Decibels(low / mid), expected, 1.5);
    EXPECT_GT(Decibels(low / mid), Decibels(headHighpass(45.0) / headHighpass(400.0)) + 4.0);
}

TEST(SpindralLite, WowAndFlutterMoveTheReadBySamplesAndDifferPerInstance)
{
    // The echo of a steady 500 Hz tone, compared with the tone itself delayed by exactly the
    // set time: the phase difference is the read head's wobble.
    const auto render = [](uint32_t seed) {
        EchoRig rig(100.0f);
        rig.effect.SeedRandom(seed);
        rig.Start();
        rig.Run(Orvessa::Test::Sine(500.0, kRate, 96000, 0.001));
        return rig.left;
    };
    const std::vector<float> a = render(1u);
    double lowest = 1e9, highest = -1e9;
    const double w = 2.0 * std::numbers::pi * 500.0 / kRate;
    // One cycle's complex amplitude against the input delayed by the set time.
    const auto cycle = [&](size_t n) {
        std::complex<double> sum = 0.0;
        for (size_t i = 0; i < 96; ++i)
            sum += static_cast<double>(a[n + i]) * std::exp(std::complex<double>(0.0, -w * static_cast<double>(n + i - 4800)));
        return sum;
    };
    const std::complex<double> reference = cycle(24000);
    for (size_t n = 24000; n + 96 < a.size(); n += 96)
    {
        const double samples = -std::arg(cycle(n) * std::conj(reference)) / w;
        lowest = std::min(lowest, samples);
        highest = std::max(highest, samples);
    }
    // Bank A's 50-unit fundamental at 100 ms gives a few samples of wow; flutter noise adds some.
    EXPECT_GT(highest - lowest, 1.0);
    EXPECT_LT(highest - lowest, 30.0);

    EXPECT_EQ(render(1u), a);
    EXPECT_NE(render(2u), a);
}

TEST(SpindralLite, WowRateFollowsTheDelay)
{
    struct Case
    {
        float ms;
        float hz;
    };
    const Case cases[] = { { 10.0f, 7.6362f }, { 100.0f, 5.247f }, { 174.0f, 0.82698f }, { 500.0f, 0.50549f },
        { 1000.0f, 0.001f } };
    for (const Case& c : cases)
    {
        TapeEcho echo;
        echo.SetParameterPlainValue(SpindralLite::kDelayTime, c.ms);
        echo.SetParameterPlainValue(SpindralLite::kDelayTimeFine, 0.0f);
        ModuleHarness harness(SpindralLite::kInputCount, 2, 64);
        echo.SetSampleRate(64, 48000.0f);
        harness.Render(echo, 64);
        EXPECT_NEAR(echo.GetWowRate(), c.hz, 1e-3f) << c.ms;
    }
}

TEST(SpindralLite, HalfMixIsFullDryPlusFullWetAndAMissingRightInputFeedsBothSides)
{
    EchoRig rig(100.0f);
    rig.effect.SetParameterPlainValue(SpindralLite::kDryWet, 0.5f);
    rig.Start();
    std::vector<float> noise = Orvessa::Test::Noise(9600, 7u);
    for (float& v : noise)
        v *= 0.01f;
    rig.Run(noise, {}, 1);
    // Before the echo arrives the output is the untouched input, on both sides.
    for (size_t n = 0; n < 4000; ++n)
    {
        ASSERT_EQ(rig.left[n], noise[n]) << n;
        ASSERT_EQ(rig.right[n], noise[n]) << n;
    }
    // Then the echo adds to it: the same echo as fully wet, with the dry input on top.
    EchoRig wet(100.0f);
    wet.Start();
    wet.Run(noise, {}, 1);
    EXPECT_GT(Orvessa::Test::Peak(wet.left), 0.005);
    for (size_t n = 0; n < noise.size(); ++n)
        ASSERT_NEAR(rig.left[n] - noise[n], wet.left[n], 1e-7f) << n;
}

TEST(SpindralLite, MeterLightsForLoudTapeAndTailsEndInExactZeros)
{
    EchoRig rig(50.0f);
    rig.effect.SetParameterPlainValue(SpindralLite::kIntensity, 0.3f);
    rig.Start();
    rig.Run(Orvessa::Test::Sine(300.0, kRate, 4800, 0.5));
    EXPECT_EQ(rig.effect.GetParameterValue(SpindralLite::kPeakMeter), 1.0f);
    rig.Run(std::vector<float>(static_cast<size_t>(16 * kRate), 0.0f));
    EXPECT_EQ(rig.effect.GetParameterValue(SpindralLite::kPeakMeter), 0.0f);
    const std::vector<float> tail(rig.left.end() - 4800, rig.left.end());
    for (float v : tail)
        ASSERT_EQ(v, 0.0f);

    EchoRig quiet(50.0f);
    quiet.Start();
    quiet.Run(Orvessa::Test::Sine(300.0, kRate, 4800, 0.001));
    EXPECT_EQ(quiet.effect.GetParameterValue(SpindralLite::kPeakMeter), 0.0f);
}

} // namespace SpindralLiteTests
