#include "basictools/math/mapping/SemiToneToFreqMapping.h"

#include "basictools/CException.h"

#include <cmath>

namespace Orvessa::MappingTools {

SemiToneToFreqMapping::SemiToneToFreqMapping(float baseFrequency, float semitoneSpan)
    : mBaseFrequency(baseFrequency)
    , mSemitoneSpan(semitoneSpan)
    , mTwelfth(0.083333336f)
    , mInvBaseFrequency(1.0f / baseFrequency)
    , mInvSemitoneSpan(1.0f / semitoneSpan)
{
    if (const char* problem = CheckArguments(baseFrequency, semitoneSpan))
        ORV_THROW(problem);
}

const char* SemiToneToFreqMapping::CheckArguments(float f0, float span) noexcept
{
    // The inverse takes the logarithm of v / f0 and divides by the span.
    if (!std::isfinite(f0) || !(f0 > 0.0f) || !std::isfinite(1.0f / f0))
        return "StToFreq Mapping base frequency should be finite and above 0";
    if (!std::isfinite(span) || span == 0.0f || !std::isfinite(1.0f / span))
        return "StToFreq Mapping semitone span should be finite and not 0";
    return nullptr;
}

float SemiToneToFreqMapping::Map(float n) const noexcept
{
    return mBaseFrequency * std::exp2(n * mSemitoneSpan * mTwelfth);
}

float SemiToneToFreqMapping::Unmap(float v) const noexcept
{
    // A value at or below 0 lies beyond the low-frequency end of the range: it gets an infinite
    // position, which callers clamp into [0, 1], rather than the NaN of a negative logarithm.
    const float ratio = v * mInvBaseFrequency;
    return std::log2(ratio > 0.0f ? ratio : 0.0f) * (mInvSemitoneSpan * 12.0f);
}

float SemiToneToFreqMapping::GetCoefficientA() const noexcept
{
    return mBaseFrequency;
}

float SemiToneToFreqMapping::GetCoefficientB() const noexcept
{
    return mSemitoneSpan + 1.0f;
}

bool SemiToneToFreqMapping::IsAbsoluteMapping() const noexcept
{
    return true;
}

} // namespace Orvessa::MappingTools
