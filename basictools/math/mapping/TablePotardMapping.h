#pragma once
// A mapping given by a strictly increasing list of plain values: the knob travel is split into
// equal segments between consecutive entries and interpolated linearly inside each.

#include "basictools/math/mapping/IPotardMappingCustom.h"

#include <vector>

namespace Orvessa::MappingTools {

class TablePotardMapping final : public IPotardMappingCustom
{
public:
    // Throws std::invalid_argument for an empty or not strictly increasing list.
    explicit TablePotardMapping(std::vector<float>&& entries);

    // Positions outside [0, 1] (and NaN) are taken as the nearest end of the travel.
    float Map(float normalized) const noexcept override;
    // Values below the first entry give 0, values above the last give 1.
    float Unmap(float value) const noexcept override;
    void MapBlock(float* values, unsigned count) const noexcept override;
    bool IsAbsoluteMapping() const noexcept override;
    float GetMinValue() const noexcept override;
    float GetMaxValue() const noexcept override;

private:
    // The entries followed by a copy of the last one, so that n = 1 interpolates within bounds.
    std::vector<float> mValues;
};

} // namespace Orvessa::MappingTools
