#pragma once
// Base of the parameter smoothers: a target and a current value that updates move towards,
// so that values arriving once per block do not step audibly.

#include <cfloat>
#include <cmath>

namespace Orvessa::dsp {

// True when a and b are equal or either is NaN: a NaN never counts as a change to follow.
template <typename T>
inline bool EqualOrUnordered(T a, T b)
{
    return !(a < b) && !(a > b);
}

// Values below the smallest normal float would settle into a denormal that the smoother then
// outputs for ever; they are taken as 0.
inline float FlushDenormal(float value)
{
    return std::fabs(value) < FLT_MIN ? 0.0f : value;
}

template <typename T>
class Smoother
{
public:
    virtual ~Smoother() = default;

    // One update; returns the new current value.
    virtual float Next() = 0;
    virtual void SetTarget(float value) { mTarget = static_cast<T>(FlushDenormal(value)); }
    // Jumps: target and current both become value.
    virtual void SetValue(float value) { mTarget = mCurrent = static_cast<T>(FlushDenormal(value)); }
    virtual void SetValues(float current, float target)
    {
        mCurrent = static_cast<T>(FlushDenormal(current));
        mTarget = static_cast<T>(FlushDenormal(target));
    }
    // Recomputes the derived constants after the owner changed times, rates or update interval.
    virtual void UpdateCoefficients() = 0;

    T mTarget {};
    T mCurrent {};
};

} // namespace Orvessa::dsp
