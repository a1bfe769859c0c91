#include "basictools/math/mapping/ExponentialPotardMapping.h"

#include "basictools/CException.h"
#include "basictools/math/mapping/MappingSimd.h"

#include <cmath>

namespace Orvessa::MappingTools {

namespace {

float ScaleOf(float curve)
{
    return 1.0f / (std::exp(curve) - 1.0f);
}

} // namespace

ExponentialPotardMapping::ExponentialPotardMapping(float curve)
    : mCurve(curve)
    , mScale(ScaleOf(curve))
{
    if (const char* problem = CheckCurve(curve))
        ORV_THROW(problem);
}

ExponentialPotardMapping::ExponentialPotardMapping(float curve, float scale) noexcept
    : mCurve(curve)
    , mScale(scale)
{
}

const char* ExponentialPotardMapping::CheckCurve(float curve) noexcept
{
    // Near 0 the scale 1/(e^k - 1) is infinite; above 88, e^k overflows (and the block form's
    // exponential saturates before that).
    const float scale = ScaleOf(curve);
    if (!std::isfinite(curve) || curve == 0.0f || curve > 88.0f || !std::isfinite(scale) || scale == 0.0f)
        return "Exponential Mapping curve should be finite, not 0 and not above 88";
    return nullptr;
}

float ExponentialPotardMapping::Map(float normalized) const noexcept
{
    return (std::exp(normalized * mCurve) - 1.0f) * mScale;
}

float ExponentialPotardMapping::Unmap(float value) const noexcept
{
    return std::log(value / mScale + 1.0f) / mCurve;
}

float ExponentialPotardMapping::GetCoefficientA() const noexcept
{
    return mCurve;
}

void ExponentialPotardMapping::MapBlock(float* values, unsigned count) const noexcept
{
    const __m128 curve = Simd::Splat(mCurve);
    const __m128 scale = Simd::Splat(mScale);
    const __m128 one = Simd::Splat(1.0f);
    Simd::MapEveryValue(values, count, [&](__m128 x) {
        return _mm_mul_ps(_mm_sub_ps(Simd::Exp(_mm_mul_ps(x, curve)), one), scale);
    });
}

} // namespace Orvessa::MappingTools
