#pragma once
// The power curve applied outwards from the centre: 0.5 stays 0.5, each half bends by |t|^p.

#include "basictools/math/mapping/IPotardMapping.h"

namespace Orvessa::MappingTools {

class BipolarPolynomialPotardMapping final : public IPotardMapping
{
public:
    // Throws CException for a power that would make the curve or its inverse non-finite.
    explicit BipolarPolynomialPotardMapping(float power);

    float Map(float normalized) const noexcept override;
    float Unmap(float value) const noexcept override;
    float GetCoefficientA() const noexcept override;

private:
    float mPower;
};

} // namespace Orvessa::MappingTools
