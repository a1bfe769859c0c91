#pragma once
// Copies a block's first input channels to its outputs: what a pass-through renders, and what a
// module that cannot render a block leaves instead of stale output. A missing input is silence.

#include "engine/framework/BlockChannels.h"
#include "engine/framework/BlockSpec.h"

#include <algorithm>
#include <cstdint>

namespace Orvessa::dsp {

inline void PassInput(BlockSpec& block, uint32_t channels)
{
    if (block.outputs == nullptr)
        return;
    for (uint32_t c = 0; c < channels && c < block.outputCount; ++c)
    {
        float* out = block.outputs[c];
        if (out == nullptr)
            continue;
        const float* in = block.inputs != nullptr && c < block.inputCount ? block.inputs[c] : nullptr;
        if (in == nullptr)
            std::fill(out, out + block.frameCount, 0.0f);
        else if (in != out)
            std::copy(in, in + block.frameCount, out);
    }
}

// The two audio inputs of a block a stereo effect can render: a missing right input reads the
// left one. For a block it cannot render (longer than its buffers, without a left input or
// without outputs) both are null and the input has been passed on instead.
struct StereoInputs
{
    const float* left = nullptr;
    const float* right = nullptr;
};

inline StereoInputs StereoInputsOrPassOn(BlockSpec& block, uint32_t capacity)
{
    const float* left = InputChannel(block, 0);
    if (block.frameCount > capacity || left == nullptr || block.outputs == nullptr || block.outputCount == 0)
    {
        PassInput(block, 2);
        return {};
    }
    return { left, InputChannelOr(block, 1, left) };
}

} // namespace Orvessa::dsp
