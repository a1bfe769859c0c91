#include "basictools/logging/DeferredLog.h"

#include "basictools/logging/CLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace Orvessa {

// A bounded many-producer queue: each cell carries a sequence number that says whose turn it is.
struct DeferredLog::Queue
{
    Queue()
    {
        for (std::size_t i = 0; i < kCapacity; ++i)
            cells[i].sequence.store(i, std::memory_order_relaxed);
    }

    Record cells[kCapacity];
    alignas(64) std::atomic<std::size_t> enqueue { 0 };
    alignas(64) std::atomic<std::size_t> dequeue { 0 };
    std::atomic<uint64_t> dropped { 0 };
    uint64_t reportedDropped = 0;
    // Drains are rare and off the audio thread; they may serialise.
    std::mutex drainMutex;
};

DeferredLog::Queue& DeferredLog::Instance()
{
    static Queue queue;
    return queue;
}

void DeferredLog::Post(const char* category, int level, const char* format, ...)
{
    Queue& queue = Instance();
    std::size_t position = queue.enqueue.load(std::memory_order_relaxed);
    Record* cell = nullptr;
    while (true)
    {
        cell = &queue.cells[position & (kCapacity - 1)];
        const std::size_t sequence = cell->sequence.load(std::memory_order_acquire);
        const auto difference = static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position);
        if (difference == 0)
        {
            if (queue.enqueue.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                break;
        }
        else if (difference < 0)
        {
            queue.dropped.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        else
        {
            position = queue.enqueue.load(std::memory_order_relaxed);
        }
    }
    cell->category = category;
    cell->level = level;
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(cell->text, kTextSize, format, arguments);
    va_end(arguments);
    cell->sequence.store(position + 1, std::memory_order_release);
}

std::size_t DeferredLog::Flush()
{
    Queue& queue = Instance();
    std::lock_guard<std::mutex> lock(queue.drainMutex);
    std::size_t written = 0;
    while (true)
    {
        const std::size_t position = queue.dequeue.load(std::memory_order_relaxed);
        Record& cell = queue.cells[position & (kCapacity - 1)];
        const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
        if (static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position + 1) < 0)
            break;
        queue.dequeue.store(position + 1, std::memory_order_relaxed);
        CLog::GetInstance()->LogMessage(cell.category, cell.level, cell.text);
        cell.sequence.store(position + kCapacity, std::memory_order_release);
        ++written;
    }
    const uint64_t dropped = queue.dropped.load(std::memory_order_relaxed);
    if (dropped != queue.reportedDropped)
    {
        CLog::GetInstance()->LogMessage("process", CLog::kWarning, dropped - queue.reportedDropped,
                                        " log lines of the audio threads were dropped");
        queue.reportedDropped = dropped;
    }
    return written;
}

uint64_t DeferredLog::DroppedCount()
{
    return Instance().dropped.load(std::memory_order_relaxed);
}

} // namespace Orvessa
