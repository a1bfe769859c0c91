// The pitch-shift delay rendered offline: the pitch of its repeats measured from steady tones,
// the split of the detuned voices between the channels, the unshifted centre tap's delay, the
// left/right offset, synced times clamped to the line, feedback, mono and tails that end in
// exact silence.

#include "engine/effects/PitchShiftDelay.h"

#include "EffectRig.h"
#include "support/ModuleHarness.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using Orvessa::dsp::PitchShiftDelay;

TARSYN_REGISTER_MODULE_SWEEP(PitchShiftDelay,
    { "PitchShiftDelay", [] { return std::make_unique<PitchShiftDelay>(); }, PitchShiftDelay::kParamCount, 2 });

namespace PitchShiftDelayTests {

constexpr double kRate = 48000.0;

// Free-running 50 ms delay (longer than the half window the echo read gives back), no feedback, filters open, no spray, no shift.
struct ShiftRig : Orvessa::Test::EffectRig<PitchShiftDelay>
{
    ShiftRig()
    {
        effect.SeedRandom(1234);
        Set(PitchShiftDelay::kMidiSync, 0.0f);
        Set(PitchShiftDelay::kDelayTimeMs, 50.0f);
        Set(PitchShiftDelay::kFeedback, 0.0f);
        Set(PitchShiftDelay::kPitchShift, 0.0f);
        Set(PitchShiftDelay::kDetune, 0.0f);
        Set(PitchShiftDelay::kSpray, 0.0f);
        Set(PitchShiftDelay::kDelayOffset, 0.0f);
        Set(PitchShiftDelay::kHPFreq, 20.0f);
        Set(PitchShiftDelay::kLPFreq, 20000.0f);
    }
    void Set(uint32_t id, float plain) { effect.SetParameterPlainValue(id, plain); }
};

size_t PeakIndex(const std::vector<float>& signal)
{
    size_t index = 0;
    for (size_t n = 1; n < signal.size(); ++n)
        if (std::fabs(signal[n]) > std::fabs(signal[index]))
            index = n;
    return index;
}


TEST(PitchShiftDelay, RepeatsComeOutAtTheShiftedPitch)
{
    const std::vector<float> tone = Orvessa::Test::Sine(440.0, kRate, 72000, 0.5);
    for (const float semitones : { 12.0f, 7.0f, 3.0f, -5.0f, -12.0f, -24.0f, 24.0f })
    {
        ShiftRig rig;
        rig.Set(PitchShiftDelay::kPitchShift, semitones);
        rig.Start();
        rig.Run(tone);
        const double expected = 440.0 * std::pow(2.0, semitones / 12.0);
        for (const std::vector<float>* channel : { &rig.left, &rig.right })
        {
            const std::vector<float> settled(channel->begin() + 24000, channel->end());
            const double measured = Orvessa::Test::Pitch(settled, kRate, expected * 0.8, expected * 1.25);
            // The grains' seams pull the measured period by up to about ten cents.
            EXPECT_NEAR(Orvessa::Test::Semitones(measured, expected), 0.0, 0.15) << semitones << " semitones: " << measured << " Hz";
        }
    }
}

TEST(PitchShiftDelay, DetunedVoicesSplitAcrossTheChannels)
{
    const std::vector<float> tone = Orvessa::Test::Sine(440.0, kRate, 72000, 0.5);
    ShiftRig rig;
    rig.Set(PitchShiftDelay::kPitchShift, 5.0f);
    rig.Set(PitchShiftDelay::kDetune, 100.0f);
    rig.Start();
    rig.Run(tone);
    const std::vector<float> left(rig.left.begin() + 24000, rig.left.end());
    const std::vector<float> right(rig.right.begin() + 24000, rig.right.end());
    // Half the detune each way: the left at voice 0, the right at voice 1 alone.
    EXPECT_NEAR(Orvessa::Test::Semitones(Orvessa::Test::Pitch(left, kRate, 500.0, 700.0), 440.0), 4.5, 0.15);
    EXPECT_NEAR(Orvessa::Test::Semitones(Orvessa::Test::Pitch(right, kRate, 500.0, 700.0), 440.0), 5.5, 0.15);
}

TEST(PitchShiftDelay, UnshiftedRepeatsPassTheCentreTapOneSampleAfterTheDelay)
{
    ShiftRig rig;
    rig.Start();
    rig.Run(Orvessa::Test::Impulse(4096));
    // 50 ms, the half window taken off the echo read and added back at the centre tap.
    const size_t left = PeakIndex(rig.left);
    EXPECT_GE(left, 2400u);
    EXPECT_LE(left, 2402u);
    EXPECT_EQ(PeakIndex(rig.right), left);
    double before = 0.0;
    for (size_t n = 0; n < 2390; ++n)
        before = std::max(before, static_cast<double>(std::fabs(rig.left[n])));
    EXPECT_LT(before, 1e-6);
}

TEST(PitchShiftDelay, DelayOffsetMovesTheChannelsApart)
{
    ShiftRig rig;
    rig.Set(PitchShiftDelay::kDelayTimeMs, 30.0f);
    rig.Set(PitchShiftDelay::kDelayOffset, 20.0f);
    rig.Start();
    rig.Run(Orvessa::Test::Impulse(4096));
    // 30 ms less and more 10 ms: 960 and 1920 samples, plus the centre tap's sample.
    EXPECT_NEAR(static_cast<double>(PeakIndex(rig.left)), 961.0, 1.0);
    EXPECT_NEAR(static_cast<double>(PeakIndex(rig.right)), 1921.0, 1.0);
}

TEST(PitchShiftDelay, SyncedTimesFollowTheTempoAndClampToTheLine)
{
    struct Case
    {
        float tempo;
        float item;
        float type;
        double seconds;
    };
    // 8 whole notes at 60 BPM are 32 s: clamped to 4 s, then to the line.
    for (const Case& c : { Case { 120.0f, 3.0f, 0.0f, 0.5 }, Case { 120.0f, 3.0f, 1.0f, 1.0 / 3.0 },
             Case { 120.0f, 3.0f, 2.0f, 0.75 }, Case { 60.0f, 8.0f, 0.0f, 4.0 } })
    {
        ShiftRig rig;
        rig.tempo = c.tempo;
        rig.Set(PitchShiftDelay::kMidiSync, 1.0f);
        rig.Set(PitchShiftDelay::kDelayTimeSynced, c.item);
        rig.Set(PitchShiftDelay::kRateSyncedType, c.type);
        rig.Start();
        rig.Run(std::vector<float>(256, 0.0f));
        EXPECT_NEAR(rig.effect.GetTargetDelay(), std::min(c.seconds * kRate, static_cast<double>(rig.effect.GetLongestDelay())), 0.5)
            << c.tempo << " BPM, item " << c.item << ", type " << c.type;
    }
}

TEST(PitchShiftDelay, FeedbackRepeatsEachEchoScaledAndTheTailEndsInSilence)
{
    ShiftRig rig;
    rig.Set(PitchShiftDelay::kFeedback, 0.5f);
    rig.Start();
    // A 25 ms burst of 1 kHz, repeated every 50 ms and a sample.
    std::vector<float> burst = Orvessa::Test::Sine(1000.0, kRate, 1200, 0.5);
    burst.resize(48000 * 9, 0.0f);
    rig.Run(burst);
    const double first = Orvessa::Test::Rms(std::vector<float>(rig.left.begin() + 2501, rig.left.begin() + 3501));
    const double second = Orvessa::Test::Rms(std::vector<float>(rig.left.begin() + 4902, rig.left.begin() + 5902));
    EXPECT_NEAR(first, 0.5 / std::sqrt(2.0), 0.01);
    EXPECT_NEAR(second / first, 0.5, 0.01);
    EXPECT_TRUE(Orvessa::Test::IsClean(rig.left, 2.0f));
    // 6 dB a pass: the tail is far below hearing after 6 s and exactly silent before 9 s.
    const std::vector<float> tail(rig.left.end() - 24000, rig.left.end());
    EXPECT_EQ(Orvessa::Test::Peak(tail), 0.0);
}

TEST(PitchShiftDelay, MonoLeavesTheRightOutputAlone)
{
    ShiftRig rig;
    rig.Set(PitchShiftDelay::kStereo, 0.0f);
    rig.Set(PitchShiftDelay::kPitchShift, 7.0f);
    rig.Start();
    std::fill(rig.harness.Output(1), rig.harness.Output(1) + 64, 3.0f);
    rig.Run(Orvessa::Test::Sine(440.0, kRate, 4800, 0.5));
    EXPECT_EQ(rig.effect.GetChannelCount(), 1u);
    EXPECT_EQ(rig.right, std::vector<float>(4800, 3.0f));
    EXPECT_GT(Orvessa::Test::Rms(rig.left, 2400), 0.05);
}

TEST(PitchShiftDelay, GrainWindowsRiseFromSilenceToUnity)
{
    using W = PitchShiftDelay;
    for (int32_t kind : { W::kRaisedCosine, W::kQuarterSine, W::kLinearFade })
    {
        EXPECT_NEAR(W::Window(kind, 0.0f, 0.25f), 0.0f, 1e-6f) << kind;
        EXPECT_NEAR(W::Window(kind, 0.25f, 0.25f), 1.0f, 2e-3f) << kind;
        EXPECT_EQ(W::Window(kind, 0.5f, 0.25f), 1.0f) << kind;
        EXPECT_NEAR(W::Window(kind, 1.0f, 0.25f), 0.0f, 1e-6f) << kind;
    }
    // Halfway up the fade: cosine 0.5, quarter sine sin(pi/4), linear 0.5; the fast sine is
    // within about 0.001 of the true one.
    EXPECT_NEAR(W::Window(W::kRaisedCosine, 0.125f, 0.25f), 0.5f, 2e-3f);
    EXPECT_NEAR(W::Window(W::kQuarterSine, 0.125f, 0.25f), std::sqrt(0.5f), 2e-3f);
    EXPECT_NEAR(W::Window(W::kLinearFade, 0.125f, 0.25f), 0.5f, 1e-6f);
    for (float angle = -3.14f; angle <= 3.14f; angle += 0.01f)
        ASSERT_NEAR(W::FastSine(angle), std::sin(angle), 1.2e-3f) << angle;
}

} // namespace PitchShiftDelayTests
