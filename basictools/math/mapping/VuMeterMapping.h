#pragma once
// The level-meter scale: Unmap turns a level into a meter position along a piecewise curve;
// Map only tells the top of the scale (1) from the rest (0).

#include "basictools/math/mapping/IPotardMapping.h"

namespace Orvessa::MappingTools {

class VuMeterMapping final : public IPotardMapping
{
public:
    float Map(float normalized) const noexcept override;
    float Unmap(float value) const noexcept override;
};

} // namespace Orvessa::MappingTools
