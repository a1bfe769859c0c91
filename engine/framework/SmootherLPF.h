#pragma once
// One-pole exponential smoother in double precision: covers all but e^-5 of a change in mTime
// seconds and snaps onto the target once the remaining distance is negligible.

#include "engine/framework/Smoother.h"

#include <cstdint>

namespace Orvessa::dsp {

class SmootherLPF : public Smoother<double>
{
public:
    explicit SmootherLPF(double time = 0.0) : mTime(time) {}

    float Next() override;
    // Follows only a value that differs from the target; a NaN never does.
    void SetTarget(float value) override;
    void UpdateCoefficients() override;

    // Written by the owner, followed by UpdateCoefficients.
    double mTime;
    uint32_t mSamplesPerUpdate = 1;
    double mSampleRate = 0.0;
    // Derived: 1 - a, 1 / (1 - a) and a^4, with a the decay per update.
    double mCoef = 0.0;
    double mInvCoef = 0.0;
    double mCoef4 = 0.0;
    double mThreshold = 1e-12;

protected:
    void UpdateThreshold(double target);
    // Moves current one step towards goal.
    void StepTowards(double goal);
};

} // namespace Orvessa::dsp
