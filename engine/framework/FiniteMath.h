#pragma once
// Small guards and constants every module shares: a value held to 0..1 or to a finite number, so
// that one bad host or modulation value cannot spread NaN through a signal path.

#include <cmath>

namespace Orvessa::dsp {

inline constexpr float kTwoPi = 6.2831855f;
// Scales a 32-bit signed random integer to -1..1.
inline constexpr float kTwoPowMinus31 = 4.656612873077393e-10f;

// NaN lands on 0, so a bad value can never leave the range.
inline float Clamp01(float x) noexcept
{
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}

inline float FiniteOrZero(float x) noexcept
{
    return std::isfinite(x) ? x : 0.0f;
}

} // namespace Orvessa::dsp
