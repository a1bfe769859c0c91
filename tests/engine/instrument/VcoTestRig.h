#pragma once
// Renders a VCO offline through the shared module harness, block by block, collecting both
// outputs.

#include "engine/instrument/VCO.h"
#include "support/ModuleHarness.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace Orvessa::Test {

// The oscillator core's wave at a phase (0..1) with its break at k1, before any band-limiting.
inline double IdealCore(double phase, double k1)
{
    return phase < k1 ? -1.5239133 : 3.0961366 * phase - 1.1368963;
}

class VcoRig
{
public:
    explicit VcoRig(float sampleRate, uint32_t blockFrames = 256)
        : mHarness(Processor::VCO::kInputCount, Processor::VCO::kOutputCount, blockFrames), mBlockFrames(blockFrames)
    {
        mVco.SetSampleRate(blockFrames, sampleRate);
        Set(Processor::VCO::kGenerateOutput, 1.0f);
    }

    Processor::VCO& Vco() { return mVco; }
    ModuleHarness& Harness() { return mHarness; }

    void Set(uint32_t parameter, float plain) { mVco.SetParameterPlainValue(parameter, plain); }
    // A once-per-block input, marked active as the modulation routing marks it.
    void Modulate(uint32_t input, float value)
    {
        mHarness.SetInputActive(input, true);
        mHarness.FillInput(input, value);
    }

    // Renders whole blocks until at least `frames` frames are appended to the outputs.
    void Render(uint32_t frames, std::vector<float>* out0, std::vector<float>* out1 = nullptr,
        const std::vector<float>* noise = nullptr, const std::vector<float>* pwmSignal = nullptr)
    {
        for (uint32_t done = 0; done < frames; done += mBlockFrames)
        {
            for (uint32_t i = 0; i < mBlockFrames; ++i)
            {
                if (noise != nullptr)
                    mHarness.Input(Processor::VCO::kInNoise)[i] = (*noise)[mFed + i];
                if (pwmSignal != nullptr)
                    mHarness.Input(Processor::VCO::kInPwmSignal)[i] = (*pwmSignal)[mFed + i];
            }
            mFed += mBlockFrames;
            mHarness.Render(mVco, mBlockFrames);
            for (uint32_t i = 0; i < mBlockFrames; ++i)
            {
                if (out0 != nullptr)
                    out0->push_back(mHarness.Output(0)[i]);
                if (out1 != nullptr)
                    out1->push_back(mHarness.Output(1)[i]);
            }
        }
    }

private:
    Processor::VCO mVco;
    ModuleHarness mHarness;
    uint32_t mBlockFrames;
    uint32_t mFed = 0;
};

} // namespace Orvessa::Test
