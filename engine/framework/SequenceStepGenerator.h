#pragma once
// The order in which a sequence of mLength elements is played (up, down, up-down, down-up or at
// random), with a rotation offset and a count of completed cycles; the arpeggiator's note
// sequence derives from it.

#include <cstdint>

namespace Orvessa::engine {

class SequenceStepGenerator
{
public:
    SequenceStepGenerator();

    virtual void SetOffset(uint32_t offset) { mOffset = offset; }

    // Index (0 .. mLength - 1) of the element to play next. An empty sequence (mLength 0) has
    // no element: the answer is 0 and nothing changes, so callers check the length first.
    int32_t NextStep();

    // Back before the first step, walking the way the mode begins, with no cycle counted. The
    // length, offset, random state and repeated ends stay.
    void ResetPosition();

    // Set by the owner; mPosition = -1 restarts.
    uint32_t mLength = 1;
    uint32_t mMode = 0; // 0 up, 1 down, 2 up then down, 3 down then up
    int32_t mPosition = 0;
    int32_t mDirection = 1;
    bool mRepeatEnds = false;
    bool mAscending = true;
    uint32_t mCycleCount = 0;
    bool mCycleEnded = false;
    uint32_t mRandomState;
    bool mRandom = false;
    uint32_t mOffset = 0;
};

} // namespace Orvessa::engine
