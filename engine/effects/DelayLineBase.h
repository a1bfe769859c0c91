#pragma once
// A circular float delay line that the effects read and write with their own code. After a reset
// the cells not yet written read as the fill value, so a reset never has to clear the buffer.
// Distances count pushes back from the newest sample: 1 is the value pushed last.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Orvessa::dsp {

template <typename T>
class DelayLineBase
{
public:
    virtual ~DelayLineBase() = default;

    // Allocates: only while preparing. A new length starts empty; the fill value is kept.
    void Resize(int32_t length)
    {
        mLength = length > 0 ? length : 0;
        mBuffer.assign(static_cast<std::size_t>(mLength), T {});
        ForgetWrites();
        mState = T {};
    }

    void Reset()
    {
        ForgetWrites();
        mFill = T {};
        mState = T {};
    }

    int32_t GetLength() const { return mLength; }
    int32_t GetWriteIndex() const { return mWrite; }

    T Read(int32_t distance) const
    {
        const int32_t q = PositionOf(distance);
        return IsUnwritten(q) ? mFill : mBuffer[static_cast<std::size_t>(q)];
    }

    void Push(T value)
    {
        mBuffer[static_cast<std::size_t>(mWrite)] = value;
        if (mWrite == mUnwrittenBegin && mWrite < mUnwrittenEnd)
            ++mUnwrittenBegin;
        if (++mWrite == mLength)
            mWrite = 0;
    }

    // Writing inside the unwritten region splits it; the shorter side is filled so that what
    // stays unwritten remains one contiguous range.
    void Overwrite(int32_t distance, T value)
    {
        const int32_t q = PositionOf(distance);
        if (IsUnwritten(q)) {
            const int32_t before = q - mUnwrittenBegin;
            const int32_t after = mUnwrittenEnd - q - 1;
            if (before > after) {
                for (int32_t i = q + 1; i < mUnwrittenEnd; ++i)
                    mBuffer[static_cast<std::size_t>(i)] = mFill;
                mUnwrittenEnd = q;
            } else {
                for (int32_t i = mUnwrittenBegin; i < q; ++i)
                    mBuffer[static_cast<std::size_t>(i)] = mFill;
                mUnwrittenBegin = q + 1;
            }
        }
        mBuffer[static_cast<std::size_t>(q)] = value;
    }

    // A fractional delay of distance + fraction (2 <= distance <= length - 2, 0 <= fraction < 1)
    // through the 4-point, 5th-order, 2nd-order-osculating polynomial: fraction 0 gives
    // Read(distance) exactly and a straight line is reproduced exactly.
    T ReadInterpolated(int32_t distance, T fraction) const
    {
        const T xm1 = Read(distance - 1);
        const T x0 = Read(distance);
        const T x1 = Read(distance + 1);
        const T x2 = Read(distance + 2);
        const T c1 = (x1 - xm1) * T(0.5);
        const T c2 = (x1 + xm1) * T(0.5) - x0;
        const T c3 = T(4.5) * (x1 - x0) - T(1.5) * (x2 - xm1);
        const T c4 = T(2.5) * (x2 - xm1) - T(7.5) * (x1 - x0);
        const T c5 = T(3) * (x1 - x0) + xm1 - x2;
        const T f = fraction;
        return x0 + f * (c1 + f * (c2 + f * (c3 + f * (c4 + f * c5))));
    }

    // The interpolator's memory of an owner that reads the line through an all-pass.
    T mState {};

private:
    void ForgetWrites()
    {
        mWrite = 0;
        mUnwrittenBegin = 0;
        mUnwrittenEnd = mLength;
    }

    int32_t PositionOf(int32_t distance) const
    {
        int32_t q = mWrite - distance;
        while (q < 0)
            q += mLength;
        return q;
    }

    bool IsUnwritten(int32_t q) const { return q >= mUnwrittenBegin && q < mUnwrittenEnd; }

    std::vector<T> mBuffer;
    int32_t mLength = 0;
    int32_t mWrite = 0;
    int32_t mUnwrittenBegin = 0;
    int32_t mUnwrittenEnd = 0;
    T mFill {};
};

} // namespace Orvessa::dsp
