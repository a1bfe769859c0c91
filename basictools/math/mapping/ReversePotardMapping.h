#pragma once
// Runs the knob backwards: 1 - n.

#include "basictools/math/mapping/IPotardMapping.h"

namespace Orvessa::MappingTools {

class ReversePotardMapping final : public IPotardMapping
{
public:
    float Map(float normalized) const noexcept override;
    float Unmap(float value) const noexcept override;
    void MapBlock(float* values, unsigned count) const noexcept override;
};

} // namespace Orvessa::MappingTools
