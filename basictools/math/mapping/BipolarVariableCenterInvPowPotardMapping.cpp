#include "basictools/math/mapping/BipolarVariableCenterInvPowPotardMapping.h"

#include "basictools/CException.h"
#include "basictools/math/mapping/MappingSimd.h"

#include <cmath>

namespace Orvessa::MappingTools {

BipolarVariableCenterInvPowPotardMapping::BipolarVariableCenterInvPowPotardMapping(float power, float center)
    : InvPolynomialPotardMapping(power)
    , mCenter(center)
{
    if (const char* problem = CheckCenter(center))
        ORV_THROW(problem);
}

const char* BipolarVariableCenterInvPowPotardMapping::CheckCenter(float center) noexcept
{
    // A centre of 0 divides 0 by 0 at n = 0; a centre of 1 divides by 1 - m = 0.
    if (!std::isfinite(center) || center == 0.0f || center == 1.0f)
        return "BipolarVariableCenterInvPow Mapping center should be finite and neither 0 nor 1";
    return nullptr;
}

float BipolarVariableCenterInvPowPotardMapping::Shape(float x, float power) const noexcept
{
    const float m = mCenter;
    if (x > m)
        return m + (1.0f - m) * (1.0f - std::pow((m - x) / (1.0f - m) + 1.0f, power));
    return m * std::pow(x / m, power);
}

float BipolarVariableCenterInvPowPotardMapping::Map(float normalized) const noexcept
{
    return Shape(normalized, mPower);
}

float BipolarVariableCenterInvPowPotardMapping::Unmap(float value) const noexcept
{
    return Shape(value, 1.0f / mPower);
}

float BipolarVariableCenterInvPowPotardMapping::GetCoefficientB() const noexcept
{
    return mCenter;
}

void BipolarVariableCenterInvPowPotardMapping::MapBlock(float* values, unsigned count) const noexcept
{
    const __m128 power = Simd::Splat(mPower);
    const __m128 center = Simd::Splat(mCenter);
    const __m128 aboveSpan = Simd::Splat(1.0f - mCenter);
    const __m128 invAboveSpan = Simd::Reciprocal(aboveSpan);
    const __m128 one = Simd::Splat(1.0f);
    const __m128 zero = _mm_setzero_ps();
    Simd::MapEveryValue(values, count, [&](__m128 x) {
        const __m128 upperBase = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(center, x), invAboveSpan), one);
        const __m128 upper = _mm_add_ps(center, _mm_mul_ps(aboveSpan, _mm_sub_ps(one, Simd::Pow(upperBase, power))));
        const __m128 lower = _mm_mul_ps(center, Simd::Pow(_mm_div_ps(x, center), power));
        __m128 y = Simd::Select(_mm_cmpgt_ps(x, center), upper, lower);
        y = Simd::Select(_mm_cmpeq_ps(x, one), one, y);
        return _mm_andnot_ps(_mm_cmpeq_ps(x, zero), y);
    });
}

} // namespace Orvessa::MappingTools
