#pragma once
// The bounded queue through which the engine reports packets to the bundle while it renders:
// fixed storage, no allocation, no lock and no logging on the audio thread.

#include "engine/interface/ProcessorInterface.h"

#include <array>
#include <atomic>
#include <concepts>
#include <cstdint>
#include <source_location>

namespace Orvessa::Processor {

// Writes the error line for packets that a full queue dropped (off the audio thread).
void LogDroppedOutputPackets(uint64_t dropped, const std::source_location& where);

template <typename Packet>
class OutputPacketManager
{
public:
    static constexpr uint32_t kCapacity = 64;

    OutputPacketManager()
    {
        Packet empty {};
        empty.id = kNoParameterId;
        mPackets.fill(empty);
    }

    // Queues a packet; a full queue drops it and counts the drop. Returns whether it was queued.
    bool Push(const Packet& packet)
    {
        if (mCount >= kCapacity)
        {
            mDropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        mPackets[mCount] = packet;
        ++mCount;
        return true;
    }

    bool Push(uint32_t id, float value)
        requires std::same_as<Packet, ParameterPacket>
    {
        return Push(ParameterPacket { id, 0, value });
    }

    bool Push(uint32_t id, uint64_t size, const void* data)
        requires std::same_as<Packet, DataPacket>
    {
        return Push(DataPacket { id, 0, size, data });
    }

    // Hands out the queued packets (null when none) and empties the queue. The packets stay in
    // place until the next push, so the pointer is valid until the processor is next called.
    bool Take(Packet*& packets, int32_t& count)
    {
        packets = mCount != 0 ? mPackets.data() : nullptr;
        count = static_cast<int32_t>(mCount);
        mCount = 0;
        return count > 0;
    }

    uint64_t Count() const { return mCount; }
    const Packet* Packets() const { return mPackets.data(); }

    // Packets lost to a full queue since the last report; readable from any thread.
    uint64_t DroppedCount() const { return mDropped.load(std::memory_order_relaxed); }

    // Logs and clears the drop count; for the owner to call off the audio thread.
    // Returns the number of packets that were reported.
    uint64_t ReportDropped()
    {
        const uint64_t dropped = mDropped.exchange(0, std::memory_order_relaxed);
        if (dropped != 0)
            LogDroppedOutputPackets(dropped, kDropSite);
        return dropped;
    }

private:
    // Where a push into a full queue gives up, for the report.
    static constexpr std::source_location kDropSite = std::source_location::current();

    uint64_t mCount = 0;
    std::array<Packet, kCapacity> mPackets;
    std::atomic<uint64_t> mDropped { 0 };
};

extern template class OutputPacketManager<ParameterPacket>;
extern template class OutputPacketManager<DataPacket>;

} // namespace Orvessa::Processor
