#pragma once
// Time laws the amplifier and filter envelopes share: stage times in seconds to per-sample phase
// increments, the release offset, and a phase step that cannot stall.

#include <cmath>

namespace Orvessa::Processor::EnvelopeTimeLaw {

inline constexpr float kShortestTime = 0.0025f;
inline constexpr float kLongestReleaseOffset = 9.0f;

// Phase advance per sample for a stage of time seconds scaled by the voice's spread. Scaled
// times below the shortest (negative scales included) and NaN take the shortest time.
inline float Increment(float time, float scale, float sampleRate) noexcept
{
    float scaled = time * scale;
    if (!(scaled >= kShortestTime))
        scaled = kShortestTime;
    return 1.0f / (scaled * sampleRate);
}

// The release offset lengthens short releases and leaves releases of 9 s or more as they are.
inline float ReleaseTime(float release, float offset) noexcept
{
    const float combined = release + (1.0f - release / kLongestReleaseOffset) * offset;
    return combined > release ? combined : release;
}

// phase + increment. A stage lasting tens of millions of samples (long times at high rates) has
// an increment below half a float step near 1, where the plain sum would never move again and
// the voice would never finish; such a step moves by one float step instead.
inline float AdvancePhase(float phase, float increment) noexcept
{
    const float next = phase + increment;
    if (next == phase && increment > 0.0f)
        return std::nextafter(phase, 2.0f);
    return next;
}

} // namespace Orvessa::Processor::EnvelopeTimeLaw
