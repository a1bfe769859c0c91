#pragma once
// The fixed-size queue of short MIDI messages that a block carries into and out of the engine.
// It never allocates; once full it drops further messages and counts them.

#include <atomic>
#include <cstdint>

namespace Orvessa {

class MidiEventQueue
{
public:
    static constexpr uint32_t kCapacity = 256;
    static constexpr int32_t kKindEmpty = 0;
    static constexpr int32_t kKindShortMessage = 1;

    struct Entry
    {
        int32_t kind = kKindEmpty;
        int32_t reserved = 0;
        // Status byte in the low byte, data byte 1 in the high byte.
        uint16_t statusAndData1 = 0;
        uint8_t data2 = 0;

        uint8_t Status() const noexcept { return static_cast<uint8_t>(statusAndData1 & 0xffu); }
        uint8_t Data1() const noexcept { return static_cast<uint8_t>(statusAndData1 >> 8); }
    };

    MidiEventQueue() noexcept;
    MidiEventQueue(const MidiEventQueue& other) noexcept;
    MidiEventQueue& operator=(const MidiEventQueue& other) noexcept;

    // Appends one message; false when the queue is full and the message was dropped.
    bool Push(uint8_t status, uint8_t data1, uint8_t data2) noexcept;
    bool PushPacked(uint16_t statusAndData1, uint8_t data2) noexcept;
    // Forgets the messages; the entries keep their old contents until overwritten.
    void Clear() noexcept;

    uint32_t GetCount() const noexcept { return mCount; }
    // The message at index, or an empty entry when index is not below GetCount().
    const Entry& GetEntry(uint32_t index) const noexcept;
    const Entry* begin() const noexcept { return mEntries; }
    const Entry* end() const noexcept { return mEntries + mCount; }

    // Messages dropped since construction because the queue was full; readable from any thread.
    uint32_t GetDroppedCount() const noexcept { return mDropped.load(std::memory_order_relaxed); }

private:
    uint32_t mCount;
    Entry mEntries[kCapacity];
    std::atomic<uint32_t> mDropped;
};

} // namespace Orvessa
