#include "basictools/math/mapping/BipolarExpPotardMapping.h"

#include "basictools/math/mapping/MappingSimd.h"

#include <cmath>

namespace Orvessa::MappingTools {

float BipolarExpPotardMapping::Map(float n) const noexcept
{
    if (n > 0.5f)
        return 0.5f + 0.5f * mScale * (std::exp(mCurve * (2.0f * n - 1.0f)) - 1.0f);
    return 0.5f + 0.5f * mScale * (1.0f - std::exp(mCurve * (1.0f - 2.0f * n)));
}

float BipolarExpPotardMapping::Unmap(float v) const noexcept
{
    if (v > 0.5f)
        return 0.5f + 0.5f * std::log((2.0f * v - 1.0f) / mScale + 1.0f) / mCurve;
    return 0.5f - 0.5f * std::log((1.0f - 2.0f * v) / mScale + 1.0f) / mCurve;
}

void BipolarExpPotardMapping::MapBlock(float* values, unsigned count) const noexcept
{
    const __m128 curve = Simd::Splat(mCurve);
    const __m128 halfScale = Simd::Splat(0.5f * mScale);
    const __m128 half = Simd::Splat(0.5f);
    const __m128 one = Simd::Splat(1.0f);
    const __m128 two = Simd::Splat(2.0f);
    Simd::MapEveryValue(values, count, [&](__m128 n) {
        const __m128 t = _mm_sub_ps(_mm_mul_ps(two, n), one);
        const __m128 upper = _mm_sub_ps(Simd::Exp(_mm_mul_ps(curve, t)), one);
        const __m128 lower = _mm_sub_ps(one, Simd::Exp(_mm_mul_ps(curve, _mm_sub_ps(_mm_setzero_ps(), t))));
        const __m128 shaped = Simd::Select(_mm_cmpgt_ps(n, half), upper, lower);
        return _mm_add_ps(half, _mm_mul_ps(halfScale, shaped));
    });
}

} // namespace Orvessa::MappingTools
