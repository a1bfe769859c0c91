#pragma once
// A pitch knob: f0 at n = 0, rising (or falling) by s semitones to f0 * 2^(s/12) at n = 1.
// Map yields the frequency itself, so no plain range applies.

#include "basictools/math/mapping/IPotardMapping.h"

namespace Orvessa::MappingTools {

class SemiToneToFreqMapping final : public IPotardMapping
{
public:
    // Throws CException for a base frequency or span that would make the mapping non-finite.
    SemiToneToFreqMapping(float baseFrequency, float semitoneSpan);

    // Null when the base frequency and the span are usable, else the reason.
    static const char* CheckArguments(float baseFrequency, float semitoneSpan) noexcept;

    float Map(float normalized) const noexcept override;
    float Unmap(float value) const noexcept override;
    float GetCoefficientA() const noexcept override;
    float GetCoefficientB() const noexcept override;
    bool IsAbsoluteMapping() const noexcept override;

private:
    float mBaseFrequency;
    float mSemitoneSpan;
    float mTwelfth;
    float mInvBaseFrequency;
    float mInvSemitoneSpan;
};

} // namespace Orvessa::MappingTools
