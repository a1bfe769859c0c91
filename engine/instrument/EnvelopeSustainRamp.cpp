#include "engine/instrument/EnvelopeSustainRamp.h"

#include <cmath>

namespace Orvessa::Processor {

void EnvelopeSustainRamp::Prepare(uint32_t maxBlockSize, float sampleRate)
{
    mSmoother.mSampleRate = sampleRate;
    mSmoother.SetInterpSteps(maxBlockSize);
    mSmoother.UpdateCoefficients();
    mBuffer.Resize((static_cast<size_t>(maxBlockSize) + 3) / 4 * 4);
}

void EnvelopeSustainRamp::Render(uint32_t frameCount, float level)
{
    mSmoother.SetTarget(level);
    const size_t count = frameCount < mBuffer.size() ? frameCount : mBuffer.size();
    // Settled on its target with no interpolation left, every update gives the target itself.
    const bool interpolating = mSmoother.mInterpSteps != 0 && mSmoother.mInterpIndex < mSmoother.mInterpSteps - 1;
    if (!interpolating && mSmoother.mCurrent == mSmoother.mTarget && std::isfinite(mSmoother.mCoef))
    {
        mSmoother.mInterpValue = mSmoother.mTarget;
        const float settled = static_cast<float>(mSmoother.mCurrent);
        for (size_t k = 0; k < count; ++k)
            mBuffer[k] = settled;
        return;
    }
    // Per update rather than the block form: blocks shorter than the ramp must carry the ramp on.
    for (size_t k = 0; k < count; ++k)
        mBuffer[k] = mSmoother.Next();
}

} // namespace Orvessa::Processor
