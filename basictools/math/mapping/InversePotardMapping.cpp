#include "basictools/math/mapping/InversePotardMapping.h"

#include "basictools/CException.h"

#include <cmath>

namespace Orvessa::MappingTools {

InversePotardMapping::InversePotardMapping(float low, float high)
    : mLow(low)
    , mInvHigh(1.0f / high)
    , mHigh(high)
    , mInvLow(1.0f / low)
{
    if (const char* problem = CheckRange(low, high))
        ORV_THROW(problem);
}

const char* InversePotardMapping::CheckRange(float low, float high) noexcept
{
    const bool bothPositive = low > 0.0f && high > 0.0f;
    const bool bothNegative = low < 0.0f && high < 0.0f;
    if (!bothPositive && !bothNegative)
        return "Inverse Mapping range should not cross 0 value";
    if (!(low < high))
        return "Max value must be bigger than min value";
    // Infinite ends, or ends so close to 0 that their reciprocals overflow, leave nothing to
    // interpolate.
    if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(1.0f / low) || !std::isfinite(1.0f / high)
        || !std::isfinite(high - low) || 1.0f / low - 1.0f / high == 0.0f)
        return "Inverse Mapping range should be finite and away from 0";
    return nullptr;
}

float InversePotardMapping::Map(float n) const noexcept
{
    return (1.0f / ((mInvLow - mInvHigh) * n + mInvHigh) - mLow) / (mHigh - mLow);
}

float InversePotardMapping::Unmap(float v) const noexcept
{
    return (1.0f / (mLow + (mHigh - mLow) * v) - mInvHigh) / (mInvLow - mInvHigh);
}

float InversePotardMapping::GetCoefficientA() const noexcept
{
    return mLow;
}

float InversePotardMapping::GetCoefficientB() const noexcept
{
    return mHigh;
}

} // namespace Orvessa::MappingTools
