#include "basictools/math/mapping/PotardMappingValue.h"

#include "basictools/math/mapping/BipolarExpPotardMapping.h"
#include "basictools/math/mapping/BipolarPolynomialPotardMapping.h"
#include "basictools/math/mapping/BipolarVariableCenterInvPowPotardMapping.h"
#include "basictools/math/mapping/EnveloppeTimeMapping.h"
#include "basictools/math/mapping/ExponentialPotardMapping.h"
#include "basictools/math/mapping/HarmonicMapping.h"
#include "basictools/math/mapping/InvPolynomialPotardMapping.h"
#include "basictools/math/mapping/InversePotardMapping.h"
#include "basictools/math/mapping/LinearPotardMapping.h"
#include "basictools/math/mapping/MixerTimeMapping.h"
#include "basictools/math/mapping/PiecewiseLinearPotardMapping.h"
#include "basictools/math/mapping/PolynomialPotardMapping.h"
#include "basictools/math/mapping/ReversePotardMapping.h"
#include "basictools/math/mapping/VuMeterMapping.h"

#include <new>

namespace Orvessa::MappingTools {

namespace {

template <typename T>
constexpr bool kFitsInline = sizeof(T) <= sizeof(SemiToneToFreqMapping) && alignof(T) <= alignof(SemiToneToFreqMapping);

static_assert(kFitsInline<LinearPotardMapping> && kFitsInline<ReversePotardMapping>
    && kFitsInline<PolynomialPotardMapping> && kFitsInline<InvPolynomialPotardMapping>
    && kFitsInline<ExponentialPotardMapping> && kFitsInline<BipolarExpPotardMapping>
    && kFitsInline<BipolarPolynomialPotardMapping> && kFitsInline<BipolarVariableCenterInvPowPotardMapping>
    && kFitsInline<EnveloppeTimeMapping> && kFitsInline<MixerTimeMapping> && kFitsInline<VuMeterMapping>
    && kFitsInline<HarmonicMapping> && kFitsInline<PiecewiseLinearPotardMapping>
    && kFitsInline<InversePotardMapping> && kFitsInline<SemiToneToFreqMapping>);

template <typename T>
const IPotardMapping* CopyInto(unsigned char* storage, const IPotardMapping* from) noexcept
{
    return ::new (static_cast<void*>(storage)) T(static_cast<const T&>(*from));
}

} // namespace

PotardMappingValue::PotardMappingValue() noexcept
    : mActiveMapping(nullptr)
    , mKind(kKindLinear)
    , mMin(0.0f)
    , mMax(1.0f)
    , mPrecision(-1)
    , mPrecisionFinetune(-1)
    , mIsAbsolute(false)
    , mFlipped(false)
{
    ResetToLinear();
}

PotardMappingValue::PotardMappingValue(const PotardMappingValue& other) noexcept
    : PotardMappingValue()
{
    *this = other;
}

PotardMappingValue::PotardMappingValue(PotardMappingValue&& other) noexcept
    : PotardMappingValue(static_cast<const PotardMappingValue&>(other))
{
    other.DestroyInline();
    other.ResetToLinear();
}

PotardMappingValue& PotardMappingValue::operator=(const PotardMappingValue& other) noexcept
{
    if (this == &other)
        return *this;
    DestroyInline();
    CopyMappingFrom(other);
    mMin = other.mMin;
    mMax = other.mMax;
    mPrecision = other.mPrecision;
    mPrecisionFinetune = other.mPrecisionFinetune;
    mFlipped = other.mFlipped;
    return *this;
}

PotardMappingValue::~PotardMappingValue()
{
    DestroyInline();
}

void PotardMappingValue::SetCustomMapping(const IPotardMappingCustom& mapping) noexcept
{
    DestroyInline();
    mActiveMapping = &mapping;
    mKind = kKindCustom;
    mIsAbsolute = mapping.IsAbsoluteMapping();
    mMin = mapping.GetMinValue();
    mMax = mapping.GetMaxValue();
}

void PotardMappingValue::CopyMappingFrom(const PotardMappingValue& other) noexcept
{
    const IPotardMapping* from = other.mActiveMapping;
    switch (other.mKind)
    {
    case kKindLinear: mActiveMapping = CopyInto<LinearPotardMapping>(mStorage, from); break;
    case kKindReverse: mActiveMapping = CopyInto<ReversePotardMapping>(mStorage, from); break;
    case kKindPolynomial: mActiveMapping = CopyInto<PolynomialPotardMapping>(mStorage, from); break;
    case kKindInvPolynomial: mActiveMapping = CopyInto<InvPolynomialPotardMapping>(mStorage, from); break;
    case kKindExponential: mActiveMapping = CopyInto<ExponentialPotardMapping>(mStorage, from); break;
    case kKindBipolarExp: mActiveMapping = CopyInto<BipolarExpPotardMapping>(mStorage, from); break;
    case kKindBipolarPolynomial: mActiveMapping = CopyInto<BipolarPolynomialPotardMapping>(mStorage, from); break;
    case kKindBipolarVariableCenterInvPow:
        mActiveMapping = CopyInto<BipolarVariableCenterInvPowPotardMapping>(mStorage, from);
        break;
    case kKindEnveloppeTime: mActiveMapping = CopyInto<EnveloppeTimeMapping>(mStorage, from); break;
    case kKindMixerTime: mActiveMapping = CopyInto<MixerTimeMapping>(mStorage, from); break;
    case kKindVuMeter: mActiveMapping = CopyInto<VuMeterMapping>(mStorage, from); break;
    case kKindHarmonic: mActiveMapping = CopyInto<HarmonicMapping>(mStorage, from); break;
    case kKindPiecewiseLinear: mActiveMapping = CopyInto<PiecewiseLinearPotardMapping>(mStorage, from); break;
    case kKindInverse: mActiveMapping = CopyInto<InversePotardMapping>(mStorage, from); break;
    case kKindSemiToneToFreq: mActiveMapping = CopyInto<SemiToneToFreqMapping>(mStorage, from); break;
    case kKindCustom: mActiveMapping = from; break;
    default: ResetToLinear(); return;
    }
    mKind = other.mKind;
    mIsAbsolute = mActiveMapping->IsAbsoluteMapping();
}

void PotardMappingValue::DestroyInline() noexcept
{
    if (mActiveMapping != nullptr && mKind >= kKindLinear && mKind < kKindCustom)
        mActiveMapping->~IPotardMapping();
    mActiveMapping = nullptr;
}

void PotardMappingValue::ResetToLinear() noexcept
{
    mActiveMapping = ::new (static_cast<void*>(mStorage)) LinearPotardMapping();
    mKind = kKindLinear;
    mIsAbsolute = false;
}

} // namespace Orvessa::MappingTools
