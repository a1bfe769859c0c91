#include "basictools/math/mapping/PolynomialPotardMapping.h"

#include "basictools/CException.h"
#include "basictools/math/mapping/MappingSimd.h"

#include <cmath>

namespace Orvessa::MappingTools {

PolynomialPotardMapping::PolynomialPotardMapping(float power)
    : mPower(power)
{
    if (const char* problem = CheckPower(power))
        ORV_THROW(problem);
}

const char* PolynomialPotardMapping::CheckPower(float power) noexcept
{
    // A power of 0 or below makes 0^p or v^(1/p) infinite.
    if (!std::isfinite(power) || !(power > 0.0f) || !std::isfinite(1.0f / power))
        return "Mapping power should be finite and above 0";
    return nullptr;
}

float PolynomialPotardMapping::Map(float normalized) const noexcept
{
    return std::pow(normalized, mPower);
}

float PolynomialPotardMapping::Unmap(float value) const noexcept
{
    return std::pow(value, 1.0f / mPower);
}

float PolynomialPotardMapping::GetCoefficientA() const noexcept
{
    return mPower;
}

void PolynomialPotardMapping::MapBlock(float* values, unsigned count) const noexcept
{
    const __m128 power = Simd::Splat(mPower);
    const __m128 zero = _mm_setzero_ps();
    Simd::MapEveryValue(values, count, [&](__m128 x) {
        return _mm_andnot_ps(_mm_cmpeq_ps(x, zero), Simd::Pow(x, power));
    });
}

} // namespace Orvessa::MappingTools
