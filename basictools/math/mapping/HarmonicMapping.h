#pragma once
// A ratio knob: 1/h .. 1 over the lower half of the travel (reciprocal law), 1 .. h over the
// upper half (linear). Map yields the ratio itself, so no plain range applies.

#include "basictools/math/mapping/IPotardMapping.h"

namespace Orvessa::MappingTools {

class HarmonicMapping final : public IPotardMapping
{
public:
    // Throws CException for a ratio limit that would make the mapping non-finite.
    explicit HarmonicMapping(float ratioLimit);

    // Null when the ratio limit is usable, else the reason.
    static const char* CheckRatioLimit(float ratioLimit) noexcept;

    float Map(float normalized) const noexcept override;
    float Unmap(float value) const noexcept override;
    float GetCoefficientA() const noexcept override;
    void MapBlock(float* values, unsigned count) const noexcept override;
    bool IsAbsoluteMapping() const noexcept override;

private:
    float mRatioLimit;
};

} // namespace Orvessa::MappingTools
