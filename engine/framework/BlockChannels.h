#pragma once
// How a module reads its block's channels. Each reader names its rule, so that a call says
// whether it honours a channel's activation value, what an absent channel gives, and whether it
// reads one value per block or the whole channel.

#include "engine/framework/BlockSpec.h"

#include <cstdint>

namespace Orvessa::dsp {

// The channel, or null when the block does not carry it.
inline const float* InputChannel(const BlockSpec& block, uint32_t input) noexcept
{
    return input < block.inputCount && block.inputs != nullptr ? block.inputs[input] : nullptr;
}

// The channel, or fallback (silence) when the block does not carry it.
inline const float* InputChannelOr(const BlockSpec& block, uint32_t input, const float* fallback) noexcept
{
    const float* channel = InputChannel(block, input);
    return channel != nullptr ? channel : fallback;
}

inline float* OutputChannel(const BlockSpec& block, uint32_t output) noexcept
{
    return output < block.outputCount && block.outputs != nullptr ? block.outputs[output] : nullptr;
}

// The channel, or fallback (a buffer to write into and forget) when the block does not carry it.
inline float* OutputChannelOr(const BlockSpec& block, uint32_t output, float* fallback) noexcept
{
    float* channel = OutputChannel(block, output);
    return channel != nullptr ? channel : fallback;
}

// A once-per-block input: its first value whatever its activation value says (fixed routes write
// such channels without raising it, and an unrouted one holds 0); an absent channel reads 0.
inline float FirstSample(const BlockSpec& block, uint32_t input) noexcept
{
    const float* channel = InputChannel(block, input);
    return channel != nullptr ? channel[0] : 0.0f;
}

// A once-per-block input that counts only while its activation value (the float before the
// channel) is set; otherwise, or when absent, it reads 0.
inline float FirstSampleIfActive(const BlockSpec& block, uint32_t input) noexcept
{
    const float* channel = InputChannel(block, input);
    return channel != nullptr && channel[-1] != 0.0f ? channel[0] : 0.0f;
}

} // namespace Orvessa::dsp
