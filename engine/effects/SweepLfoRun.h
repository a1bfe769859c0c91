#pragma once
// How an effect runs the LFO child that sweeps its delay lines: without inputs, into two
// block-long lanes that hold a value for every frame of both sides whatever the host set.

#include "engine/framework/BlockSpec.h"
#include "engine/framework/RunChild.h"
#include "engine/modulation/LFO.h"

#include <algorithm>
#include <cstdint>

namespace Orvessa::dsp {

inline void RunSweepLfo(LFO& lfo, const BlockSpec& block, uint32_t inputCount, float* left, float* right)
{
    const uint32_t frames = block.frameCount;
    float* lfoInputs[LFO::kInputCount] = { nullptr, nullptr, nullptr };
    float* lfoOutputs[2] = { left, right };
    BlockSpec own = block;
    own.inputs = lfoInputs;
    own.inputCount = std::min(inputCount, static_cast<uint32_t>(LFO::kInputCount));
    own.outputs = lfoOutputs;
    own.outputCount = 2;
    if (!RunChild(lfo, own).ran)
    {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
        return;
    }
    // The LFO's own parameters are the host's too: one value per block, or one channel, is
    // spread over what the lines read.
    if (lfo.IsControlRate())
        std::fill(left + 1, left + frames, left[0]);
    if (lfo.GetChannelCount() < 2)
        std::copy(left, left + frames, right);
    else if (lfo.IsControlRate())
        std::fill(right + 1, right + frames, right[0]);
}

} // namespace Orvessa::dsp
