#include "engine/effects/DynamicsTools.h"

#include <cmath>

namespace Orvessa::dsp {

float DynamicsTools::SmootherAR::CoefficientForMs(float ms, float sampleRate)
{
    if (!(ms > 0.0f))
        return 1.0f;
    return 1.0f - std::exp(-1.0f / (ms * 0.001f * sampleRate));
}

void DynamicsTools::SmootherFixed::SetSampleRate(float sampleRate)
{
    mSampleRate = sampleRate;
    mCoefficient = mTime > 0.0f ? 1.0f - std::exp(-1.0f / (mTime * sampleRate)) : 1.0f;
    ClearState();
}

} // namespace Orvessa::dsp
