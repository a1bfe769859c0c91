#pragma once
// The mixer-time knob law: linear interpolation in a fixed 10-point curve.

#include "basictools/math/mapping/IPotardMapping.h"

namespace Orvessa::MappingTools {

class MixerTimeMapping final : public IPotardMapping
{
public:
    float Map(float normalized) const noexcept override;
    float Unmap(float value) const noexcept override;
};

} // namespace Orvessa::MappingTools
