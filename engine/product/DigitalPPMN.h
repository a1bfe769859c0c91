#pragma once
// The output level meter the editor shows: one parameter per input channel holding that channel's
// level (normalised). Until the product's own meter arrives this one holds each block's peak
// magnitude, limited to 1.

#include "engine/framework/UnitModule.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvessa::dsp {

template <uint32_t Channels>
class DigitalPPMN : public UnitModule
{
public:
    DigitalPPMN() : UnitModule("DigitalPPM", Channels, 0, ParameterNames()) {}

    void PrepareToPlay(uint32_t, float) override {}
    void ResetState(bool) override
    {
        for (ModuleParam& level : mParams)
        {
            level.mNormalized = 0.0f;
            level.mLastSet = ModuleParam::kNormalizedSetLast;
        }
    }
    bool PrepareBlock(BlockSpec&) override { return true; }
    bool ProcessBlock(BlockSpec& block) override
    {
        const uint32_t channels = std::min(block.inputCount, Channels);
        for (uint32_t channel = 0; channel < channels; ++channel)
        {
            const float* samples = block.inputs != nullptr ? block.inputs[channel] : nullptr;
            float peak = 0.0f;
            for (uint32_t i = 0; samples != nullptr && i < block.frameCount; ++i)
                peak = std::max(peak, std::fabs(samples[i])); // NaN never wins
            mParams[channel].mNormalized = std::min(peak, 1.0f);
            mParams[channel].mLastSet = ModuleParam::kNormalizedSetLast;
        }
        return true;
    }

private:
    static std::vector<std::string> ParameterNames()
    {
        std::vector<std::string> names;
        for (uint32_t channel = 0; channel < Channels; ++channel)
            names.push_back("Level" + std::to_string(channel + 1));
        return names;
    }
};

} // namespace Orvessa::dsp
