#include "engine/framework/SmootherSRL.h"

#include <cassert>
#include <cmath>
#include <limits>

namespace Orvessa::dsp {

void SmootherSRL::UpdateCoefficients()
{
    const double step = (static_cast<double>(mRange) * mSamplesPerUpdate) / (static_cast<double>(mSampleRate) * mTime);
    // 0/0 (no rate and no range) would turn every later value into NaN; jump instead.
    mStep = std::isnan(step) ? std::numeric_limits<float>::infinity() : static_cast<float>(step);
}

float SmootherSRL::Next()
{
    if (EqualOrUnordered(mCurrent, mTarget))
        return mCurrent;
    const float distance = mTarget - mCurrent;
    if (distance > mStep)
        mCurrent += mStep;
    else if (distance > -mStep)
        mCurrent = mTarget;
    else
        mCurrent -= mStep;
    return mCurrent;
}

float SmootherSRL::FillBlock(float* out, uint32_t count)
{
    assert(reinterpret_cast<uintptr_t>(out) % 16 == 0);
    if (count == 0)
        return mCurrent;
    if (EqualOrUnordered(mCurrent, mTarget))
    {
        for (uint32_t k = 0; k < count; ++k)
            out[k] = mTarget;
        return mCurrent;
    }

    const float current = mCurrent;
    const float target = mTarget;
    const float distance = target - current;
    const float step = mStep;
    const float groupStep = step * 4.0f;
    float offsets[4] = { step, step * 2.0f, step * 3.0f, step * 4.0f };

    // Four frames per group; a count that is not a multiple of 4 writes only its own frames.
    if (distance > 0.0f)
    {
        const bool neverReaches = distance >= step * static_cast<float>(count);
        for (uint32_t base = 0; base < count; base += 4)
        {
            for (uint32_t lane = 0; lane < 4 && base + lane < count; ++lane)
                out[base + lane] = neverReaches || offsets[lane] < distance ? current + offsets[lane] : target;
            for (float& offset : offsets)
                offset += groupStep;
        }
    }
    else
    {
        const bool neverReaches = distance <= -(step * static_cast<float>(count));
        for (uint32_t base = 0; base < count; base += 4)
        {
            for (uint32_t lane = 0; lane < 4 && base + lane < count; ++lane)
                out[base + lane] = neverReaches || distance < -offsets[lane] ? current - offsets[lane] : target;
            for (float& offset : offsets)
                offset += groupStep;
        }
    }
    mCurrent = out[count - 1];
    return mCurrent;
}

} // namespace Orvessa::dsp
