#pragma once
// Log lines from threads that must not block or allocate (audio threads): formatted into a fixed
// record, queued without a lock, and written through CLog later by whoever drains the queue
// (the plug-in's message-thread timer). A full queue drops the line and counts it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Orvessa {

class DeferredLog
{
public:
    static constexpr std::size_t kCapacity = 1024; // a power of two
    static constexpr std::size_t kTextSize = 240;

    // Formats printf-style into a record and queues it; never blocks, never allocates.
    // `category` must be a string literal (it is kept by address).
    static void Post(const char* category, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Writes every queued line through CLog, then a line for the ones dropped since the last
    // drain; returns how many lines were written. Any thread may drain.
    static std::size_t Flush();
    // Lines dropped because the queue was full, since the process started.
    static uint64_t DroppedCount();

private:
    struct Record
    {
        std::atomic<std::size_t> sequence;
        const char* category;
        int level;
        char text[kTextSize];
    };
    struct Queue;
    static Queue& Instance();
};

} // namespace Orvessa
