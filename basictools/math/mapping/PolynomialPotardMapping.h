#pragma once
// n^p: a power curve that starts flat (p > 1) or steep (p < 1).

#include "basictools/math/mapping/IPotardMapping.h"

namespace Orvessa::MappingTools {

class PolynomialPotardMapping final : public IPotardMapping
{
public:
    // Throws CException for a power that would make the curve or its inverse non-finite.
    explicit PolynomialPotardMapping(float power);

    // Null when the power is usable by every power-shaped mapping, else the reason.
    static const char* CheckPower(float power) noexcept;

    float Map(float normalized) const noexcept override;
    float Unmap(float value) const noexcept override;
    float GetCoefficientA() const noexcept override;
    void MapBlock(float* values, unsigned count) const noexcept override;

private:
    float mPower;
};

} // namespace Orvessa::MappingTools
