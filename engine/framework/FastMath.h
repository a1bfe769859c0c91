#pragma once
// The fast single-precision base-2 power, exponential and base-2 logarithm that envelopes,
// low-frequency oscillators and fades draw their curves with. Their shapes depend on this exact
// arithmetic: change nothing.

#include "engine/framework/Float4.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace Orvessa::dsp {

// ln(2), to turn FastLog2 into a natural logarithm.
inline constexpr float kFastLn2 = 0.6931472f;

inline float FastPow2(float x) noexcept
{
    const float offset = x < 0.0f ? 1.0f : 0.0f;
    // NaN takes the lower clip; the upper one (2^128 is past the float range anyway) keeps the
    // conversion to an integer defined.
    float c = x >= -126.0f ? x : -126.0f;
    if (c > 128.0f)
        c = 128.0f;
    const int32_t whole = static_cast<int32_t>(c);
    const float z = c - static_cast<float>(whole) + offset;
    const float v = 8388608.0f * (c + 121.2740575f + 27.7280233f / (4.84252568f - z) - 1.49012907f * z);
    return std::bit_cast<float>(static_cast<uint32_t>(v));
}

inline float FastExp(float x) noexcept
{
    return FastPow2(1.442695f * x);
}

// FastPow2 on four lanes, to the bit. The scaled value lies in [0, 2^31) after the clips, where
// the signed conversion equals the unsigned one.
inline Float4 FastPow2(Float4 x) noexcept
{
    const Float4 offset = Select4(x < Splat4(0.0f), Splat4(1.0f), Splat4(0.0f));
    Float4 c = Select4(x >= Splat4(-126.0f), x, Splat4(-126.0f));
    c = Select4(c > Splat4(128.0f), Splat4(128.0f), c);
    const Mask4 whole = __builtin_convertvector(c, Mask4);
    const Float4 z = c - __builtin_convertvector(whole, Float4) + offset;
    const Float4 v = 8388608.0f * (c + 121.2740575f + 27.7280233f / (4.84252568f - z) - 1.49012907f * z);
    const Mask4 bits = __builtin_convertvector(v, Mask4);
    Float4 result;
    std::memcpy(&result, &bits, sizeof(result));
    return result;
}

inline Float4 FastExp(Float4 x) noexcept
{
    return FastPow2(1.442695f * x);
}

inline float FastLog2(float x) noexcept
{
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    // The mantissa of x under the exponent of 0.5: 0.5 <= m < 1.
    const float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F000000u);
    const float y = static_cast<float>(bits) * 1.1920928955078125e-7f;
    return y - 124.22551499f - 1.498030302f * m - 1.72587999f / (0.3520887068f + m);
}

} // namespace Orvessa::dsp
