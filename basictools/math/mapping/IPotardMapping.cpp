#include "basictools/math/mapping/IPotardMapping.h"

namespace Orvessa::MappingTools {

IPotardMapping::~IPotardMapping() = default;

float IPotardMapping::GetCoefficientA() const noexcept
{
    return 0.0f;
}

float IPotardMapping::GetCoefficientB() const noexcept
{
    return 0.0f;
}

void IPotardMapping::MapBlock(float* values, unsigned count) const noexcept
{
    for (unsigned i = 0; i < count; ++i)
        values[i] = Map(values[i]);
}

bool IPotardMapping::IsAbsoluteMapping() const noexcept
{
    return false;
}

} // namespace Orvessa::MappingTools
