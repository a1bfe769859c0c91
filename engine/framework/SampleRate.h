#pragma once
// The rate a module designs its filters and smoothers for when a host hands it a rate that
// cannot be one (zero, negative, infinite or NaN): 48 kHz, so coefficients stay finite.

#include <cmath>

namespace Orvessa::dsp {

inline float UsableSampleRate(float sampleRate)
{
    return sampleRate > 0.0f && std::isfinite(sampleRate) ? sampleRate : 48000.0f;
}

} // namespace Orvessa::dsp
