#pragma once
// A new target is first interpolated linearly over mInterpSteps updates, and the one-pole
// smoother follows the interpolated value: for values that arrive once per block.

#include "engine/framework/SmootherLPF.h"

#include <cstdint>

namespace Orvessa::dsp {

class SmootherInterpLPF : public SmootherLPF
{
public:
    explicit SmootherInterpLPF(double time = 0.0) : SmootherLPF(time) {}

    float Next() override;
    // Restarts the interpolation from the interpolated value when value differs from it.
    void SetTarget(float value) override;
    void SetValue(float value) override;
    void SetValues(float current, float target) override;
    // As the one-pole smoother, and refreshes 1 / mInterpSteps.
    void UpdateCoefficients() override;

    // Sets mInterpSteps (at least 1) and its inverse.
    void SetInterpSteps(uint32_t steps);

    // count successive updates into out (16-byte aligned), in closed form: the same values as
    // count calls of Next, whatever the block length against the interpolation length.
    void FillBlock(float* out, uint32_t count);

    uint32_t mInterpSteps = 1;
    double mInterpStepsInv = 1.0;
    uint32_t mInterpIndex = 0;
    double mInterpIncrement = 0.0;
    double mInterpValue = 0.0;

private:
    bool Interpolating() const { return mInterpSteps != 0 && mInterpIndex < mInterpSteps - 1; }
    // A deviation below this after an update is exactly where Next snaps. As the threshold is
    // at least 1e-20, no output settles into a denormal.
    double SnapBound() const { return mThreshold * (1.0 - mCoef) * mInvCoef; }
    // count one-pole updates from `from` towards the target into out; returns the last value.
    double Approach(float* out, uint32_t count, double from) const;
};

} // namespace Orvessa::dsp
