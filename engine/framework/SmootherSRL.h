#pragma once
// Slew-rate limiter: moves linearly towards the target by at most mStep per update.

#include "engine/framework/Smoother.h"

#include <cstdint>

namespace Orvessa::dsp {

class SmootherSRL : public Smoother<float>
{
public:
    explicit SmootherSRL(float time = 0.0f) : mTime(time) {}

    float Next() override;
    // mStep from time, rate and range: a change of mRange takes mTime seconds.
    void UpdateCoefficients() override;

    // count successive updates into out (16-byte aligned); returns the new current value.
    float FillBlock(float* out, uint32_t count);

    // Written by the owner, followed by UpdateCoefficients.
    float mTime;
    uint32_t mSamplesPerUpdate = 1;
    float mSampleRate = 0.0f;
    float mRange = 1.0f;
    float mStep = 0.0f;
};

} // namespace Orvessa::dsp
