#pragma once
// 1 - (1 - n)^p: the power curve mirrored, steep at the start for p > 1.

#include "basictools/math/mapping/IPotardMapping.h"

namespace Orvessa::MappingTools {

class InvPolynomialPotardMapping : public IPotardMapping
{
public:
    // Throws CException for a power that would make the curve or its inverse non-finite.
    explicit InvPolynomialPotardMapping(float power);

    float Map(float normalized) const noexcept override;
    float Unmap(float value) const noexcept override;
    float GetCoefficientA() const noexcept override;
    void MapBlock(float* values, unsigned count) const noexcept override;

protected:
    float mPower;
};

} // namespace Orvessa::MappingTools
