#include "basictools/math/mapping/HarmonicMapping.h"

#include "basictools/CException.h"
#include "basictools/math/mapping/MappingSimd.h"

#include <cmath>

namespace Orvessa::MappingTools {

HarmonicMapping::HarmonicMapping(float ratioLimit)
    : mRatioLimit(ratioLimit)
{
    if (const char* problem = CheckRatioLimit(ratioLimit))
        ORV_THROW(problem);
}

const char* HarmonicMapping::CheckRatioLimit(float h) noexcept
{
    // h = 1 divides by 2 - 2h = 0 on the way back; h <= 0 puts a pole inside the lower half.
    if (!std::isfinite(h) || !(h > 0.0f) || h == 1.0f)
        return "Harmonic Mapping ratio should be finite, above 0 and not 1";
    return nullptr;
}

float HarmonicMapping::Map(float n) const noexcept
{
    const float h = mRatioLimit;
    if (n < 0.5f)
        return 1.0f / (2.0f * n * (1.0f - h) + h);
    if (n > 0.5f)
        return (h - 1.0f) * (2.0f * n - 1.0f) + 1.0f;
    return 1.0f;
}

float HarmonicMapping::Unmap(float v) const noexcept
{
    const float h = mRatioLimit;
    if (v < 1.0f)
        return (1.0f / v - h) / (2.0f - 2.0f * h);
    if (v > 1.0f)
        return (v - 1.0f) / (2.0f * h - 2.0f) + 0.5f;
    return 0.5f;
}

float HarmonicMapping::GetCoefficientA() const noexcept
{
    return mRatioLimit;
}

void HarmonicMapping::MapBlock(float* values, unsigned count) const noexcept
{
    const __m128 h = Simd::Splat(mRatioLimit);
    const __m128 oneMinusH = Simd::Splat(1.0f - mRatioLimit);
    const __m128 hMinusOne = Simd::Splat(mRatioLimit - 1.0f);
    const __m128 half = Simd::Splat(0.5f);
    const __m128 one = Simd::Splat(1.0f);
    const __m128 two = Simd::Splat(2.0f);
    Simd::MapEveryValue(values, count, [&](__m128 n) {
        const __m128 twoN = _mm_mul_ps(two, n);
        const __m128 lower = Simd::Reciprocal(_mm_add_ps(_mm_mul_ps(twoN, oneMinusH), h));
        const __m128 upper = _mm_add_ps(_mm_mul_ps(hMinusOne, _mm_sub_ps(twoN, one)), one);
        const __m128 y = Simd::Select(_mm_cmplt_ps(n, half), lower, upper);
        return Simd::Select(_mm_cmpeq_ps(n, half), one, y);
    });
}

bool HarmonicMapping::IsAbsoluteMapping() const noexcept
{
    return true;
}

} // namespace Orvessa::MappingTools
