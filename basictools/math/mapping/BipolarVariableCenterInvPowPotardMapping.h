#pragma once
// A power curve around a movable centre m: the knob passes m at n = m, the part below bends
// like n^p and the part above like its mirror image.

#include "basictools/math/mapping/InvPolynomialPotardMapping.h"

namespace Orvessa::MappingTools {

class BipolarVariableCenterInvPowPotardMapping final : public InvPolynomialPotardMapping
{
public:
    // Throws CException for a power or centre that would make the curve non-finite.
    BipolarVariableCenterInvPowPotardMapping(float power, float center);

    // Null when the centre is usable, else the reason.
    static const char* CheckCenter(float center) noexcept;

    float Map(float normalized) const noexcept override;
    float Unmap(float value) const noexcept override;
    float GetCoefficientB() const noexcept override;
    void MapBlock(float* values, unsigned count) const noexcept override;

private:
    float Shape(float x, float power) const noexcept;

    float mCenter;
};

} // namespace Orvessa::MappingTools
