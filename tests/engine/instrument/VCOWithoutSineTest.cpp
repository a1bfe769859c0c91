// The oscillator without its sine-like output: the main output must not change, and the sine-like
// wave, asked for again, must start from rest rather than from memories left behind.

#include "engine/instrument/VCO.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

using Orvessa::BlockSpec;
using Orvessa::Processor::VCO;
using Orvessa::Test::ModuleHarness;

namespace {

// The oscillator as a voice without the sine-like wave wires it: one output only.
class VcoWithoutSineOutput : public VCO
{
public:
    VcoWithoutSineOutput() { mNumOutputs = 1; }
};

} // namespace

// Extreme settings and inputs through the single-channel path too.
TARSYN_REGISTER_MODULE_SWEEP(VcoWithoutSineOutput,
    { "VCO without output 1", [] { return std::make_unique<VcoWithoutSineOutput>(); }, VCO::kParamCount, 2 });

namespace {

enum class SineOutput
{
    kPresent,
    kFewerOutputs, // outputCount below 2
    kNullChannel, // outputs[1] == nullptr
};

// One oscillator with both output channels allocated; each block chooses how output 1 is offered.
class SineRig
{
public:
    SineRig(float sampleRate, uint32_t blockFrames, float freq, bool pwm)
        : mHarness(VCO::kInputCount, VCO::kOutputCount, blockFrames), mBlockFrames(blockFrames), mRate(sampleRate),
          mPwm(pwm)
    {
        mVco.SetSampleRate(blockFrames, sampleRate);
        for (uint32_t p : { VCO::kGenerateOutput, VCO::kSawOn, VCO::kSquareOn, VCO::kTriOn })
            mVco.SetParameterPlainValue(p, 1.0f);
        mVco.SetParameterPlainValue(VCO::kFreq, freq);
        mVco.SetParameterPlainValue(VCO::kPW, 0.3f);
        mVco.SetParameterPlainValue(VCO::kNoiseLevel, 0.2f);
        mVco.SetParameterPlainValue(VCO::kSineDisp, 0.5f);
        mVco.SetParameterPlainValue(VCO::kSineDispAmt, 1.0f);
        if (pwm)
        {
            mVco.SetParameterPlainValue(VCO::kPWM, 0.8f);
            mHarness.SetInputActive(VCO::kInPwmSignal, true);
        }
        mHarness.SetInputActive(VCO::kInNoise, true);
    }

    VCO& Vco() { return mVco; }

    // Renders one block; appends output 0 and, when offered, output 1.
    void Block(SineOutput sine, std::vector<float>& out0, std::vector<float>* out1 = nullptr)
    {
        for (uint32_t i = 0; i < mBlockFrames; ++i)
        {
            const double t = static_cast<double>(mFed + i) / mRate;
            // A fast sweep of the width, and noise that is the same for every rig.
            if (mPwm)
                mHarness.Input(VCO::kInPwmSignal)[i] = static_cast<float>(std::sin(2.0 * M_PI * 7.0 * t));
            mHarness.Input(VCO::kInNoise)[i] = static_cast<float>(std::sin(2.0 * M_PI * 3111.0 * t));
        }
        mFed += mBlockFrames;
        BlockSpec& block = mHarness.Block(mBlockFrames);
        float* const both[2] = { mHarness.Output(0), mHarness.Output(1) };
        float* const mainOnly[2] = { mHarness.Output(0), nullptr };
        float** const saved = block.outputs;
        const uint32_t savedCount = block.outputCount;
        if (sine == SineOutput::kFewerOutputs)
            block.outputCount = 1;
        block.outputs = const_cast<float**>(sine == SineOutput::kNullChannel ? mainOnly : both);
        if (mVco.PrepareBlock(block))
            mVco.ProcessBlock(block);
        block.outputs = saved;
        block.outputCount = savedCount;
        out0.insert(out0.end(), mHarness.Output(0), mHarness.Output(0) + mBlockFrames);
        if (out1 != nullptr)
            out1->insert(out1->end(), mHarness.Output(1), mHarness.Output(1) + mBlockFrames);
    }

private:
    VCO mVco;
    ModuleHarness mHarness;
    uint32_t mBlockFrames;
    double mRate;
    bool mPwm;
    uint32_t mFed = 0;
};

struct Case
{
    const char* what;
    float rate;
    uint32_t blockFrames;
    float freq;
    bool pwm;
};

const Case kCases[] = {
    { "48 kHz, engine blocks", 48000.0f, 48, 220.0f, false },
    { "48 kHz, width modulated", 48000.0f, 48, 220.0f, true },
    { "44.1 kHz, long blocks over several passes, width modulated", 44100.0f, 512, 1500.0f, true },
    { "32 kHz (three times), near the top", 32000.0f, 52, 14000.0f, true },
    { "96 kHz (not oversampled), width modulated", 96000.0f, 48, 330.0f, true },
    { "four-frame blocks", 48000.0f, 4, 700.0f, true },
    { "20 kHz (five times), a short last pass", 20000.0f, 76, 5000.0f, true },
};

} // namespace

TEST(VCOWithoutSine, MainOutputIsTheSameWithOrWithoutTheSineOutput)
{
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.what);
        SineRig full(c.rate, c.blockFrames, c.freq, c.pwm);
        SineRig lean(c.rate, c.blockFrames, c.freq, c.pwm);
        std::vector<float> expected;
        std::vector<float> got;
        std::vector<float> sine;
        const uint32_t blocks = 4096 / c.blockFrames + 8;
        for (uint32_t b = 0; b < blocks; ++b)
        {
            // Mostly without output 1, in both ways of leaving it out, with it now and then.
            const SineOutput mode = b % 5 == 4
                ? SineOutput::kPresent
                : (b % 2 == 0 ? SineOutput::kNullChannel : SineOutput::kFewerOutputs);
            full.Block(SineOutput::kPresent, expected, &sine);
            if (b == blocks - 1)
            {
                EXPECT_NO_ALLOCATION(lean.Block(SineOutput::kNullChannel, got));
            }
            else
            {
                lean.Block(mode, got);
            }
        }
        ASSERT_EQ(expected.size(), got.size());
        double level = 0.0;
        for (size_t n = 0; n < got.size(); ++n)
        {
            ASSERT_TRUE(std::isfinite(got[n])) << n;
            ASSERT_NEAR(got[n], expected[n], 1e-5f * (1.0f + std::fabs(expected[n]))) << n;
            level = std::max(level, static_cast<double>(std::fabs(got[n])));
        }
        EXPECT_GT(level, 1.0); // the waves are really there
        EXPECT_EQ(full.Vco().GetPhase(), lean.Vco().GetPhase());
    }
}

TEST(VCOWithoutSine, SineOutputAfterAGapStartsFromRest)
{
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.what);
        SineRig reference(c.rate, c.blockFrames, c.freq, c.pwm);
        SineRig gapped(c.rate, c.blockFrames, c.freq, c.pwm);
        std::vector<float> main;
        std::vector<float> expected;
        std::vector<float> got;
        const uint32_t blocks = 1024 / c.blockFrames + 2;
        // Both run with the sine-like wave, so its memories are far from rest...
        for (uint32_t b = 0; b < blocks; ++b)
        {
            reference.Block(SineOutput::kPresent, main, &expected);
            gapped.Block(SineOutput::kPresent, main, &got);
        }
        // ...then one of them leaves it out for a while (the oscillator moves on meanwhile)...
        for (uint32_t b = 0; b < blocks; ++b)
        {
            reference.Block(SineOutput::kPresent, main, &expected);
            gapped.Block(b % 2 == 0 ? SineOutput::kFewerOutputs : SineOutput::kNullChannel, main);
        }
        // ...and takes it up again.
        expected.clear();
        got.clear();
        for (uint32_t b = 0; b < blocks; ++b)
        {
            reference.Block(SineOutput::kPresent, main, &expected);
            gapped.Block(SineOutput::kPresent, main, &got);
        }
        double peak = 0.0;
        for (float v : expected)
            peak = std::max(peak, static_cast<double>(std::fabs(v)));
        ASSERT_GT(peak, 1.0);
        // From rest: the decimation filter's first frame is a small step, not a jump to wherever
        // the wave is.
        if (gapped.Vco().GetOversamplingFactor() > 1)
        {
            EXPECT_LT(std::fabs(got[0]), 0.1 * peak) << got[0] << " " << expected[0];
        }
        for (size_t n = 0; n < got.size(); ++n)
        {
            ASSERT_TRUE(std::isfinite(got[n])) << n;
            ASSERT_LT(std::fabs(got[n]), 1.2 * peak) << n;
        }
        // Once the decimation filter has settled it is the wave that never stopped.
        const size_t settled = c.rate < 88200.0f ? 200 : 4;
        for (size_t n = settled; n < got.size(); ++n)
            ASSERT_NEAR(got[n], expected[n], 1e-4) << n;
    }
}
