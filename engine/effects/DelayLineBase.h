#pragma once
// A circular float delay line that the effects read and write with their own code. After a reset
// the cells not yet written read as 0, so a reset never has to clear the buffer.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Orvessa::dsp {

template <typename T>
class DelayLineBase
{
public:
    // Allocates: only while preparing. A new length starts empty.
    void Resize(int32_t length)
    {
        mLength = length > 0 ? length : 0;
        mBuffer.assign(static_cast<std::size_t>(mLength), T {});
        Reset();
    }

    void Reset()
    {
        mWrite = 0;
        mState = T {};
        mUnwrittenBegin = 0;
        mUnwrittenEnd = mLength;
    }

    int32_t GetLength() const { return mLength; }
    int32_t GetWriteIndex() const { return mWrite; }

    // The cell `back` samples before the write position (1 is the newest).
    T ReadBack(int32_t back) const
    {
        int32_t i = mWrite - back;
        while (i < 0)
            i += mLength;
        return i >= mUnwrittenBegin && i < mUnwrittenEnd ? T {} : mBuffer[static_cast<std::size_t>(i)];
    }

    void Write(T value)
    {
        mBuffer[static_cast<std::size_t>(mWrite)] = value;
        if (mWrite == mUnwrittenBegin && mWrite < mUnwrittenEnd)
            ++mUnwrittenBegin;
        if (++mWrite == mLength)
            mWrite = 0;
    }

    // The interpolator's memory, kept with the line it reads.
    T mState {};

private:
    std::vector<T> mBuffer;
    int32_t mLength = 0;
    int32_t mWrite = 0;
    int32_t mUnwrittenBegin = 0;
    int32_t mUnwrittenEnd = 0;
};

} // namespace Orvessa::dsp
