#pragma once
// Two straight segments: 0 .. q over the first three quarters of the travel, q .. 1 over the
// last quarter.

#include "basictools/math/mapping/IPotardMapping.h"

namespace Orvessa::MappingTools {

class PiecewiseLinearPotardMapping final : public IPotardMapping
{
public:
    // Throws CException for a knee that would make the inverse non-finite.
    explicit PiecewiseLinearPotardMapping(float knee);

    // Null when the knee is usable, else the reason.
    static const char* CheckKnee(float knee) noexcept;

    float Map(float normalized) const noexcept override;
    float Unmap(float value) const noexcept override;
    float GetCoefficientA() const noexcept override;

private:
    float mKnee;
};

} // namespace Orvessa::MappingTools
