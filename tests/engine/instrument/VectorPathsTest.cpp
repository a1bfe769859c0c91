// The four-lane paths of the voice modules: the lane-wise fast power matches the scalar one to the
// bit, and the modules that pipeline their oversampled filters over the lanes give the same
// output however the host cuts the signal into blocks (each block fills and drains its pipeline).

#include "engine/instrument/EnvelopeStageTools.h"
#include "engine/framework/FastMath.h"
#include "engine/instrument/VCF.h"
#include "engine/instrument/VCO.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using namespace Orvessa::Processor;
using Orvessa::dsp::FastPow2;
using Orvessa::Float4;
using Orvessa::Load4;
using Orvessa::Test::ModuleHarness;

namespace {

uint32_t Bits(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// Renders the audio, fed to the given inputs, in blocks whose lengths cycle through `blocks`
// (multiples of four).
template <typename Setup>
std::vector<float> RenderInBlocks(Orvessa::dsp::Module& module, uint32_t inputs, std::vector<uint32_t> audioInputs,
    uint32_t output, float rate, const std::vector<float>& audio, const std::vector<uint32_t>& blocks, Setup setup)
{
    uint32_t longest = 0;
    for (uint32_t b : blocks)
        longest = b > longest ? b : longest;
    ModuleHarness harness(inputs, module.mNumOutputs, longest);
    for (uint32_t i = 0; i < inputs; ++i)
    {
        harness.SetInputActive(i, false);
        harness.FillInput(i, 0.0f);
    }
    module.SetSampleRate(longest, rate);
    setup(module, harness);
    std::vector<float> out;
    size_t next = 0;
    for (size_t done = 0; done < audio.size(); ++next)
    {
        const uint32_t frames = static_cast<uint32_t>(std::min<size_t>(blocks[next % blocks.size()], audio.size() - done));
        for (uint32_t input : audioInputs)
            for (uint32_t f = 0; f < frames; ++f)
                harness.Input(input)[f] = audio[done + f];
        harness.Render(module, frames);
        out.insert(out.end(), harness.Output(output), harness.Output(output) + frames);
        done += frames;
    }
    return out;
}

std::vector<float> Sawtooth(size_t frames, float hz, float rate)
{
    std::vector<float> x(frames);
    for (size_t n = 0; n < frames; ++n)
        x[n] = 0.8f * (2.0f * std::fmod(static_cast<float>(n) * hz / rate, 1.0f) - 1.0f);
    return x;
}

} // namespace

TEST(VectorPaths, LaneWisePowerAndShapeMatchTheScalarOnesToTheBit)
{
    std::vector<float> xs = { 0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 127.9f, 128.0f, 128.5f, 1e30f, -125.9f, -126.0f,
        -126.5f, -1e30f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(), 1e-40f, -1e-40f };
    for (float x = -130.0f; x < 130.0f; x += 0.0371f)
        xs.push_back(x);
    while (xs.size() % 4 != 0)
        xs.push_back(0.25f);
    for (size_t i = 0; i < xs.size(); i += 4)
    {
        const Float4 power = FastPow2(Load4(&xs[i]));
        const Float4 shape = EnvelopeStageTools::Shape(-3.5f, 0.9698026f, Load4(&xs[i]));
        for (size_t lane = 0; lane < 4; ++lane)
        {
            ASSERT_EQ(Bits(power[lane]), Bits(FastPow2(xs[i + lane]))) << xs[i + lane];
            ASSERT_EQ(Bits(shape[lane]), Bits(EnvelopeStageTools::Shape(-3.5f, 0.9698026f, xs[i + lane])))
                << xs[i + lane];
        }
    }
}

TEST(VectorPaths, OscillatorAndFilterOutputsDoNotDependOnTheBlockLengths)
{
    // Lengths that split the modules' internal runs at every point: shorter than the pipelines'
    // fill, odd multiples of four, and longer than a run.
    const std::vector<uint32_t> uneven = { 4, 8, 12, 36, 4, 100, 260, 16, 20 };
    const std::vector<uint32_t> whole = { 512 };
    for (float rate : { 11025.0f, 44100.0f, 48000.0f, 96000.0f })
    {
        SCOPED_TRACE(rate);
        const auto audio = Sawtooth(3000, 187.0f, rate);

        const auto vcoSetup = [](Orvessa::dsp::Module& m, ModuleHarness& h) {
            auto& vco = static_cast<VCO&>(m);
            vco.SetParameterValue(VCO::kGenerateOutput, 1.0f);
            vco.SetParameterPlainValue(VCO::kFreq, 1234.5f);
            for (uint32_t wave : { VCO::kSawOn, VCO::kSquareOn, VCO::kTriOn })
                vco.SetParameterValue(wave, 1.0f);
            vco.SetParameterValue(VCO::kPWM, 0.5f);
            // The sawtooth input doubles as noise and as the width modulation signal.
            h.SetInputActive(VCO::kInPwmSignal, true);
            vco.SetParameterValue(VCO::kNoiseLevel, 0.2f);
        };
        for (uint32_t output : { 0u, 1u })
        {
            VCO a;
            VCO b;
            const std::vector<uint32_t> fed = { VCO::kInNoise, VCO::kInPwmSignal };
            const auto whole0 = RenderInBlocks(a, VCO::kInputCount, fed, output, rate, audio, whole, vcoSetup);
            const auto uneven0 = RenderInBlocks(b, VCO::kInputCount, fed, output, rate, audio, uneven, vcoSetup);
            ASSERT_EQ(whole0.size(), uneven0.size());
            for (size_t n = 0; n < whole0.size(); ++n)
                ASSERT_EQ(Bits(whole0[n]), Bits(uneven0[n])) << "oscillator output " << output << " frame " << n;
        }

        for (int mode = 1; mode <= 3; ++mode)
        {
            const auto vcfSetup = [mode](Orvessa::dsp::Module& m, ModuleHarness& h) {
                auto& vcf = static_cast<VCF&>(m);
                vcf.SetParameterValue(VCF::kLpfOn, (mode & 1) != 0 ? 1.0f : 0.0f);
                vcf.SetParameterValue(VCF::kHpfOn, (mode & 2) != 0 ? 1.0f : 0.0f);
                vcf.SetParameterValue(VCF::kLpfCutoffFreq, 0.45f);
                vcf.SetParameterValue(VCF::kHpfCutoffFreq, 0.2f);
                vcf.SetParameterValue(VCF::kLpfResonance, 0.6f);
                vcf.SetParameterPlainValue(VCF::kKeytrackFreq, 220.0f);
                h.SetInputActive(VCF::kInAudio, true);
            };
            VCF a;
            VCF b;
            const std::vector<uint32_t> fed = { VCF::kInAudio };
            const auto whole0 = RenderInBlocks(a, VCF::kInputCount, fed, 0, rate, audio, whole, vcfSetup);
            const auto uneven0 = RenderInBlocks(b, VCF::kInputCount, fed, 0, rate, audio, uneven, vcfSetup);
            double peak = 0.0;
            for (float y : whole0)
                peak = std::max(peak, static_cast<double>(std::fabs(y)));
            ASSERT_GT(peak, 1e-3) << "filter mode " << mode;
            for (size_t n = 0; n < whole0.size(); ++n)
                ASSERT_EQ(Bits(whole0[n]), Bits(uneven0[n])) << "filter mode " << mode << " frame " << n;
        }
    }
}
