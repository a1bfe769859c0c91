#pragma once
// The envelope-time knob law: linear interpolation in a fixed 21-point curve.

#include "basictools/math/mapping/IPotardMapping.h"

namespace Orvessa::MappingTools {

class EnveloppeTimeMapping final : public IPotardMapping
{
public:
    float Map(float normalized) const noexcept override;
    float Unmap(float value) const noexcept override;
};

} // namespace Orvessa::MappingTools
