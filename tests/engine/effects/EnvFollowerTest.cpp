// The envelope follower rendered offline: the attack and release curves against their closed
// form, peak and RMS detection (the window's length, a sine's RMS level), the fixed gain and the
// clip, the stereo average, the gate threshold, the control-rate output and the auxiliary copies.

#include "engine/effects/EnvFollower.h"

#include "support/ModuleHarness.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using Orvessa::dsp::EnvFollower;
using Orvessa::Test::ModuleHarness;

TARSYN_REGISTER_MODULE_SWEEP(EnvFollower,
    { "EnvFollower", [] { return std::make_unique<EnvFollower>("EnvFollower", 0); }, EnvFollower::kParamCount, 2 });

namespace EnvFollowerTests {

constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 64;

struct Follower
{
    explicit Follower(float windowMs = 0.0f)
    {
        follower.SetParameterPlainValue(EnvFollower::kRMSWindowDurationMs, windowMs);
    }
    void Start() { follower.SetSampleRate(kBlock, kRate); }
    std::vector<float> Run(const std::vector<float>& left, const std::vector<float>& right = {})
    {
        return Orvessa::Test::RenderThrough(follower, harness, 0, 0, left, [&](uint32_t b) {
            for (uint32_t f = 0; f < kBlock; ++f)
            {
                const size_t n = static_cast<size_t>(b) * kBlock + f;
                harness.Input(1)[f] = n < right.size() ? right[n] : 0.0f;
            }
        });
    }

    EnvFollower follower { "EnvFollower", 0 };
    ModuleHarness harness { EnvFollower::kInputCount, 1, kBlock };
};

// The follower's step response: it covers 1 - e^-5 of a step in the attack time.
double Rise(double target, double seconds, size_t n)
{
    return target * (1.0 - std::exp(-5.0 * static_cast<double>(n + 1) / (seconds * kRate)));
}


TEST(EnvFollower, PeakAttackRisesTowardTheFixedGainAndClipHoldsItAtOne)
{
    struct Case
    {
        float fixedGain;
        bool clip;
        double target;
        double limit;
    };
    const Case cases[] = {
        { 1.0f, false, 1.0, 1.0 },
        { 1.4142135f, false, 1.4142135, 1.4142135 },
        { 1.4142135f, true, 1.4142135, 1.0 },
        { 0.25f, true, 0.25, 0.25 },
    };
    for (const Case& c : cases)
    {
        Follower rig;
        rig.follower.SetParameterPlainValue(EnvFollower::kFixedLinearGain, c.fixedGain);
        rig.follower.SetParameterValue(EnvFollower::kConfClipOutput, c.clip ? 1.0f : 0.0f);
        rig.follower.SetParameterPlainValue(EnvFollower::kAttack, 0.01f);
        rig.Start();
        const std::vector<float> out = rig.Run(std::vector<float>(4800, 1.0f));
        ASSERT_FALSE(rig.follower.IsRmsOn());
        for (size_t n = 0; n < out.size(); ++n)
            ASSERT_NEAR(out[n], std::min(Rise(c.target, 0.01, n), c.limit), 2e-5 * c.target) << c.fixedGain << " at " << n;
    }
}

TEST(EnvFollower, ReleaseFallsWithItsOwnTimeAndEndsInExactZeros)
{
    Follower rig;
    rig.follower.SetParameterPlainValue(EnvFollower::kFixedLinearGain, 1.0f);
    rig.follower.SetParameterPlainValue(EnvFollower::kAttack, 0.001f);
    rig.follower.SetParameterPlainValue(EnvFollower::kRelease, 0.05f);
    rig.Start();
    std::vector<float> input(48000, 0.0f);
    std::fill(input.begin(), input.begin() + 4800, 1.0f);
    const std::vector<float> out = rig.Run(input);
    ASSERT_NEAR(out[4799], 1.0f, 1e-5);
    // 50 ms after the step the release has covered 1 - e^-5 of it.
    EXPECT_NEAR(out[4800 + 2399], std::exp(-5.0), 2e-4);
    EXPECT_GT(out[4800], out[4801]);
    EXPECT_EQ(out.back(), 0.0f);
}

TEST(EnvFollower, WindowLengthFollowsTheRateAndATooShortWindowIsPeak)
{
    struct Case
    {
        float ms;
        float rate;
        int32_t length;
        bool rms;
    };
    const Case cases[] = {
        { 10.0f, 48000.0f, 480, true },
        { 10.0f, 44100.0f, 441, true },
        { 100.0f, 96000.0f, 9600, true },
        { 0.0f, 48000.0f, 1, false },
        // One sample long: still peak.
        { 0.03f, 48000.0f, 1, false },
    };
    for (const Case& c : cases)
    {
        EnvFollower follower("EnvFollower", 0);
        ModuleHarness harness(EnvFollower::kInputCount, 1, kBlock);
        follower.SetParameterPlainValue(EnvFollower::kRMSWindowDurationMs, c.ms);
        follower.SetSampleRate(kBlock, c.rate);
        harness.Render(follower, kBlock);
        EXPECT_EQ(follower.GetWindowLength(), c.length) << c.ms << " ms at " << c.rate;
        EXPECT_EQ(follower.IsRmsOn(), c.rms) << c.ms << " ms at " << c.rate;
    }
}

TEST(EnvFollower, RmsOfASineWithTheDefaultGainReadsItsPeak)
{
    // 10 ms hold exactly ten cycles of 1 kHz: the window's RMS is A / sqrt(2) at every sample.
    for (float amplitude : { 0.05f, 0.5f, 1.0f })
    {
        Follower rig(10.0f);
        rig.follower.SetParameterPlainValue(EnvFollower::kAttack, 0.02f);
        rig.follower.SetParameterPlainValue(EnvFollower::kRelease, 0.02f);
        rig.Start();
        const std::vector<float> out = rig.Run(Orvessa::Test::Sine(1000.0, kRate, 9600, amplitude));
        ASSERT_EQ(rig.follower.GetWindowLength(), 480);
        for (size_t n = 4800; n < out.size(); ++n)
            ASSERT_NEAR(out[n], amplitude, 1e-3 * amplitude) << amplitude << " at " << n;
        // Before the window is full the level grows as the root of the samples it holds.
        EXPECT_LT(out[100], amplitude * 0.5f);
    }
}

TEST(EnvFollower, StereoAveragesTheMagnitudesOfBothSides)
{
    Follower rig;
    rig.follower.SetParameterPlainValue(EnvFollower::kFixedLinearGain, 1.0f);
    rig.follower.SetParameterValue(EnvFollower::kStereoInput, 1.0f);
    rig.follower.SetParameterPlainValue(EnvFollower::kAttack, 0.001f);
    rig.Start();
    EXPECT_NEAR(rig.Run(std::vector<float>(2560, 1.0f), std::vector<float>(2560, 0.0f)).back(), 0.5f, 1e-5);

    Follower negative;
    negative.follower.SetParameterPlainValue(EnvFollower::kFixedLinearGain, 1.0f);
    negative.follower.SetParameterValue(EnvFollower::kStereoInput, 1.0f);
    negative.follower.SetParameterPlainValue(EnvFollower::kAttack, 0.001f);
    negative.Start();
    EXPECT_NEAR(negative.Run(std::vector<float>(2560, 0.5f), std::vector<float>(2560, -1.0f)).back(), 0.75f, 1e-5);

    // Off, only the left side counts.
    Follower mono;
    mono.follower.SetParameterPlainValue(EnvFollower::kFixedLinearGain, 1.0f);
    mono.follower.SetParameterPlainValue(EnvFollower::kAttack, 0.001f);
    mono.Start();
    EXPECT_NEAR(mono.Run(std::vector<float>(2560, 1.0f), std::vector<float>(2560, 0.0f)).back(), 1.0f, 1e-5);
}

TEST(EnvFollower, InputGainScalesWhatIsDetected)
{
    for (float decibels : { -24.0f, -6.0f, 6.0f, 24.0f })
    {
        Follower rig;
        rig.follower.SetParameterPlainValue(EnvFollower::kFixedLinearGain, 1.0f);
        rig.follower.SetParameterPlainValue(EnvFollower::kGain, decibels);
        rig.follower.SetParameterPlainValue(EnvFollower::kAttack, 0.001f);
        rig.Start();
        const float expected = 0.1f * static_cast<float>(std::pow(10.0, decibels / 20.0));
        EXPECT_NEAR(rig.Run(std::vector<float>(2560, 0.1f)).back(), expected, 1e-4 * expected) << decibels;
    }
}

TEST(EnvFollower, GateOpensOnlyAboveAThresholdOverItsLowerEnd)
{
    struct Case
    {
        float thresholdDb;
        float windowMs;
        float level;
        bool heard;
    };
    const Case cases[] = {
        // At the bottom of the range the gate stays off, even with the switch on.
        { -120.0f, 0.0f, 1e-5f, true },
        { -20.0f, 0.0f, 0.05f, false },
        { -20.0f, 0.0f, 0.2f, true },
        // RMS compares the unscaled level: 0.09 is below 0.1 even though √2 × 0.09 is above.
        { -20.0f, 10.0f, 0.09f, false },
        { -20.0f, 10.0f, 0.11f, true },
    };
    for (const Case& c : cases)
    {
        Follower rig(c.windowMs);
        rig.follower.SetParameterPlainValue(EnvFollower::kThreshold, c.thresholdDb);
        rig.follower.SetParameterValue(EnvFollower::kThresholdActive, 1.0f);
        rig.follower.SetParameterPlainValue(EnvFollower::kAttack, 0.001f);
        rig.Start();
        const float last = rig.Run(std::vector<float>(4800, c.level)).back();
        EXPECT_EQ(last > 0.0f, c.heard) << c.thresholdDb << " dB, " << c.windowMs << " ms, level " << c.level;
        EXPECT_EQ(rig.follower.IsThresholdOn(), c.thresholdDb > -120.0f);
    }
}

TEST(EnvFollower, ControlRateWritesOnlyTheFirstFrameAndFeedbacksCopyTheSignals)
{
    Follower rig;
    rig.follower.SetParameterPlainValue(EnvFollower::kFixedLinearGain, 1.0f);
    rig.follower.SetParameterValue(EnvFollower::kConfCntrlRateOutput, 1.0f);
    rig.follower.SetParameterValue(EnvFollower::kEnableFeedbacks, 1.0f);
    rig.follower.SetParameterPlainValue(EnvFollower::kGain, 6.0f);
    rig.Start();
    Orvessa::AlignedFloatVector auxStore(3 * kBlock);
    float* aux[3] = { auxStore.data(), auxStore.data() + kBlock, auxStore.data() + 2 * kBlock };
    rig.harness.FillInput(0, 0.5f);
    float* out = rig.harness.Output(0);
    std::fill(out, out + kBlock, 7.0f);
    Orvessa::BlockSpec& block = rig.harness.Block(kBlock);
    block.feedback = aux;
    block.feedbackCount = 3;
    // The follower writes the channels from its index on.
    Orvessa::dsp::EnvFollower indexed("EnvFollower", 1);
    indexed.SetParameterValue(EnvFollower::kEnableFeedbacks, 1.0f);
    indexed.SetParameterValue(EnvFollower::kConfCntrlRateOutput, 1.0f);
    indexed.SetParameterPlainValue(EnvFollower::kGain, 6.0f);
    indexed.SetSampleRate(kBlock, kRate);
    ASSERT_TRUE(rig.harness.Render(indexed, kBlock));
    EXPECT_GT(out[0], 0.0f);
    for (uint32_t f = 1; f < kBlock; ++f)
        ASSERT_EQ(out[f], 7.0f) << f;
    const float gained = 0.5f * std::pow(10.0f, 6.0f / 20.0f);
    for (uint32_t f = 0; f < kBlock; ++f)
    {
        ASSERT_NEAR(aux[1][f], gained, 1e-5f) << f;
        ASSERT_EQ(aux[2][f], out[0]) << f;
        ASSERT_EQ(aux[0][f], 0.0f) << f;
    }

    // Without the channels it asks for, the follower writes none of them.
    block.feedback = nullptr;
    block.feedbackCount = 0;
    EXPECT_TRUE(rig.harness.Render(rig.follower, kBlock));
}

} // namespace EnvFollowerTests
