// The bit crusher rendered offline: output levels on the quantiser's grid, the dead zone, hold
// periods from the reduced rate (relative to 44.1 kHz) with their alternating frame counts,
// jitter that desynchronises the channels only when asked and reproduces from a fixed seed, a
// random state that never starts at zero, the compander's fast curves, the dry path, and the
// rack's wrapper that hands it ten inputs and two outputs.

#include "engine/effects/BitCrusher.h"
#include "engine/effects/IOSubset.h"

#include "support/ModuleHarness.h"
#include "support/ParameterNames.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using Orvessa::dsp::BitCrusher;
using Orvessa::Test::ModuleHarness;

TARSYN_REGISTER_MODULE_SWEEP(BitCrusher,
    { "BitCrusher", [] { return std::make_unique<BitCrusher>(); }, BitCrusher::kParamCount, 2 });
TARSYN_REGISTER_MODULE_SWEEP(BitCrusherSubset,
    { "IOSubset<BitCrusher,10,2>", [] { return std::make_unique<Orvessa::dsp::IOSubset<BitCrusher, 10, 2>>(); },
        BitCrusher::kParamCount, 2 });

namespace BitCrusherTests {

constexpr uint32_t kBlock = 64;

// A crusher at the given rate, fully wet, no gain staging, sample and hold.
struct Crusher
{
    explicit Crusher(float rate, uint32_t outputs = 2) : harness(BitCrusher::kInputCount, outputs, kBlock), sampleRate(rate)
    {
        crusher.SeedRandom(12345u);
        crusher.SetParameterValue(BitCrusher::kWet, 1.0f);
        crusher.SetParameterPlainValue(BitCrusher::kMode, 1.0f);
        crusher.SetParameterPlainValue(BitCrusher::kBitdepth, 16.0f);
    }
    void Start() { crusher.SetSampleRate(kBlock, sampleRate); }
    // Runs left (and right, or left again) through; returns both outputs.
    std::vector<std::vector<float>> Run(const std::vector<float>& left, const std::vector<float>& right = {})
    {
        std::vector<std::vector<float>> out(2);
        for (size_t start = 0; start < left.size(); start += kBlock)
        {
            for (uint32_t i = 0; i < kBlock; ++i)
            {
                const size_t n = start + i;
                harness.Input(0)[i] = n < left.size() ? left[n] : 0.0f;
                harness.Input(1)[i] = n < right.size() ? right[n] : harness.Input(0)[i];
            }
            harness.Render(crusher, kBlock);
            for (uint32_t c = 0; c < 2; ++c)
                out[c].insert(out[c].end(), harness.Output(c), harness.Output(c) + kBlock);
        }
        return out;
    }

    BitCrusher crusher;
    ModuleHarness harness;
    float sampleRate;
};


TEST(BitCrusher, DeclaresItsParametersWithTheirStartValues)
{
    BitCrusher crusher;
    ASSERT_EQ(crusher.mParams.size(), 16u);
    EXPECT_EQ(TestSupport::ParameterNameOf(crusher, BitCrusher::kInGainCompensated), "BitCrusher_InGainCompensated");
    const struct
    {
        uint32_t index;
        float plain;
    } expected[] = {
        { BitCrusher::kWet, 0.0f },
        { BitCrusher::kDownsample, 1.0f },
        { BitCrusher::kFrequency, 200.0f },
        { BitCrusher::kStereoBC, 1.0f },
        { BitCrusher::kJitter, 0.0f },
        { BitCrusher::kJitterRate, 100.0f },
        { BitCrusher::kScale, 0.1f },
        { BitCrusher::kInGainCompensated, 0.0f },
        { BitCrusher::kConfFeedbackOn, 0.0f },
    };
    for (const auto& row : expected)
        EXPECT_NEAR(crusher.mParams[row.index].GetPlainValue(), row.plain, 1e-4) << crusher.mParams[row.index].mName;
    // Reversed: the top of the knob is the fewest bits.
    EXPECT_NEAR(crusher.mParams[BitCrusher::kBitdepth].NormalizedToPlain(1.0f), 1.5f, 1e-5);
    EXPECT_NEAR(crusher.mParams[BitCrusher::kBitdepth].NormalizedToPlain(0.0f), 16.0f, 1e-5);
}

TEST(BitCrusher, QuantisesToOddMultiplesOfTheStepWithADeadZone)
{
    const struct
    {
        float bits;
        float in;
        float out;
    } cases[] = {
        { 8.0f, 0.5f, 0.5f + 1.0f / 256.0f },
        { 8.0f, -0.5f, -0.5f - 1.0f / 256.0f },
        { 8.0f, 0.0038f, 0.0f }, // below 2^-8
        { 8.0f, 1.0f / 256.0f, 1.0f / 256.0f }, // the lowest level
        { 8.0f, 2.5f / 256.0f, 3.0f / 256.0f },
        { 3.0f, 0.3f, 0.375f },
        { 3.0f, 0.99f, 0.875f },
        { 12.0f, 0.0002f, 0.0f }, // below 2^-12
    };
    for (const auto& c : cases)
    {
        const float levels = std::exp2(c.bits);
        const float threshold = c.bits <= 8.0f ? 1.0f / 256.0f : 1.0f / levels;
        EXPECT_FLOAT_EQ(BitCrusher::Quantize(c.in, 0.5f * levels, 1.0f / levels, threshold), c.out) << c.bits << " " << c.in;
    }

    // Through the whole chain at period 1: every output sample sits on the 4-bit grid.
    Crusher rig(44100.0f);
    rig.crusher.SetParameterPlainValue(BitCrusher::kBitdepth, 4.0f);
    rig.Start();
    const auto out = rig.Run(Orvessa::Test::Sine(440.0, 44100.0, 4096, 0.9));
    EXPECT_FLOAT_EQ(rig.crusher.GetHoldPeriod(0), 1.0f);
    EXPECT_FLOAT_EQ(rig.crusher.GetQuantizerThreshold(), 1.0f / 256.0f);
    int nonZero = 0;
    for (float y : out[0])
    {
        const float units = y * 16.0f;
        ASSERT_EQ(units, std::round(units)) << y;
        if (y != 0.0f)
        {
            ++nonZero;
            ASSERT_EQ(std::fmod(std::fabs(units), 2.0f), 1.0f) << y;
        }
    }
    EXPECT_GT(nonZero, 3000);
}

TEST(BitCrusher, HoldPeriodsFollowTheReducedRate)
{
    // "Downsample" counts against 44.1 kHz, so factor 1 still holds at 48 kHz.
    Crusher at48(48000.0f);
    at48.Start();
    at48.Run(std::vector<float>(kBlock, 0.0f));
    EXPECT_NEAR(at48.crusher.GetHoldPeriod(0), 48000.0f / 44100.0f, 1e-5f);

    // A period of 2.5: new samples after 3, then 2, then 3 frames...
    Crusher rig(44100.0f);
    rig.crusher.SetParameterPlainValue(BitCrusher::kConfDownSample, 1.0f);
    rig.crusher.SetParameterPlainValue(BitCrusher::kFrequency, 17640.0f);
    rig.Start();
    const auto out = rig.Run(Orvessa::Test::Noise(kBlock * 4, 11));
    EXPECT_NEAR(rig.crusher.GetHoldPeriod(0), 2.5f, 1e-4f);
    std::vector<size_t> takes;
    for (size_t i = 1; i < out[0].size(); ++i)
        if (out[0][i] != out[0][i - 1])
            takes.push_back(i);
    ASSERT_GT(takes.size(), 50u);
    EXPECT_EQ(takes[0], 2u);
    for (size_t k = 1; k < takes.size(); ++k)
        ASSERT_EQ(takes[k] - takes[k - 1], k % 2 == 1 ? 3u : 2u) << k;

    // The ramp mode: from each new sample (every fourth frame) the output moves by equal steps.
    Crusher ramps(44100.0f);
    ramps.crusher.SetParameterPlainValue(BitCrusher::kMode, 0.0f);
    ramps.crusher.SetParameterPlainValue(BitCrusher::kConfDownSample, 1.0f);
    ramps.crusher.SetParameterPlainValue(BitCrusher::kFrequency, 11025.0f);
    ramps.Start();
    const auto ramped = ramps.Run(Orvessa::Test::Noise(kBlock * 2, 12));
    for (size_t i = 8; i + 4 < ramped[0].size(); i += 4)
    {
        const float step = ramped[0][i + 1] - ramped[0][i];
        for (size_t k = 1; k < 3; ++k)
            ASSERT_NEAR(ramped[0][i + k + 1] - ramped[0][i + k], step, 1e-4f) << i;
    }
}

TEST(BitCrusher, JitterSeparatesTheChannelsOnlyWhenAskedAndReproducesFromItsSeed)
{
    const std::vector<float> noise = Orvessa::Test::Noise(kBlock * 40, 5);
    auto render = [&](float jitter, uint32_t seed) {
        Crusher rig(48000.0f);
        rig.crusher.SeedRandom(seed);
        rig.crusher.SetParameterPlainValue(BitCrusher::kDownsample, 6.0f);
        rig.crusher.SetParameterPlainValue(BitCrusher::kJitter, jitter);
        rig.crusher.SetParameterPlainValue(BitCrusher::kJitterMode, 1.0f);
        rig.Start();
        return rig.Run(noise);
    };
    const auto steady = render(0.0f, 1u);
    EXPECT_EQ(steady[0], steady[1]);
    const auto jittered = render(60.0f, 1u);
    EXPECT_NE(jittered[0], jittered[1]);
    EXPECT_EQ(render(60.0f, 1u), jittered);
    EXPECT_NE(render(60.0f, 2u), jittered);
}

TEST(BitCrusher, RandomStateNeverStartsAtZero)
{
    BitCrusher crusher;
    EXPECT_NE(crusher.GetRandomState(), 0u);
    crusher.SeedRandom(0u);
    EXPECT_NE(crusher.GetRandomState(), 0u);
}

TEST(BitCrusher, CompanderCurvesFollowTheLogarithmAndPower)
{
    for (float z : { 1.001f, 1.5f, 2.0f, 3.7f, 26.5f, 256.0f })
    {
        EXPECT_NEAR(BitCrusher::FastLog2(z), std::log2(z), 0.01) << z;
        EXPECT_NEAR(BitCrusher::FastExpandLog2(z), std::log2(z), 0.01) << z;
    }
    for (float t : { -2.3f, 0.0f, 0.5f, 3.25f, 8.0f })
        EXPECT_NEAR(BitCrusher::FastPow2(t) / std::exp2(t), 1.0, 0.002) << t;

    // With mu 255 a quiet signal survives 6 bits that alone would silence it.
    for (bool compander : { false, true })
    {
        Crusher rig(44100.0f);
        rig.crusher.SetParameterPlainValue(BitCrusher::kBitdepth, 6.0f);
        rig.crusher.SetParameterValue(BitCrusher::kConfScale, compander ? 1.0f : 0.0f);
        rig.crusher.SetParameterPlainValue(BitCrusher::kScale, 255.0f);
        rig.Start();
        const auto out = rig.Run(Orvessa::Test::Sine(300.0, 44100.0, 4096, 0.003));
        if (compander)
        {
            EXPECT_GT(Orvessa::Test::Rms(out[0], 2048), 0.001);
        }
        else
        {
            EXPECT_EQ(Orvessa::Test::Peak(out[0]), 0.0);
        }
    }
}

TEST(BitCrusher, DryPathAndMonoLeaveTheirSignalsAlone)
{
    const std::vector<float> noise = Orvessa::Test::Noise(kBlock * 4, 8);
    Crusher dry(48000.0f);
    dry.crusher.SetParameterValue(BitCrusher::kWet, 0.0f);
    dry.crusher.SetParameterPlainValue(BitCrusher::kBitdepth, 2.0f);
    dry.Start();
    EXPECT_EQ(dry.Run(noise)[0], noise);

    Crusher mono(48000.0f);
    mono.crusher.SetParameterValue(BitCrusher::kStereoBC, 0.5f);
    mono.Start();
    std::fill(mono.harness.Output(1), mono.harness.Output(1) + kBlock, 0.75f);
    mono.harness.FillInput(0, 0.5f);
    mono.harness.Render(mono.crusher, kBlock);
    for (uint32_t i = 0; i < kBlock; ++i)
        ASSERT_EQ(mono.harness.Output(1)[i], 0.75f);
}

TEST(BitCrusher, TheRacksWrapperHandsItTenInputsAndTwoOutputs)
{
    // Feedback switched on: the wrapper gives no send outputs and the returns hold silence, so
    // the output is the one without feedback.
    Orvessa::dsp::IOSubset<BitCrusher, 10, 2> wrapped;
    BitCrusher plain;
    for (Orvessa::dsp::UnitModule* m : { static_cast<Orvessa::dsp::UnitModule*>(&wrapped), static_cast<Orvessa::dsp::UnitModule*>(&plain) })
    {
        m->SetParameterValue(BitCrusher::kWet, 1.0f);
        m->SetParameterPlainValue(BitCrusher::kBitdepth, 5.0f);
        m->SetParameterPlainValue(BitCrusher::kDownsample, 3.0f);
        m->SetSampleRate(kBlock, 48000.0f);
    }
    wrapped.SetParameterValue(BitCrusher::kConfFeedbackOn, 1.0f);
    ModuleHarness wide(BitCrusher::kInputCount, 2, kBlock);
    ModuleHarness narrow(BitCrusher::kInputCount, 2, kBlock);
    const std::vector<float> noise = Orvessa::Test::Noise(kBlock, 4);
    for (int block = 0; block < 4; ++block)
    {
        for (ModuleHarness* h : { &wide, &narrow })
            for (uint32_t c = 0; c < 2; ++c)
                std::copy(noise.begin(), noise.end(), h->Input(c));
        wide.FillInput(8, 0.0f);
        wide.FillInput(9, 0.0f);
        ASSERT_TRUE(wide.Render(wrapped, kBlock));
        ASSERT_TRUE(narrow.Render(plain, kBlock));
        for (uint32_t i = 0; i < kBlock; ++i)
            ASSERT_EQ(wide.Output(0)[i], narrow.Output(0)[i]) << block << " " << i;
    }
}

} // namespace BitCrusherTests
