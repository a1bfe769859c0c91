#pragma once
// A knob linear in the reciprocal of the value lo .. hi: n = 0 gives 1 (the value hi) and n = 1
// gives 0 (the value lo).

#include "basictools/math/mapping/IPotardMapping.h"

namespace Orvessa::MappingTools {

class InversePotardMapping final : public IPotardMapping
{
public:
    // Throws CException when the range crosses 0 or is empty or reversed.
    InversePotardMapping(float low, float high);

    // Null when the range is usable, else the reason.
    static const char* CheckRange(float low, float high) noexcept;

    float Map(float normalized) const noexcept override;
    float Unmap(float value) const noexcept override;
    float GetCoefficientA() const noexcept override;
    float GetCoefficientB() const noexcept override;

private:
    float mLow;
    float mInvHigh;
    float mHigh;
    float mInvLow;
};

} // namespace Orvessa::MappingTools
