#include "wrapperlib/src/VST3/ControllerMessageQueue.h"

namespace Orvessa::WrapperLib {

namespace {

std::size_t PowerOfTwoAtLeast(std::size_t value)
{
    std::size_t result = 2;
    while (result < value)
        result *= 2;
    return result;
}

} // namespace

// Each cell's sequence says whose turn it is: equal to a position, the cell is free for the
// producer of that position; one above, it holds that position's message for the consumer.
ControllerMessageQueue::ControllerMessageQueue(std::size_t capacity)
    : mCells(std::make_unique<Cell[]>(PowerOfTwoAtLeast(capacity)))
    , mMask(PowerOfTwoAtLeast(capacity) - 1)
{
    for (std::size_t i = 0; i <= mMask; ++i)
        mCells[i].mSequence.store(i, std::memory_order_relaxed);
}

bool ControllerMessageQueue::Push(SControllerMessage& message) noexcept
{
    std::size_t position = mEnqueue.load(std::memory_order_relaxed);
    for (;;)
    {
        Cell& cell = mCells[position & mMask];
        const std::size_t sequence = cell.mSequence.load(std::memory_order_acquire);
        const auto difference = static_cast<std::ptrdiff_t>(sequence - position);
        if (difference == 0)
        {
            if (mEnqueue.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
            {
                cell.mMessage.mKind = message.mKind;
                cell.mMessage.mArgument = message.mArgument;
                cell.mMessage.mParamId = message.mParamId;
                cell.mMessage.mValue = std::move(message.mValue);
                cell.mSequence.store(position + 1, std::memory_order_release);
                return true;
            }
        }
        else if (difference < 0)
        {
            mDropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        else
        {
            position = mEnqueue.load(std::memory_order_relaxed);
        }
    }
}

bool ControllerMessageQueue::Pop(SControllerMessage& message) noexcept
{
    std::size_t position = mDequeue.load(std::memory_order_relaxed);
    for (;;)
    {
        Cell& cell = mCells[position & mMask];
        const std::size_t sequence = cell.mSequence.load(std::memory_order_acquire);
        const auto difference = static_cast<std::ptrdiff_t>(sequence - (position + 1));
        if (difference == 0)
        {
            if (mDequeue.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
            {
                message.mKind = cell.mMessage.mKind;
                message.mArgument = cell.mMessage.mArgument;
                message.mParamId = cell.mMessage.mParamId;
                message.mValue = std::move(cell.mMessage.mValue);
                cell.mSequence.store(position + mMask + 1, std::memory_order_release);
                return true;
            }
        }
        else if (difference < 0)
        {
            return false;
        }
        else
        {
            position = mDequeue.load(std::memory_order_relaxed);
        }
    }
}

} // namespace Orvessa::WrapperLib
