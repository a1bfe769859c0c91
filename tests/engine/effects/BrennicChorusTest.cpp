// The ensemble chorus rendered offline: the line delay measured from a tone's phase (fixed at the
// user mode's centre, swept over each mode's range at its rate, the two sides in or out of phase),
// the user depth's floor, the passband gain of the clocked line and its reconstruction at rates
// where the clock runs slower than the samples, the shaper's harmonics, the noise switch, both
// mix laws, mono handling, mode switching and silent resets and tails.

#include "engine/effects/BrennicChorus.h"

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

using Orvessa::dsp::BrennicChorus;
using Orvessa::dsp::LFO;
using Orvessa::Test::ModuleHarness;

TARSYN_REGISTER_MODULE_SWEEP(BrennicChorus,
    { "BrennicChorus", [] { return std::make_unique<BrennicChorus>(); }, BrennicChorus::kParamCount, 2 });

namespace BrennicChorusTests {

constexpr double kRate = 48000.0;

// Fully wet through the wet knob, user mode, noise off, a fixed seed.
struct ChorusRig : Orvessa::Test::EffectRig<BrennicChorus>
{
    explicit ChorusRig(float depthMs = 0.0f)
    {
        effect.SetParameterPlainValue(BrennicChorus::kModeSelector, 3.0f);
        effect.SetParameterValue(BrennicChorus::kWetMixKnobOn, 1.0f);
        effect.SetParameterPlainValue(BrennicChorus::kWetMix, 1.0f);
        effect.SetParameterPlainValue(BrennicChorus::kDepthMs, depthMs);
        effect.SetParameterPlainValue(LFO::kPhaseInit, 0.0f);
        effect.SeedRandom(99u);
    }
};

// The delay of a steady tone's echo against the tone itself, in milliseconds, per window of one
// cycle, unwrapped from window to window.
std::vector<double> DelayTrack(const std::vector<float>& out, double hz, double rate, size_t from)
{
    const double w = 2.0 * std::numbers::pi * hz / rate;
    const size_t cycle = static_cast<size_t>(std::lround(rate / hz));
    std::vector<double> track;
    double previous = 0.0;
    for (size_t n = from; n + cycle <= out.size(); n += cycle)
    {
        std::complex<double> sum = 0.0;
        for (size_t i = n; i < n + cycle; ++i)
            sum += static_cast<double>(out[i]) * std::exp(std::complex<double>(0.0, -w * static_cast<double>(i)));
        // The input is sin(w n): its own phase at n = 0 is -pi / 2.
        double lag = -(std::arg(sum) + std::numbers::pi / 2.0) / w;
        const double turn = 2.0 * std::numbers::pi / w;
        if (track.empty())
        {
            while (lag < -turn / 4.0)
                lag += turn;
        }
        else
        {
            while (lag - previous > turn / 2.0)
                lag -= turn;
            while (previous - lag > turn / 2.0)
                lag += turn;
        }
        previous = lag;
        track.push_back(lag * 1000.0 / rate);
    }
    return track;
}

double RmsFrom(const std::vector<float>& x, size_t from)
{
    return Orvessa::Test::Rms(x, from);
}


TEST(BrennicChorus, UserModeWithoutDepthDelaysByItsCentreAtUnityGain)
{
    for (double rate : { 44100.0, 48000.0, 192000.0 })
    {
        BrennicChorus chorus(false, 512);
        chorus.SetParameterPlainValue(BrennicChorus::kModeSelector, 3.0f);
        chorus.SetParameterValue(BrennicChorus::kWetMixKnobOn, 1.0f);
        chorus.SetParameterPlainValue(BrennicChorus::kWetMix, 1.0f);
        chorus.SetParameterPlainValue(BrennicChorus::kDepthMs, 0.0f);
        chorus.SetParameterPlainValue(BrennicChorus::kOutputGainLin, 2.0f);
        ModuleHarness harness(BrennicChorus::kInputCount, 2, 64);
        chorus.SetSampleRate(64, static_cast<float>(rate));
        const std::vector<float> tone = Orvessa::Test::Sine(200.0, rate, static_cast<uint32_t>(rate / 2), 0.3);
        const std::vector<float> out = Orvessa::Test::RenderThrough(chorus, harness, 0, 0, tone);
        EXPECT_NEAR(chorus.GetShortestDelay() * 1000.0, BrennicChorus::kUserCentreMs, 1e-4);
        EXPECT_NEAR(chorus.GetLongestDelay() * 1000.0, BrennicChorus::kUserCentreMs, 1e-4);
        const std::vector<double> track = DelayTrack(out, 200.0, rate, static_cast<size_t>(rate / 4));
        // The filters' phase at 200 Hz moves the reading by a fraction of a millisecond; the
        // delay itself holds still.
        const auto [low, high] = std::minmax_element(track.begin(), track.end());
        EXPECT_NEAR(*low, BrennicChorus::kUserCentreMs, 0.25) << rate;
        EXPECT_LT(*high - *low, 0.01) << rate;
        // The line's chain of filters passes 200 Hz at unity, then the output gain of 2.
        const double gain = RmsFrom(out, static_cast<size_t>(rate / 4)) / (0.3 / std::sqrt(2.0));
        EXPECT_NEAR(20.0 * std::log10(gain / 2.0), 0.0, 0.5) << rate;
    }
}

TEST(BrennicChorus, ModesSweepTheirDelayRangeAtTheirRate)
{
    struct Case
    {
        int mode;
        double hz;
        double shortestMs;
        double longestMs;
        bool inPhase;
    };
    const Case cases[] = {
        { 0, 0.40896, 1.0754, 5.5108, false },
        { 1, 0.74727, 1.0754, 5.5108, false },
        { 2, 8.016, 3.0156, 3.4739, true },
    };
    for (const Case& c : cases)
    {
        ChorusRig rig;
        rig.effect.SetParameterPlainValue(BrennicChorus::kModeSelector, static_cast<float>(c.mode));
        rig.Start();
        // 100 Hz: one cycle is longer than the longest delay, so the phase never wraps.
        const double seconds = c.mode == 2 ? 1.0 : 2.0 / c.hz + 0.5;
        rig.Run(Orvessa::Test::Sine(100.0, kRate, static_cast<uint32_t>(seconds * kRate), 0.3));
        EXPECT_NEAR(rig.effect.GetShortestDelay() * 1000.0, c.shortestMs, 1e-3) << c.mode;
        EXPECT_NEAR(rig.effect.GetLongestDelay() * 1000.0, c.longestMs, 1e-3) << c.mode;
        const std::vector<double> left = DelayTrack(rig.left, 100.0, kRate, 24000);
        const std::vector<double> right = DelayTrack(rig.right, 100.0, kRate, 24000);
        const auto [lowL, highL] = std::minmax_element(left.begin(), left.end());
        // One 10 ms window averages the fast mode's sweep a little.
        const double range = c.longestMs - c.shortestMs;
        EXPECT_NEAR(*highL - *lowL, range, (c.mode == 2 ? 0.05 : 0.02) * range + 0.02) << c.mode;
        // The sweep's rate: mean crossings of the delay track.
        const double mean = (*highL + *lowL) / 2.0;
        int crossings = 0;
        for (size_t i = 1; i < left.size(); ++i)
            crossings += (left[i - 1] < mean) != (left[i] < mean) ? 1 : 0;
        const double trackSeconds = static_cast<double>(left.size()) * 0.01;
        EXPECT_NEAR(crossings / (2.0 * trackSeconds), c.hz, 0.1 * c.hz + 1.0 / trackSeconds) << c.mode;
        // 180 degrees apart the two sides' delays move against each other; 0 together.
        double correlation = 0.0, powerL = 0.0, powerR = 0.0;
        const double meanR = (*std::max_element(right.begin(), right.end()) + *std::min_element(right.begin(), right.end())) / 2.0;
        for (size_t i = 0; i < std::min(left.size(), right.size()); ++i)
        {
            correlation += (left[i] - mean) * (right[i] - meanR);
            powerL += (left[i] - mean) * (left[i] - mean);
            powerR += (right[i] - meanR) * (right[i] - meanR);
        }
        const double r = correlation / std::sqrt(powerL * powerR);
        if (c.inPhase)
            EXPECT_GT(r, 0.9) << c.mode;
        else
            EXPECT_LT(r, -0.9) << c.mode;
    }
}

TEST(BrennicChorus, UserDepthCentresTheSweepAndKeepsItAboveATenthOfAMillisecond)
{
    struct Case
    {
        float depth;
        double shortestMs;
        double longestMs;
    };
    const Case cases[] = {
        { 0.0f, 3.2930934, 3.2930934 },
        { 4.0f, 1.2930934, 5.2930934 },
        { 6.386187f, 0.1, 6.486187 },
        { 10.0f, 0.1, 10.1 },
    };
    for (const Case& c : cases)
    {
        ChorusRig rig(c.depth);
        rig.effect.SetParameterPlainValue(BrennicChorus::kRateHz, 1.0f);
        rig.Start();
        // 50 Hz: one cycle outlasts the 10.1 ms of the deepest sweep.
        rig.Run(Orvessa::Test::Sine(50.0, kRate, static_cast<uint32_t>(2.5 * kRate), 0.3));
        EXPECT_NEAR(rig.effect.GetShortestDelay() * 1000.0, c.shortestMs, 1e-3) << c.depth;
        EXPECT_NEAR(rig.effect.GetLongestDelay() * 1000.0, c.longestMs, 1e-3) << c.depth;
        const std::vector<double> track = DelayTrack(rig.left, 50.0, kRate, 24000);
        const auto [low, high] = std::minmax_element(track.begin(), track.end());
        EXPECT_NEAR(*high - *low, c.longestMs - c.shortestMs, 0.03 * (c.longestMs - c.shortestMs) + 0.05) << c.depth;
    }
}

TEST(BrennicChorus, ShaperAddsTheHarmonicsOfItsPolynomial)
{
    // x + a - a x^2 - b x^3 on a 0.5 sine: the cubic gives a third harmonic of b A^3 / 4 and takes
    // 3 b A^3 / 4 from the fundamental; the square a second harmonic of a A^2 / 2.
    struct Case
    {
        float a;
        float b;
        double second;
        double third;
    };
    const double amplitude = 0.5;
    const Case cases[] = {
        { 0.0f, 0.5f, 0.0, 0.5 * 0.125 / 4.0 / (0.5 - 3.0 * 0.5 * 0.125 / 4.0) },
        { 0.4f, 0.0f, 0.4 * 0.25 / 2.0 / 0.5, 0.0 },
    };
    for (const Case& c : cases)
    {
        ChorusRig rig;
        rig.effect.SetParameterPlainValue(BrennicChorus::kDistA, c.a);
        rig.effect.SetParameterPlainValue(BrennicChorus::kDistB, c.b);
        rig.Start();
        rig.Run(Orvessa::Test::Sine(200.0, kRate, 48000, amplitude));
        const std::vector<float> steady(rig.left.begin() + 24000, rig.left.end());
        const double h1 = Orvessa::Test::Magnitude(steady, kRate, 200.0);
        EXPECT_NEAR(Orvessa::Test::Magnitude(steady, kRate, 400.0) / h1, c.second, 0.1 * c.second + 1e-3) << c.a << "/" << c.b;
        EXPECT_NEAR(Orvessa::Test::Magnitude(steady, kRate, 600.0) / h1, c.third, 0.1 * c.third + 1e-3) << c.a << "/" << c.b;
    }
}

TEST(BrennicChorus, NoiseIsExactlyOffAtTheBottomOfItsRange)
{
    for (float decibels : { -60.0f, -59.0f, 0.0f })
    {
        ChorusRig rig(4.0f);
        rig.effect.SetParameterPlainValue(BrennicChorus::kNoiseGaindB, decibels);
        rig.Start();
        rig.Run(std::vector<float>(24000, 0.0f));
        const double level = RmsFrom(rig.left, 12000);
        if (decibels == -60.0f)
            EXPECT_EQ(level, 0.0);
        else
            EXPECT_GT(level, 0.0) << decibels;
        if (decibels == 0.0f)
        {
            // Hiss and clock noise at 0 dB stay far below a full-scale signal.
            EXPECT_LT(level, 0.01);
        }
    }
}

TEST(BrennicChorus, MixLawsFollowTheWetKnob)
{
    const std::vector<float> tone = Orvessa::Test::Sine(440.0, kRate, 9600, 0.3);
    // Knob off: dry and wet summed at 0.70795 whatever "WetMix" says.
    std::vector<float> summed[2];
    for (int k = 0; k < 2; ++k)
    {
        ChorusRig rig;
        rig.effect.SetParameterValue(BrennicChorus::kWetMixKnobOn, 0.0f);
        rig.effect.SetParameterPlainValue(BrennicChorus::kWetMix, k == 0 ? 0.0f : 1.0f);
        rig.Start();
        rig.Run(tone);
        summed[k] = rig.left;
    }
    EXPECT_EQ(summed[0], summed[1]);
    ChorusRig wetOnly;
    wetOnly.Start();
    wetOnly.Run(tone);
    for (size_t n = 0; n < tone.size(); ++n)
        ASSERT_NEAR(summed[0][n], (tone[n] + wetOnly.left[n]) * 0.70795f, 1e-6f) << n;

    // Knob on at 0: the untouched input.
    ChorusRig dry;
    dry.effect.SetParameterPlainValue(BrennicChorus::kWetMix, 0.0f);
    dry.Start();
    dry.Run(tone);
    EXPECT_EQ(dry.left, tone);
}

TEST(BrennicChorus, MonoInputFeedsBothLinesAndMonoOutputAveragesThem)
{
    ChorusRig rig(4.0f);
    rig.effect.SetParameterPlainValue(BrennicChorus::kModeSelector, 0.0f);
    rig.Start();
    const std::vector<float> tone = Orvessa::Test::Sine(300.0, kRate, 9600, 0.3);
    rig.Run(tone, {}, 1);
    // Mode 0 sweeps the sides apart, so they differ, though both carry the left input.
    EXPECT_NE(rig.left, rig.right);
    EXPECT_GT(RmsFrom(rig.right, 4800), 0.15);

    ChorusRig mono(4.0f);
    mono.effect.SetParameterPlainValue(BrennicChorus::kModeSelector, 0.0f);
    mono.Start();
    for (size_t start = 0; start < tone.size(); start += 64)
    {
        std::copy(tone.begin() + static_cast<std::ptrdiff_t>(start), tone.begin() + static_cast<std::ptrdiff_t>(start + 64),
            mono.harness.Input(0));
        std::fill(mono.harness.Output(1), mono.harness.Output(1) + 64, 5.0f);
        Orvessa::BlockSpec& block = mono.harness.Block(64);
        block.inputCount = 1;
        block.outputCount = 1;
        mono.harness.Render(mono.effect, 64);
        for (uint32_t f = 0; f < 64; ++f)
        {
            ASSERT_NEAR(mono.harness.Output(0)[f], (rig.left[start + f] + rig.right[start + f]) * 0.5f, 1e-6f) << start + f;
            ASSERT_EQ(mono.harness.Output(1)[f], 5.0f);
        }
    }
}

TEST(BrennicChorus, SwitchingFromTheVibratoModeRestoresTheTriangleAndTheSpread)
{
    ChorusRig rig;
    rig.effect.SetParameterPlainValue(BrennicChorus::kModeSelector, 2.0f);
    rig.Start();
    rig.Run(std::vector<float>(640, 0.0f));
    EXPECT_EQ(rig.effect.GetLfo().GetParameterPlainValue(LFO::kWaveform), 0.0f);
    EXPECT_EQ(rig.effect.GetLfo().GetParameterPlainValue(LFO::kStereoSpread), 0.0f);
    rig.effect.SetParameterPlainValue(BrennicChorus::kModeSelector, 0.0f);
    rig.Run(std::vector<float>(640, 0.0f));
    EXPECT_EQ(rig.effect.GetMode(), 0);
    EXPECT_EQ(rig.effect.GetLfo().GetParameterPlainValue(LFO::kWaveform), 1.0f);
    EXPECT_EQ(rig.effect.GetLfo().GetParameterPlainValue(LFO::kStereoSpread), 180.0f);
}

TEST(BrennicChorus, ResetIsSilentAndTailsEndInExactZeros)
{
    for (float distA : { 0.0f, 0.3f })
    {
        ChorusRig rig(6.0f);
        rig.effect.SetParameterPlainValue(BrennicChorus::kDistA, distA);
        rig.effect.SetParameterPlainValue(BrennicChorus::kModeSelector, 0.0f);
        rig.Start();
        rig.Run(std::vector<float>(4800, 0.0f));
        EXPECT_LT(Orvessa::Test::Peak(rig.left), distA == 0.0f ? 1e-30 : 1e-5) << distA;
        rig.Run(Orvessa::Test::Sine(300.0, kRate, 4800, 0.5));
        rig.Run(std::vector<float>(static_cast<size_t>(4 * kRate), 0.0f));
        for (auto it = rig.left.end() - 4800; it != rig.left.end(); ++it)
            ASSERT_EQ(*it, 0.0f) << distA;
    }
}

} // namespace BrennicChorusTests
