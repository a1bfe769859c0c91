// The flanger: its numbering and names around the chorus it holds, the sweep from the minimum
// delay over twice the depth, the two-sample floor, the voice limit of the chorus, and when the
// chorus's own delay settings are overwritten.

#include "engine/effects/Flanger.h"

#include "support/ModuleHarness.h"
#include "support/ParameterNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using Orvessa::BlockSpec;
using Orvessa::dsp::Chorus;
using Orvessa::dsp::Flanger;
using Orvessa::Test::ModuleHarness;

TARSYN_REGISTER_MODULE_SWEEP(Flanger, { "Flanger", [] { return std::make_unique<Flanger>(); }, Flanger::kParamCount, 2 });

namespace {

constexpr float kFlangerRate = 48000.0f;
constexpr uint32_t kFlangerBlock = 64;

// The left output of a ramp through a fully wet flanger without its filters and feedback.
std::vector<float> FlangerRampResponse(Flanger& flanger, size_t length)
{
    flanger.SetParameterPlainValue(Chorus::kDryWet, 1.0f);
    flanger.SetParameterPlainValue(Chorus::kFeedback, 0.0f);
    flanger.SetParameterValue(Chorus::kLPFOn, 0.0f);
    flanger.SetParameterValue(Chorus::kHPFOn, 0.0f);
    flanger.SetSampleRate(kFlangerBlock, kFlangerRate);
    ModuleHarness harness(Chorus::kInputCount, 2, kFlangerBlock);
    std::vector<float> out;
    for (size_t start = 0; start < length; start += kFlangerBlock)
    {
        for (uint32_t i = 0; i < kFlangerBlock; ++i)
            harness.Input(0)[i] = harness.Input(1)[i] = 0.001f * static_cast<float>(start + i);
        harness.Render(flanger, kFlangerBlock);
        out.insert(out.end(), harness.Output(0), harness.Output(0) + kFlangerBlock);
    }
    return out;
}

} // namespace

TEST(Flanger, NumbersItsOwnParametersAfterTheChorus)
{
    Flanger flanger;
    EXPECT_EQ(flanger.GetParameterCount(), 18u);
    EXPECT_EQ(TestSupport::ParameterNameOf(flanger, 0), "Flanger_Chorus_DryWet");
    EXPECT_EQ(TestSupport::ParameterNameOf(flanger, Flanger::kMinDelay), "Flanger_MinDelay");
    EXPECT_EQ(TestSupport::ParameterNameOf(flanger, Flanger::kDepthFlanger), "Flanger_DepthFlanger");
    // The re-ranged chorus: feedback from -1, both filters on, one voice.
    Chorus& chorus = flanger.GetChorus();
    EXPECT_EQ(chorus.GetParameterPlainValue(Chorus::kFeedback), -1.0f);
    EXPECT_EQ(chorus.mParams[Chorus::kDelay].NormalizedToPlain(1.0f), 30.0f);
    EXPECT_EQ(chorus.GetParameterValue(Chorus::kLPFOn), 1.0f);
    EXPECT_EQ(chorus.GetParameterValue(Chorus::kHPFOn), 1.0f);
    EXPECT_EQ(chorus.GetParameterPlainValue(Chorus::kVoices), 1.0f);
}

TEST(Flanger, SweepsFromTheMinimumOverTwiceTheDepth)
{
    struct Case
    {
        float minimum;
        float depth;
        double shortest; // samples
        double longest;
    };
    for (const Case& c : { Case { 1.0f, 1.0f, 48.0, 144.0 }, Case { 0.0f, 0.0f, 2.0, 2.0 }, Case { 0.5f, 0.25f, 24.0, 48.0 } })
    {
        Flanger flanger;
        flanger.SetParameterPlainValue(Flanger::kMinDelay, c.minimum);
        flanger.SetParameterPlainValue(Flanger::kDepthFlanger, c.depth);
        flanger.SetParameterPlainValue(Chorus::kFreq, 2.0f);
        const std::vector<float> out = FlangerRampResponse(flanger, 2 * 48000);
        std::vector<double> delay;
        for (size_t n = 2400; n < out.size(); ++n)
            delay.push_back(static_cast<double>(n) - out[n] / 0.001);
        const auto [low, high] = std::minmax_element(delay.begin(), delay.end());
        EXPECT_NEAR(*low, c.shortest, 1.0) << c.minimum << " " << c.depth;
        EXPECT_NEAR(*high, c.longest, 1.0) << c.minimum << " " << c.depth;
    }
}

TEST(Flanger, KeepsToTheVoicesItsChorusHas)
{
    Flanger flanger;
    flanger.SetParameterPlainValue(Chorus::kVoices, 8.0f);
    EXPECT_EQ(flanger.GetChorus().GetParameterPlainValue(Chorus::kVoices), 8.0f);
    FlangerRampResponse(flanger, kFlangerBlock);
    EXPECT_EQ(flanger.GetChorus().GetVoiceCount(), Chorus::kMaxVoices);
}

TEST(Flanger, OverwritesTheChorusDelayOnlyWhenItsOwnSettingsChange)
{
    Flanger flanger;
    flanger.SetParameterPlainValue(Flanger::kMinDelay, 1.0f);
    FlangerRampResponse(flanger, kFlangerBlock);
    Chorus& chorus = flanger.GetChorus();
    EXPECT_NEAR(chorus.GetParameterPlainValue(Chorus::kDelay), 1.0f, 1e-5);
    flanger.SetParameterPlainValue(Chorus::kDelay, 12.0f);
    ModuleHarness harness(Chorus::kInputCount, 2, kFlangerBlock);
    harness.Render(flanger, kFlangerBlock);
    EXPECT_NEAR(chorus.GetParameterPlainValue(Chorus::kDelay), 12.0f, 1e-5);
    flanger.SetParameterPlainValue(Flanger::kDepthFlanger, 0.5f);
    harness.Render(flanger, kFlangerBlock);
    EXPECT_NEAR(chorus.GetParameterPlainValue(Chorus::kDelay), 1.5f, 1e-5);
}
