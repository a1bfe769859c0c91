#pragma once
// The value mapping a parameter holds: one of the built-in mappings stored inline, or a
// custom (table) mapping by reference, with the plain range and display settings.

#include "basictools/math/mapping/IPotardMappingCustom.h"
#include "basictools/math/mapping/SemiToneToFreqMapping.h"

#include <cstdint>
#include <new>

namespace Orvessa::MappingTools {

enum EPotardMappingKind : int32_t
{
    kKindLinear = 1,
    kKindReverse = 2,
    kKindPolynomial = 3,
    kKindInvPolynomial = 4,
    kKindExponential = 5,
    kKindBipolarExp = 6,
    kKindBipolarPolynomial = 7,
    kKindBipolarVariableCenterInvPow = 8,
    kKindEnveloppeTime = 9,
    kKindMixerTime = 10,
    kKindVuMeter = 11,
    kKindHarmonic = 12,
    kKindPiecewiseLinear = 13,
    kKindInverse = 14,
    kKindSemiToneToFreq = 15,
    kKindCustom = 16,
};

class PotardMappingValue
{
public:
    // Linear over 0..1, no precision, not flipped.
    PotardMappingValue() noexcept;
    PotardMappingValue(const PotardMappingValue& other) noexcept;
    // Leaves other Linear.
    PotardMappingValue(PotardMappingValue&& other) noexcept;
    PotardMappingValue& operator=(const PotardMappingValue& other) noexcept;
    ~PotardMappingValue();

    // Refers to a custom mapping that its owner keeps alive for as long as this holder and its
    // copies use it; takes the mapping's plain range and absoluteness. Precisions and the flip
    // flag are left as they are.
    void SetCustomMapping(const IPotardMappingCustom& mapping) noexcept;

    // Points at the inline mapping (kinds 1-15) or at the referenced custom mapping (kind 16).
    const IPotardMapping* mActiveMapping;
    int32_t mKind;
    float mMin;
    float mMax;
    int32_t mPrecision;
    int32_t mPrecisionFinetune;
    bool mIsAbsolute;
    bool mFlipped;

private:
    friend struct PotardMappingBuilder;

    // Builds the mapping aside first, so a refused construction leaves this holder unchanged.
    template <typename T, typename... Args>
    void Emplace(int32_t kind, Args&&... args)
    {
        const T built(static_cast<Args&&>(args)...);
        DestroyInline();
        mActiveMapping = ::new (static_cast<void*>(mStorage)) T(built);
        mKind = kind;
        mIsAbsolute = mActiveMapping->IsAbsoluteMapping();
    }

    void CopyMappingFrom(const PotardMappingValue& other) noexcept;
    void DestroyInline() noexcept;
    void ResetToLinear() noexcept;

    alignas(SemiToneToFreqMapping) unsigned char mStorage[sizeof(SemiToneToFreqMapping)];
};

} // namespace Orvessa::MappingTools
