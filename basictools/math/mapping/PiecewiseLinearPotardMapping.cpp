#include "basictools/math/mapping/PiecewiseLinearPotardMapping.h"

#include "basictools/CException.h"

#include <cmath>

namespace Orvessa::MappingTools {

PiecewiseLinearPotardMapping::PiecewiseLinearPotardMapping(float knee)
    : mKnee(knee)
{
    if (const char* problem = CheckKnee(knee))
        ORV_THROW(problem);
}

const char* PiecewiseLinearPotardMapping::CheckKnee(float q) noexcept
{
    // The inverse divides by q and by 1 - q.
    if (!std::isfinite(q) || q == 0.0f || q == 1.0f)
        return "PiecewiseLinear Mapping knee should be finite and neither 0 nor 1";
    return nullptr;
}

float PiecewiseLinearPotardMapping::Map(float n) const noexcept
{
    const float q = mKnee;
    if (n >= 0.75f)
        return (1.0f - q) * (4.0f * n - 3.0f) + q;
    return n * 1.3333334f * q;
}

float PiecewiseLinearPotardMapping::Unmap(float v) const noexcept
{
    const float q = mKnee;
    const float n = v >= q ? (v - q) * 0.25f / (1.0f - q) + 0.75f : v * 0.75f / q;
    return n < 0.0f ? 0.0f : (n > 1.0f ? 1.0f : n);
}

float PiecewiseLinearPotardMapping::GetCoefficientA() const noexcept
{
    return mKnee;
}

} // namespace Orvessa::MappingTools
