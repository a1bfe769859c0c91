#include "basictools/math/mapping/BipolarPolynomialPotardMapping.h"

#include "basictools/CException.h"
#include "basictools/math/mapping/PolynomialPotardMapping.h"

#include <cmath>

namespace Orvessa::MappingTools {

namespace {

float Shape(float x, float power)
{
    const float t = 2.0f * x - 1.0f;
    return 0.5f + 0.5f * std::copysign(std::pow(std::fabs(t), power), t);
}

} // namespace

BipolarPolynomialPotardMapping::BipolarPolynomialPotardMapping(float power)
    : mPower(power)
{
    if (const char* problem = PolynomialPotardMapping::CheckPower(power))
        ORV_THROW(problem);
}

float BipolarPolynomialPotardMapping::Map(float normalized) const noexcept
{
    return Shape(normalized, mPower);
}

float BipolarPolynomialPotardMapping::Unmap(float value) const noexcept
{
    return Shape(value, 1.0f / mPower);
}

float BipolarPolynomialPotardMapping::GetCoefficientA() const noexcept
{
    return mPower;
}

} // namespace Orvessa::MappingTools
