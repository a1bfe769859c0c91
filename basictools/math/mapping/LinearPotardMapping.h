#pragma once
// The identity mapping.

#include "basictools/math/mapping/IPotardMapping.h"

namespace Orvessa::MappingTools {

class LinearPotardMapping final : public IPotardMapping
{
public:
    float Map(float normalized) const noexcept override;
    float Unmap(float value) const noexcept override;
    void MapBlock(float* values, unsigned count) const noexcept override;
};

} // namespace Orvessa::MappingTools
