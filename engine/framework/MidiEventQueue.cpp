#include "engine/framework/MidiEventQueue.h"

namespace Orvessa {

MidiEventQueue::MidiEventQueue() noexcept
    : mCount(0)
    , mEntries()
    , mDropped(0)
{
}

MidiEventQueue::MidiEventQueue(const MidiEventQueue& other) noexcept
    : MidiEventQueue()
{
    *this = other;
}

MidiEventQueue& MidiEventQueue::operator=(const MidiEventQueue& other) noexcept
{
    if (this == &other)
        return *this;
    mCount = other.mCount;
    for (uint32_t i = 0; i < kCapacity; ++i)
        mEntries[i] = other.mEntries[i];
    mDropped.store(other.GetDroppedCount(), std::memory_order_relaxed);
    return *this;
}

bool MidiEventQueue::Push(uint8_t status, uint8_t data1, uint8_t data2) noexcept
{
    return PushPacked(static_cast<uint16_t>(status | (data1 << 8)), data2);
}

bool MidiEventQueue::PushPacked(uint16_t statusAndData1, uint8_t data2) noexcept
{
    if (mCount >= kCapacity)
    {
        mDropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    Entry& entry = mEntries[mCount];
    entry.kind = kKindShortMessage;
    entry.reserved = 0;
    entry.statusAndData1 = statusAndData1;
    entry.data2 = data2;
    ++mCount;
    return true;
}

void MidiEventQueue::Clear() noexcept
{
    mCount = 0;
}

const MidiEventQueue::Entry& MidiEventQueue::GetEntry(uint32_t index) const noexcept
{
    static const Entry kNone;
    return index < mCount ? mEntries[index] : kNone;
}

} // namespace Orvessa
