#include "engine/framework/SmootherLPF.h"

#include <algorithm>
#include <cmath>

namespace Orvessa::dsp {

void SmootherLPF::UpdateCoefficients()
{
    // The time constant is a fifth of mTime. Without a rate, a is 0 and the smoother jumps.
    double decay = std::exp(-static_cast<double>(mSamplesPerUpdate) / (0.2 * mTime * mSampleRate));
    if (std::isnan(decay))
        decay = 0.0;
    mCoef = 1.0 - decay;
    mInvCoef = 1.0 / (1.0 - decay);
    mCoef4 = decay * decay * decay * decay;
}

void SmootherLPF::UpdateThreshold(double target)
{
    mThreshold = std::max(std::fabs(target) * 1e-12, 1e-20);
}

void SmootherLPF::SetTarget(float value)
{
    const double target = FlushDenormal(value);
    if (!EqualOrUnordered(target, mTarget))
    {
        mTarget = target;
        UpdateThreshold(target);
    }
}

void SmootherLPF::StepTowards(double goal)
{
    const double delta = (goal - mCurrent) * mCoef;
    if (std::fabs(delta) < mThreshold)
    {
        mCurrent = goal;
        return;
    }
    mCurrent += delta;
}

float SmootherLPF::Next()
{
    StepTowards(mTarget);
    return static_cast<float>(mCurrent);
}

} // namespace Orvessa::dsp
