#include "engine/framework/SequenceStepGenerator.h"

#include "engine/framework/XorShift32.h"

#include <cmath>

namespace Orvessa::engine {

namespace {

constexpr uint32_t kModeUp = 0;
constexpr uint32_t kModeDown = 1;
constexpr uint32_t kModeUpDown = 2;
constexpr uint32_t kModeDownUp = 3;

} // namespace

SequenceStepGenerator::SequenceStepGenerator()
    : mRandomState(dsp::XorShift32::ClockSeed())
{
}

void SequenceStepGenerator::ResetPosition()
{
    mPosition = -1;
    mAscending = mMode == kModeUp || mMode == kModeUpDown;
    mDirection = mAscending ? 1 : -1;
    mCycleCount = 0;
    mCycleEnded = false;
}

int32_t SequenceStepGenerator::NextStep()
{
    const uint32_t length = mLength;
    if (length == 0)
        return 0;

    if (mRandom)
    {
        uint32_t x = mRandomState;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        mRandomState = x;
        const float scaled = static_cast<float>(length - 1) * 0x1p-32f * static_cast<float>(x);
        uint32_t index = static_cast<uint32_t>(std::round(scaled));
        // x close to 2^32 rounds up to 2^32 in single precision.
        if (index > length - 1)
            index = length - 1;
        mPosition = static_cast<int32_t>(index);
        return static_cast<int32_t>(index);
    }

    // Positions are computed as unsigned 32-bit values: the running position wraps instead of
    // overflowing after a very long run.
    if (mPosition == -1)
    {
        mPosition = (mMode == kModeDown || mMode == kModeDownUp) ? static_cast<int32_t>(length - 1) : 0;
        return static_cast<int32_t>((static_cast<uint32_t>(mPosition) + mOffset) % length);
    }

    if (mMode == kModeUpDown || mMode == kModeDownUp)
    {
        const uint32_t played = (static_cast<uint32_t>(mPosition) + mOffset) % length;
        if (mAscending && played == length - 1)
        {
            if (mRepeatEnds && mDirection == 1)
            {
                mDirection = 0;
            }
            else
            {
                mAscending = false;
                mDirection = -1;
            }
        }
        else if (!mAscending && played == 0)
        {
            if (mDirection == 0 || !mRepeatEnds)
            {
                mAscending = true;
                mDirection = 1;
            }
            else
            {
                mDirection = 0;
            }
        }
    }

    mPosition = static_cast<int32_t>(static_cast<uint32_t>(mPosition) + length + static_cast<uint32_t>(mDirection));
    const uint32_t position = static_cast<uint32_t>(mPosition) % length;

    const bool endsAtBottom = position == 0 && (mMode == kModeDown || (mMode == kModeUpDown && !mAscending));
    const bool endsAtTop = position == length - 1 && (mMode == kModeUp || (mMode == kModeDownUp && mAscending));
    mCycleEnded = endsAtBottom || endsAtTop;
    if (mCycleEnded)
        ++mCycleCount;

    return static_cast<int32_t>((static_cast<uint32_t>(mPosition) + mOffset) % length);
}

} // namespace Orvessa::engine
