#pragma once
// The exponential curve applied outwards from the centre: 0.5 stays 0.5 and each half bends
// like ExponentialPotardMapping.

#include "basictools/math/mapping/ExponentialPotardMapping.h"

namespace Orvessa::MappingTools {

class BipolarExpPotardMapping final : public ExponentialPotardMapping
{
public:
    using ExponentialPotardMapping::ExponentialPotardMapping;

    float Map(float normalized) const noexcept override;
    float Unmap(float value) const noexcept override;
    void MapBlock(float* values, unsigned count) const noexcept override;
};

} // namespace Orvessa::MappingTools
