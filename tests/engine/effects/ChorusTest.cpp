// The rack's chorus rendered offline: the wet path's delays per voice and its 1/sqrt(N) scaling,
// the dry path, feedback polarity, the sweep's depth and rate (free and synced to a running
// transport), the voices' start phases, stereo and mono handling, both filters, and tails and
// resets that end in exact silence.

#include "engine/effects/Chorus.h"

#include "EffectRig.h"
#include "support/ModuleHarness.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using Orvessa::BlockSpec;
using Orvessa::dsp::Chorus;
using Orvessa::dsp::LFO;
using Orvessa::Test::ModuleHarness;

TARSYN_REGISTER_MODULE_SWEEP(Chorus, { "Chorus", [] { return std::make_unique<Chorus>("Chorus"); }, Chorus::kParamCount, 2 });

namespace {

constexpr float kChorusTestRate = 48000.0f;
constexpr uint32_t kChorusTestBlock = 64;

// Fully wet and without a sweep unless a test says otherwise.
struct ChorusRig : Orvessa::Test::EffectRig<Chorus>
{
    ChorusRig()
    {
        effect.SetParameterPlainValue(Chorus::kDryWet, 1.0f);
        effect.SetParameterPlainValue(Chorus::kDepth, 0.0f);
    }
};

std::vector<float> ChorusImpulse(size_t length)
{
    std::vector<float> x(length, 0.0f);
    x[0] = 1.0f;
    return x;
}

} // namespace

TEST(Chorus, WetVoicesReadFiveMillisecondsApartScaledByRootOfTheirCount)
{
    // Two tones: the all-pass interpolator's error grows with the signal's slope.
    std::vector<float> tones = Orvessa::Test::Sine(440.0, kChorusTestRate, 4800, 0.5);
    const std::vector<float> upper = Orvessa::Test::Sine(1250.0, kChorusTestRate, 4800, 0.4);
    for (size_t n = 0; n < tones.size(); ++n)
        tones[n] += upper[n];
    for (uint32_t voices : { 1u, 2u, 3u })
    {
        ChorusRig rig;
        rig.effect.SetParameterPlainValue(Chorus::kVoices, static_cast<float>(voices));
        rig.Start();
        rig.Run(tones);
        ASSERT_EQ(rig.effect.GetVoiceCount(), voices);
        for (size_t n = 0; n < tones.size(); ++n)
        {
            double expected = 0.0;
            for (uint32_t v = 0; v < voices; ++v)
                if (n >= 240 * (v + 1))
                    expected += tones[n - 240 * (v + 1)];
            expected /= std::sqrt(static_cast<double>(voices));
            // The delay parameter's 5 ms come out a few millionths of a sample off 240.
            ASSERT_NEAR(rig.left[n], expected, 2e-5) << voices << " voices at " << n;
            ASSERT_EQ(rig.right[n], rig.left[n]);
        }
    }
}

TEST(Chorus, DryOnlyPassesTheInputUnchanged)
{
    for (float stereoMode : { 0.0f, 1.0f })
    {
        ChorusRig rig;
        rig.effect.SetParameterPlainValue(Chorus::kDryWet, 0.0f);
        rig.effect.SetParameterPlainValue(Chorus::kDepth, 2.2f);
        rig.effect.SetParameterPlainValue(Chorus::kStereoMode, stereoMode);
        rig.Start();
        const std::vector<float> l = Orvessa::Test::Noise(1024, 4);
        const std::vector<float> r = Orvessa::Test::Noise(1024, 5);
        rig.Run(l, r);
        for (size_t n = 0; n < l.size(); ++n)
        {
            // Mono processing takes the mid signal for both sides.
            ASSERT_EQ(rig.left[n], stereoMode > 0.5f ? l[n] : (l[n] + r[n]) * 0.5f) << n;
            ASSERT_EQ(rig.right[n], stereoMode > 0.5f ? r[n] : rig.left[n]) << n;
        }
    }
}

TEST(Chorus, FeedbackPolarityZeroSubtracts)
{
    struct Case
    {
        float polarity;
        float sign;
    };
    for (const Case& c : { Case { 0.0f, -1.0f }, Case { 1.0f, 1.0f } })
    {
        ChorusRig rig;
        rig.effect.SetParameterPlainValue(Chorus::kFeedback, 0.9f);
        rig.effect.SetParameterPlainValue(Chorus::kFBPolarity, c.polarity);
        rig.Start();
        rig.Run(ChorusImpulse(1024));
        EXPECT_NEAR(rig.left[240], 1.0f, 1e-3);
        EXPECT_NEAR(rig.left[480], c.sign * 0.9f, 1e-3);
        EXPECT_NEAR(rig.left[720], 0.81f, 1e-3);
        EXPECT_NEAR(rig.left[600], 0.0f, 1e-3);
    }
}

TEST(Chorus, SweepSpansTheDepthAroundTheDelayAtTheRate)
{
    // A ramp through the wet path comes out as n - D(n): the delay can be read back per sample.
    struct Case
    {
        bool synced;
        double hz;
    };
    for (const Case& c : { Case { false, 1.0 }, Case { true, 2.0 } })
    {
        ChorusRig rig;
        rig.effect.SetParameterPlainValue(Chorus::kDepth, 2.0f);
        rig.effect.SetParameterPlainValue(Chorus::kFreq, 1.0f);
        if (c.synced)
        {
            // A quarter note at 120 BPM.
            rig.effect.SetParameterValue(Chorus::kMidiSync, 1.0f);
            rig.effect.SetParameterPlainValue(Chorus::kRateSynced, 5.0f);
            rig.playing = true;
        }
        rig.Start();
        std::vector<float> ramp(3 * 48000);
        for (size_t n = 0; n < ramp.size(); ++n)
            ramp[n] = 0.001f * static_cast<float>(n);
        rig.Run(ramp);
        std::vector<float> delay;
        for (size_t n = 4800; n < ramp.size(); ++n)
            delay.push_back(static_cast<float>(static_cast<double>(n) - rig.left[n] / 0.001));
        const auto [low, high] = std::minmax_element(delay.begin(), delay.end());
        EXPECT_NEAR(*high, 240.0 + 96.0, 1.5) << c.synced;
        EXPECT_NEAR(*low, 240.0 - 96.0, 1.5) << c.synced;
        EXPECT_NEAR(Orvessa::Test::CrossingFrequency(delay, kChorusTestRate, 240.0), c.hz, 0.01 * c.hz) << c.synced;
    }
}

TEST(Chorus, VoicesStartEvenlySpreadOverTheCycle)
{
    for (uint32_t voices : { 2u, 3u })
    {
        ChorusRig rig;
        rig.effect.SetParameterPlainValue(Chorus::kVoices, static_cast<float>(voices));
        rig.Start();
        rig.Run(std::vector<float>(kChorusTestBlock, 0.0f));
        const float first = rig.effect.GetVoiceLfo(0).GetParameterPlainValue(LFO::kCurrentPhaseFeedback);
        for (uint32_t v = 1; v < voices; ++v)
        {
            const float phase = rig.effect.GetVoiceLfo(v).GetParameterPlainValue(LFO::kCurrentPhaseFeedback);
            EXPECT_NEAR(std::fmod(phase - first + 1.0f, 1.0f), static_cast<float>(v) / static_cast<float>(voices), 1e-4)
                << voices << " voices, voice " << v;
            EXPECT_EQ(rig.effect.GetVoiceOffset(v), static_cast<int32_t>(240 * v));
        }
    }
}

TEST(Chorus, StereoModeSweepsTheSidesApartAndMonoCopiesTheLeft)
{
    const std::vector<float> noise = Orvessa::Test::Noise(9600, 6);
    struct Case
    {
        float stereoMode;
        uint32_t inputCount;
        bool sidesDiffer;
    };
    for (const Case& c : { Case { 0.0f, Chorus::kInputCount, false }, Case { 1.0f, Chorus::kInputCount, true },
             Case { 0.0f, 1, false }, Case { 1.0f, 1, true } })
    {
        ChorusRig rig;
        rig.effect.SetParameterPlainValue(Chorus::kDepth, 2.0f);
        rig.effect.SetParameterPlainValue(Chorus::kStereoMode, c.stereoMode);
        rig.Start();
        rig.Run(noise, noise, c.inputCount);
        EXPECT_EQ(rig.effect.GetChannelCount(), c.stereoMode > 0.5f ? 2u : 1u);
        double difference = 0.0;
        for (size_t n = 0; n < noise.size(); ++n)
            difference = std::max(difference, static_cast<double>(std::fabs(rig.left[n] - rig.right[n])));
        if (c.sidesDiffer)
            EXPECT_GT(difference, 0.05) << c.stereoMode << " with " << c.inputCount << " inputs";
        else
            EXPECT_EQ(difference, 0.0) << c.stereoMode << " with " << c.inputCount << " inputs";
    }
}

TEST(Chorus, FiltersShapeTheWetPath)
{
    ChorusRig lowpass;
    lowpass.effect.SetParameterValue(Chorus::kLPFOn, 1.0f);
    lowpass.effect.SetParameterPlainValue(Chorus::kLPFfc, 1000.0f);
    lowpass.Start();
    lowpass.Run(ChorusImpulse(48000));
    const std::vector<float> lowResponse(lowpass.left.begin() + 240, lowpass.left.end());
    EXPECT_NEAR(Orvessa::Test::MagnitudeDb(lowResponse, kChorusTestRate, 1000.0), -3.0103, 0.05);
    EXPECT_NEAR(Orvessa::Test::MagnitudeDb(lowResponse, kChorusTestRate, 20.0), 0.0, 0.05);

    ChorusRig highpass;
    highpass.effect.SetParameterValue(Chorus::kHPFOn, 1.0f);
    highpass.effect.SetParameterPlainValue(Chorus::kHPFfc, 1000.0f);
    highpass.Start();
    highpass.Run(ChorusImpulse(48000));
    const std::vector<float> highResponse(highpass.left.begin() + 240, highpass.left.end());
    double sum = 0.0;
    for (float v : highResponse)
        sum += v;
    EXPECT_NEAR(sum, 0.0, 1e-4) << "no DC through the high-pass";
    EXPECT_NEAR(Orvessa::Test::MagnitudeDb(highResponse, kChorusTestRate, 20000.0), 0.0, 0.5);
    EXPECT_LT(Orvessa::Test::MagnitudeDb(highResponse, kChorusTestRate, 100.0), -15.0);
}

TEST(Chorus, TailsAndResetsEndInExactSilence)
{
    ChorusRig rig;
    rig.effect.SetParameterPlainValue(Chorus::kDepth, 2.2f);
    rig.effect.SetParameterPlainValue(Chorus::kFeedback, 0.9f);
    rig.Start();
    std::vector<float> input = Orvessa::Test::Noise(24000, 7);
    input.resize(6 * 48000, 0.0f);
    rig.Run(input);
    for (size_t n = rig.left.size() - 4800; n < rig.left.size(); ++n)
        ASSERT_EQ(rig.left[n], 0.0f) << n;

    // A reset forgets what the lines held: the next wet output is silence until written again.
    ChorusRig again;
    again.Start();
    again.Run(Orvessa::Test::Noise(4800, 8));
    again.effect.SetActive(false);
    again.left.clear();
    again.Run(std::vector<float>(4800, 0.0f));
    for (float v : again.left)
        ASSERT_EQ(v, 0.0f);
}
