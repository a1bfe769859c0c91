#pragma once
// A second-order section in direct form I with its own state per channel (two channels), run
// one sample or one block at a time.

#include <array>
#include <cstdint>

namespace Orvessa::dsp {

struct DirectFormBiquad
{
    float b0 = 0.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    std::array<float, 2> x1 {};
    std::array<float, 2> x2 {};
    std::array<float, 2> y1 {};
    std::array<float, 2> y2 {};

    float Process(float x, uint32_t channel)
    {
        const float y = b0 * x + b1 * x1[channel] + b2 * x2[channel] - a1 * y1[channel] - a2 * y2[channel];
        x2[channel] = x1[channel];
        x1[channel] = x;
        y2[channel] = y1[channel];
        y1[channel] = y;
        return y;
    }

    // in and out may be the same buffer.
    void Run(const float* in, float* out, uint32_t frames, uint32_t channel)
    {
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = Process(in[i], channel);
    }

    void ClearState()
    {
        x1 = {};
        x2 = {};
        y1 = {};
        y2 = {};
    }
};

} // namespace Orvessa::dsp
