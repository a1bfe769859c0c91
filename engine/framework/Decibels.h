#pragma once
// Decibels to gain factors as the engine turns them at control rate: 10^(dB / 20) evaluated as
// 2^(dB × 0.1660964). Every module uses this one constant so their gains agree to the bit.

#include <cmath>

namespace Orvessa::dsp {

inline constexpr float kDecibelToLog2 = 0.1660964f;

inline float DecibelsToFactor(float decibels)
{
    return std::exp2(decibels * kDecibelToLog2);
}

} // namespace Orvessa::dsp
