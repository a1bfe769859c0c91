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

    const double decay = 1.0 - mCoef;
    // A deviation below this after an update is exactly where Next snaps. As the threshold is
    // at least 1e-20, no output settles into a denormal.
    const double snap = mThreshold * decay * mInvCoef;
    // decay^1 .. decay^4 for the first group; each later group multiplies by decay^4, so the
    // four lanes of a group do not depend on each other.
    double powers[4] = { decay, decay * decay, decay * decay * decay, mCoef4 };
    double last = mTarget;

    if (Interpolating())
    {
        // The interpolation runs on through the whole block; the one-pole part follows a ramp
        // with the steady lag L.
        const double increment = mInterpIncrement;
        const double lag = -decay * increment * mInvCoef;
        const double start = mCurrent - mInterpValue - lag;
        for (uint32_t base = 0; base < count; base += 4)
        {
            for (uint32_t lane = 0; lane < 4 && base + lane < count; ++lane)
            {
                const double ramp = mInterpValue + static_cast<double>(base + lane + 1) * increment;
                const double deviation = start * powers[lane] + lag;
                last = std::fabs(deviation) < snap ? ramp : ramp + deviation;
                out[base + lane] = static_cast<float>(last);
            }
            for (double& power : powers)
                power *= mCoef4;
        }
        mInterpIndex += count;
    }
    else
    {
        const double start = mCurrent - mTarget;
        const float target = static_cast<float>(mTarget);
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
                break;
            }
            for (double& power : powers)
                power *= mCoef4;
        }
    }
    mInterpValue = mTarget;
    mCurrent = last;
}

} // namespace Orvessa::dsp
