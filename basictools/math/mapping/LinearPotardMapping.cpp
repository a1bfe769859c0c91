#include "basictools/math/mapping/LinearPotardMapping.h"

namespace Orvessa::MappingTools {

float LinearPotardMapping::Map(float normalized) const noexcept
{
    return normalized;
}

float LinearPotardMapping::Unmap(float value) const noexcept
{
    return value;
}

void LinearPotardMapping::MapBlock(float*, unsigned) const noexcept
{
}

} // namespace Orvessa::MappingTools
