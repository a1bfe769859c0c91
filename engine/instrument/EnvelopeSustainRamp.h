#pragma once
// The sustain level of an envelope, smoothed per frame into a block buffer so that a changed or
// modulated sustain ramps instead of stepping.

#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/SmootherInterpLPF.h"

#include <cstddef>
#include <cstdint>

namespace Orvessa::Processor {

class EnvelopeSustainRamp
{
public:
    EnvelopeSustainRamp() : mSmoother(0.01) {}

    // sampleRate is 0 while the envelope is unprepared.
    void Prepare(uint32_t maxBlockSize, float sampleRate);
    void Reset(float level) { mSmoother.SetValue(level); }
    // Starts a ramp towards level when it differs from the ramp in progress, then renders
    // frameCount smoothed values into the buffer.
    void Render(uint32_t frameCount, float level);

    size_t size() const { return mBuffer.size(); }
    float* data() { return mBuffer.data(); }
    float operator[](size_t i) const { return mBuffer[i]; }

private:
    // One value per frame of the block.
    AlignedFloatVector mBuffer;
    dsp::SmootherInterpLPF mSmoother;
};

} // namespace Orvessa::Processor
