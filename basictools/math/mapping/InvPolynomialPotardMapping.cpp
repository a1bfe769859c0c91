#include "basictools/math/mapping/InvPolynomialPotardMapping.h"

#include "basictools/CException.h"
#include "basictools/math/mapping/MappingSimd.h"
#include "basictools/math/mapping/PolynomialPotardMapping.h"

#include <cmath>

namespace Orvessa::MappingTools {

InvPolynomialPotardMapping::InvPolynomialPotardMapping(float power)
    : mPower(power)
{
    if (const char* problem = PolynomialPotardMapping::CheckPower(power))
        ORV_THROW(problem);
}

float InvPolynomialPotardMapping::Map(float normalized) const noexcept
{
    return 1.0f - std::pow(1.0f - normalized, mPower);
}

float InvPolynomialPotardMapping::Unmap(float value) const noexcept
{
    return 1.0f - std::pow(1.0f - value, 1.0f / mPower);
}

float InvPolynomialPotardMapping::GetCoefficientA() const noexcept
{
    return mPower;
}

void InvPolynomialPotardMapping::MapBlock(float* values, unsigned count) const noexcept
{
    const __m128 power = Simd::Splat(mPower);
    const __m128 one = Simd::Splat(1.0f);
    Simd::MapEveryValue(values, count, [&](__m128 x) {
        const __m128 y = _mm_sub_ps(one, Simd::Pow(_mm_sub_ps(one, x), power));
        return Simd::Select(_mm_cmpeq_ps(x, one), one, y);
    });
}

} // namespace Orvessa::MappingTools
