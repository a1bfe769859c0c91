#include "engine/framework/SmootherInterpLPF.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace Orvessa::dsp {

void SmootherInterpLPF::SetInterpSteps(uint32_t steps)
{
    mInterpSteps = std::max(steps, 1u);
    mInterpStepsInv = 1.0 / mInterpSteps;
}

void SmootherInterpLPF::UpdateCoefficients()
{
    SmootherLPF::UpdateCoefficients();
    // Owners write mInterpSteps directly; a stale inverse would overshoot the target.
    mInterpStepsInv = 1.0 / std::max(mInterpSteps, 1u);
}

float SmootherInterpLPF::Next()
{
    if (Interpolating())
    {
        mInterpValue += mInterpIncrement;
        ++mInterpIndex;
    }
    else
    {
        mInterpValue = mTarget;
    }
    StepTowards(mInterpValue);
    return static_cast<float>(mCurrent);
}

void SmootherInterpLPF::SetTarget(float value)
{
    const double target = FlushDenormal(value);
    if (EqualOrUnordered(target, mInterpValue))
        return;
    mTarget = target;
    mInterpIndex = 0;
    mInterpIncrement = (target - mInterpValue) * mInterpStepsInv;
    UpdateThreshold(target);
}

void SmootherInterpLPF::SetValue(float value)
{
    const double settled = FlushDenormal(value);
    mTarget = mCurrent = mInterpValue = settled;
    mInterpIndex = mInterpSteps - 1;
    mInterpIncrement = 0.0;
}

void SmootherInterpLPF::SetValues(float current, float target)
{
    const double from = FlushDenormal(current);
    const double to = FlushDenormal(target);
    if (!EqualOrUnordered(from, to))
    {
        mTarget = to;
        UpdateThreshold(to);
        mInterpIndex = 0;
        mInterpIncrement = (to - from) * mInterpStepsInv;
    }
    else
    {
        mTarget = from;
        mInterpIndex = mInterpSteps - 1;
        mInterpIncrement = 0.0;
    }
    mCurrent = from;
    mInterpValue = from;
}

void SmootherInterpLPF::FillBlock(float* out, uint32_t count)
{
    assert(reinterpret_cast<uintptr_t>(out) % 16 == 0);
    if (count == 0)
        return;
    if (EqualOrUnordered(mCurrent, mTarget))
    {
        const float value = static_cast<float>(mTarget);
        for (uint32_t k = 0; k < count; ++k)
            out[k] = value;
        return;
    }

    if (!Interpolating())
    {
        mCurrent = Approach(out, count, mCurrent);
        mInterpValue = mTarget;
        return;
    }

    // Updates left until the interpolated value lands on the target; the ramp stops there, as
    // it does update by update, and a block that ends sooner leaves the ramp where it stands.
    const uint32_t remaining = mInterpSteps - mInterpIndex;
    const uint32_t rampFrames = std::min(remaining - 1, count);
    const double decay = 1.0 - mCoef;
    const double snap = SnapBound();
    // The one-pole part follows a ramp with the steady lag L.
    const double increment = mInterpIncrement;
    const double lag = -decay * increment * mInvCoef;
    const double start = mCurrent - mInterpValue - lag;
    double powers[4] = { decay, decay * decay, decay * decay * decay, mCoef4 };
    double last = mCurrent;
    for (uint32_t base = 0; base < rampFrames; base += 4)
    {
        for (uint32_t lane = 0; lane < 4 && base + lane < rampFrames; ++lane)
        {
            const double ramp = mInterpValue + static_cast<double>(base + lane + 1) * increment;
            const double deviation = start * powers[lane] + lag;
            last = std::fabs(deviation) < snap ? ramp : ramp + deviation;
            out[base + lane] = static_cast<float>(last);
        }
        for (double& power : powers)
            power *= mCoef4;
    }

    if (rampFrames < count)
    {
        // The ramp ended inside the block: the rest approaches the target itself.
        mCurrent = Approach(out + rampFrames, count - rampFrames, last);
        mInterpIndex = mInterpSteps - 1;
        mInterpValue = mTarget;
    }
    else
    {
        mCurrent = last;
        mInterpIndex += count;
        mInterpValue += static_cast<double>(count) * increment;
    }
}

double SmootherInterpLPF::Approach(float* out, uint32_t count, double from) const
{
    const double decay = 1.0 - mCoef;
    const double snap = SnapBound();
    const double start = from - mTarget;
    const float target = static_cast<float>(mTarget);
    double powers[4] = { decay, decay * decay, decay * decay * decay, mCoef4 };
    double last = from;
    for (uint32_t base = 0; base < count; base += 4)
    {
        bool arrived = true;
        for (uint32_t lane = 0; lane < 4 && base + lane < count; ++lane)
        {
            const double deviation = start * powers[lane];
            arrived = std::fabs(deviation) < snap;
            last = arrived ? mTarget : mTarget + deviation;
            out[base + lane] = static_cast<float>(last);
        }
        if (arrived)
        {
            // The deviation only shrinks: the rest of the block is the target.
            for (uint32_t k = base + 4; k < count; ++k)
                out[k] = target;
            return mTarget;
        }
        for (double& power : powers)
            power *= mCoef4;
    }
    return last;
}

} // namespace Orvessa::dsp
