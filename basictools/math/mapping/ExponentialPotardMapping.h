#pragma once
// (e^(n k) - 1) / (e^k - 1): an exponential curve through (0, 0) and (1, 1).

#include "basictools/math/mapping/IPotardMapping.h"

namespace Orvessa::MappingTools {

class ExponentialPotardMapping : public IPotardMapping
{
public:
    // Throws CException for a curve that would make the mapping non-finite.
    explicit ExponentialPotardMapping(float curve);
    // Takes a precomputed scale as it stands (fixed curves whose constants are part of the sound).
    ExponentialPotardMapping(float curve, float scale) noexcept;

    // Null when the curve is usable, else the reason.
    static const char* CheckCurve(float curve) noexcept;

    float Map(float normalized) const noexcept override;
    float Unmap(float value) const noexcept override;
    float GetCoefficientA() const noexcept override;
    void MapBlock(float* values, unsigned count) const noexcept override;

protected:
    float mCurve;
    float mScale;
};

} // namespace Orvessa::MappingTools
