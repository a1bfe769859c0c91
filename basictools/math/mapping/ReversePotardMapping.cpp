#include "basictools/math/mapping/ReversePotardMapping.h"

#include "basictools/math/mapping/MappingSimd.h"

namespace Orvessa::MappingTools {

float ReversePotardMapping::Map(float normalized) const noexcept
{
    return 1.0f - normalized;
}

float ReversePotardMapping::Unmap(float value) const noexcept
{
    return 1.0f - value;
}

void ReversePotardMapping::MapBlock(float* values, unsigned count) const noexcept
{
    const __m128 one = Simd::Splat(1.0f);
    Simd::MapEveryValue(values, count, [&](__m128 x) { return _mm_sub_ps(one, x); });
}

} // namespace Orvessa::MappingTools
