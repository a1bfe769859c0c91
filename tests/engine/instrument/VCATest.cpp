// The voice amplifier measured from rendered sines: the equal-power pan and its mirror, the
// soft clippers against their formula, the sine path's share, gain with key follow, velocity
// level and modulation, per-sample smoothing, short and unprepared blocks.

#include "engine/instrument/VCA.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

using Orvessa::Processor::VCA;
using Orvessa::Test::ModuleHarness;

TARSYN_REGISTER_MODULE_SWEEP(VCA, { "VCA", [] { return std::make_unique<VCA>(); }, VCA::kParamCount, 3 });

namespace {

constexpr uint32_t kBlock = 64;

// The clipper written out in double precision: 100 sat(0.01 x).
double Clip(double x)
{
    const double u = 0.01 * x;
    return 100.0 * std::clamp(u * (27.0 + u * u) / (27.0 + 9.0 * u * u), -1.0, 1.0);
}

class AmpRig
{
public:
    explicit AmpRig(float sampleRate = 48000.0f) : harness(VCA::kInputCount, VCA::kOutputCount, kBlock), mRate(sampleRate)
    {
        vca.SetSampleRate(kBlock, sampleRate);
        for (uint32_t i = 0; i < VCA::kInputCount; ++i)
            harness.SetInputActive(i, true);
        harness.FillInput(VCA::kAmplitudeInput, 1.0f);
    }

    // Levels snapped (no glide) and the note in the flat key-follow zone.
    void Settle()
    {
        vca.SetParameterPlainValue(VCA::kKeyFollowNote, 64.0f / 127.0f);
        harness.Render(vca, kBlock);
        vca.ResetState(false);
    }

    // Renders `blocks` blocks of a sine of `amplitude` at 1 kHz into input `input`; keeps both outputs.
    void RenderSine(uint32_t blocks, float amplitude, uint32_t input = VCA::kFilterInput)
    {
        for (uint32_t b = 0; b < blocks; ++b)
        {
            std::vector<float> sent(kBlock);
            for (uint32_t f = 0; f < kBlock; ++f, ++mFrame)
                sent[f] = harness.Input(input)[f] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * mFrame / mRate));
            harness.Render(vca, kBlock);
            in.insert(in.end(), sent.begin(), sent.end());
            left.insert(left.end(), harness.Output(0), harness.Output(0) + kBlock);
            right.insert(right.end(), harness.Output(1), harness.Output(1) + kBlock);
        }
    }

    static double Peak(const std::vector<float>& v, size_t from = 0)
    {
        double peak = 0.0;
        for (size_t i = from; i < v.size(); ++i)
            peak = std::max(peak, std::fabs(static_cast<double>(v[i])));
        return peak;
    }

    VCA vca;
    ModuleHarness harness;
    std::vector<float> in;
    std::vector<float> left;
    std::vector<float> right;

private:
    float mRate;
    uint64_t mFrame = 0;
};

} // namespace

TEST(VCA, EqualPowerPanAndItsMirror)
{
    const struct
    {
        float panning;
        bool mirror;
        double left, right;
    } cases[] = {
        { 0.0f, false, 1.0, 0.0 },
        { 0.5f, false, std::sqrt(0.5), std::sqrt(0.5) },
        { 0.25f, false, std::cos(std::numbers::pi / 8), std::sin(std::numbers::pi / 8) },
        { 1.0f, false, 0.0, 1.0 },
        { 0.0f, true, 0.0, 1.0 },
        { 0.25f, true, std::sin(std::numbers::pi / 8), std::cos(std::numbers::pi / 8) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "panning " << c.panning << " mirror " << c.mirror);
        AmpRig rig;
        rig.vca.SetParameterValue(VCA::kVcfLevel, 1.0f);
        rig.vca.SetParameterValue(VCA::kVcaLevel, 1.0f);
        rig.vca.SetParameterValue(VCA::kPanning, c.panning);
        rig.vca.SetParameterValue(VCA::kChannel, c.mirror ? 1.0f : 0.0f);
        rig.Settle();
        // A reset snaps the pan to the unmirrored knob; the mirror is then reached by a glide.
        rig.RenderSine(24, 0.1f);
        const size_t settled = kBlock * 16;
        const double peakIn = AmpRig::Peak(rig.in, settled);
        EXPECT_NEAR(AmpRig::Peak(rig.left, settled) / peakIn, c.left, 1e-4);
        EXPECT_NEAR(AmpRig::Peak(rig.right, settled) / peakIn, c.right, 1e-4);
        if (c.panning == 0.0f && !c.mirror)
        {
            EXPECT_EQ(AmpRig::Peak(rig.right), 0.0) << "exactly silent";
        }
    }
}

TEST(VCA, SoftClippersFollowTheirFormula)
{
    // A loud filtered sine through the filter-path clipper and the output clipper, panned left.
    for (float amplitude : { 0.5f, 60.0f, 150.0f, 400.0f, 1e5f })
    {
        SCOPED_TRACE(amplitude);
        AmpRig rig;
        rig.vca.SetParameterValue(VCA::kVcfLevel, 1.0f);
        rig.vca.SetParameterValue(VCA::kVcaLevel, 1.0f);
        rig.Settle();
        rig.RenderSine(4, amplitude);
        for (size_t i = 0; i < rig.in.size(); ++i)
        {
            const double expected = Clip(Clip(rig.in[i]));
            ASSERT_NEAR(rig.left[i], expected, 1e-5 * std::max(1.0, std::fabs(expected))) << i;
            ASSERT_LE(std::fabs(rig.left[i]), 100.0f);
        }
        if (amplitude <= 1.0f)
        {
            EXPECT_NEAR(AmpRig::Peak(rig.left), AmpRig::Peak(rig.in), 1e-4 * amplitude) << "small signals pass almost linearly";
        }
    }
}

TEST(VCA, SinePathTakesItsShareAndMixesWithTheFilterPath)
{
    AmpRig rig;
    rig.vca.SetParameterValue(VCA::kSineLevel, 1.0f);
    rig.vca.SetParameterValue(VCA::kVcaLevel, 1.0f);
    rig.Settle();
    rig.RenderSine(4, 0.1f, VCA::kSineInput);
    EXPECT_NEAR(AmpRig::Peak(rig.left) / AmpRig::Peak(rig.in), 0.18, 1e-5);

    // Both paths at half level: 0.5 x filtered + 0.5 x 0.18 x sine-like, sample by sample.
    AmpRig both;
    both.vca.SetParameterValue(VCA::kVcfLevel, 0.5f);
    both.vca.SetParameterValue(VCA::kSineLevel, 0.5f);
    both.vca.SetParameterValue(VCA::kVcaLevel, 1.0f);
    both.Settle();
    both.harness.FillInput(VCA::kSineInput, 0.2f);
    both.RenderSine(2, 0.1f);
    for (size_t i = 0; i < both.in.size(); ++i)
        ASSERT_NEAR(both.left[i], 0.5 * both.in[i] + 0.5 * 0.18 * 0.2, 1e-6) << i;
}

TEST(VCA, GainFollowsLevelKeyVelocityAndModulation)
{
    const struct
    {
        const char* what;
        float level;         // "VcaLevel"
        float keyLow, keyHigh; // normalized key follow (0.5 = none)
        float note;          // note number
        float initialLevel;  // normalized
        float velocity;      // plain
        float initialEnv;    // input 3
        float mod6, mod7;
        double gain;
    } cases[] = {
        { "flat zone", 0.5f, 1.0f, 0.0f, 66.0f, 0, 0, 0, 0, 0, 0.5 },
        { "low follow at note 36", 0.5f, 1.0f, 0.5f, 36.0f, 0, 0, 0, 0, 0, 0.5 * 0.003 },
        { "low follow below note 36", 0.5f, 1.0f, 0.5f, 20.0f, 0, 0, 0, 0, 0, 0.5 * 0.003 },
        { "low follow half way", 0.5f, 1.0f, 0.5f, 48.0f, 0, 0, 0, 0, 0, 0.5 * 0.5015 },
        { "negative low follow", 0.5f, 0.0f, 0.5f, 24.0f, 0, 0, 0, 0, 0, 1.0 },
        { "negative high follow", 0.25f, 0.5f, 0.0f, 96.0f, 0, 0, 0, 0, 0, 0.5 },
        { "high follow ignores low notes", 0.5f, 0.5f, 1.0f, 30.0f, 0, 0, 0, 0, 0, 0.5 },
        { "velocity level", 0.0f, 0.5f, 0.5f, 66.0f, 1.0f, 0.5f, 0.8f, 0, 0, 0.4 },
        { "modulated gain", 0.25f, 0.5f, 0.5f, 66.0f, 0, 0, 0, 0.125f, 0.25f, 0.625 },
        { "negative sum is silence", 0.2f, 0.5f, 0.5f, 66.0f, 0, 0, 0, -0.5f, 0.1f, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        AmpRig rig;
        rig.vca.SetParameterValue(VCA::kVcfLevel, 1.0f);
        rig.vca.SetParameterValue(VCA::kVcaLevel, c.level);
        rig.vca.SetParameterValue(VCA::kKeyFollowLow, c.keyLow);
        rig.vca.SetParameterValue(VCA::kKeyFollowHigh, c.keyHigh);
        rig.vca.SetParameterValue(VCA::kInitialLevel, c.initialLevel);
        rig.vca.SetParameterPlainValue(VCA::kVelocity, c.velocity);
        rig.harness.FillInput(VCA::kInitialLevelEnvInput, c.initialEnv);
        rig.harness.FillInput(VCA::kGainModInput1, c.mod6);
        rig.harness.FillInput(VCA::kGainModInput2, c.mod7);
        rig.vca.SetParameterPlainValue(VCA::kKeyFollowNote, c.note / 127.0f);
        rig.RenderSine(20, 0.1f);
        const size_t settled = kBlock * 16;
        EXPECT_NEAR(AmpRig::Peak(rig.left, settled) / AmpRig::Peak(rig.in, settled), c.gain, 2e-4);
        if (c.gain == 0.0)
        {
            EXPECT_EQ(AmpRig::Peak(rig.left, settled), 0.0);
        }
    }
}

TEST(VCA, LevelChangesGlideWithAOneMillisecondTimeConstant)
{
    const float sampleRate = 48000.0f;
    AmpRig rig(sampleRate);
    rig.vca.SetParameterValue(VCA::kVcfLevel, 1.0f);
    rig.Settle();
    rig.harness.FillInput(VCA::kFilterInput, 0.01f);
    rig.vca.SetParameterValue(VCA::kVcaLevel, 1.0f);
    std::vector<float> out;
    for (int b = 0; b < 8; ++b)
    {
        rig.harness.Render(rig.vca, kBlock);
        out.insert(out.end(), rig.harness.Output(0), rig.harness.Output(0) + kBlock);
    }
    const double final = 0.01;
    EXPECT_LT(out[0], 0.05 * final) << "no step";
    EXPECT_NEAR(out[47] / final, 1.0 - std::exp(-1.0), 0.01) << "1 ms";
    EXPECT_NEAR(out[239] / final, 1.0 - std::exp(-5.0), 0.005) << "5 ms";
    EXPECT_NEAR(out.back(), final, 1e-6);
    for (size_t i = 1; i < out.size(); ++i)
        ASSERT_GE(out[i], out[i - 1]);

    // The pan glides as well: a jump from left to right crosses the middle smoothly.
    rig.vca.SetParameterValue(VCA::kPanning, 1.0f);
    rig.harness.Render(rig.vca, kBlock);
    EXPECT_GT(rig.harness.Output(0)[0], 0.009f);
    EXPECT_LT(rig.harness.Output(0)[63], 0.006f);
}

TEST(VCA, ShortUnpreparedAndUnconnectedBlocks)
{
    // Fewer than four frames: the outputs are left as they were.
    AmpRig rig;
    rig.vca.SetParameterValue(VCA::kVcfLevel, 1.0f);
    rig.vca.SetParameterValue(VCA::kVcaLevel, 1.0f);
    rig.harness.FillInput(VCA::kFilterInput, 0.5f);
    std::fill(rig.harness.Output(0), rig.harness.Output(0) + kBlock, 3.0f);
    EXPECT_NO_ALLOCATION(rig.harness.Render(rig.vca, 3));
    EXPECT_EQ(rig.harness.Output(0)[0], 3.0f);
    EXPECT_NO_ALLOCATION(rig.harness.Render(rig.vca, kBlock));
    EXPECT_NE(rig.harness.Output(0)[0], 3.0f);

    // Before preparation: silence on both outputs.
    VCA fresh;
    ModuleHarness harness(VCA::kInputCount, VCA::kOutputCount, kBlock);
    harness.FillInput(VCA::kFilterInput, 0.5f);
    harness.FillInput(VCA::kAmplitudeInput, 1.0f);
    fresh.SetParameterValue(VCA::kVcaLevel, 1.0f);
    fresh.SetParameterValue(VCA::kVcfLevel, 1.0f);
    std::fill(harness.Output(0), harness.Output(0) + kBlock, 3.0f);
    std::fill(harness.Output(1), harness.Output(1) + kBlock, 3.0f);
    harness.Render(fresh, kBlock);
    for (uint32_t f = 0; f < kBlock; ++f)
    {
        ASSERT_EQ(harness.Output(0)[f], 0.0f);
        ASSERT_EQ(harness.Output(1)[f], 0.0f);
    }

    // Unconnected inputs are silent and a missing output is not written.
    VCA bare;
    bare.SetSampleRate(kBlock, 44100.0f);
    bare.SetParameterValue(VCA::kVcaLevel, 1.0f);
    bare.SetParameterValue(VCA::kVcfLevel, 1.0f);
    Orvessa::BlockSpec& block = harness.Block(kBlock);
    float* outputs[2] = { harness.Output(0), nullptr };
    float* inputs[VCA::kInputCount] = {};
    block.inputs = inputs;
    block.outputs = outputs;
    harness.Render(bare, kBlock);
    EXPECT_EQ(harness.Output(0)[10], 0.0f);
}
