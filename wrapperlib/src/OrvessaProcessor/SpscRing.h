#pragma once
// A lock-free ring with one producer and one consumer and a fixed capacity: a push onto a full
// ring fails and leaves the ring as it was.

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>

namespace Orvessa::WrapperLib {

template <typename T, std::size_t Capacity>
class SpscRing
{
public:
    static constexpr std::size_t kCapacity = Capacity;

    // Producer side.
    bool Push(const T& entry)
    {
        const std::size_t write = mWrite.load(std::memory_order_relaxed);
        const std::size_t next = write + 1 == kSlots ? 0 : write + 1;
        if (next == mRead.load(std::memory_order_acquire))
            return false;
        mSlots[write] = entry;
        mWrite.store(next, std::memory_order_release);
        return true;
    }
    // Consumer side.
    bool Pop(T& entry)
    {
        const std::size_t read = mRead.load(std::memory_order_relaxed);
        if (read == mWrite.load(std::memory_order_acquire))
            return false;
        entry = mSlots[read];
        mRead.store(read + 1 == kSlots ? 0 : read + 1, std::memory_order_release);
        return true;
    }
    // Consumer side: a copy of the oldest entry, left in the ring.
    bool Peek(T& entry) const
    {
        const std::size_t read = mRead.load(std::memory_order_relaxed);
        if (read == mWrite.load(std::memory_order_acquire))
            return false;
        entry = mSlots[read];
        return true;
    }
    bool Empty() const { return mRead.load(std::memory_order_acquire) == mWrite.load(std::memory_order_acquire); }
    std::size_t Size() const
    {
        const std::size_t write = mWrite.load(std::memory_order_acquire);
        const std::size_t read = mRead.load(std::memory_order_acquire);
        return write >= read ? write - read : kSlots - read + write;
    }
    std::size_t Free() const { return kCapacity - Size(); }
    // Consumer side: forgets every entry.
    void Clear() { mRead.store(mWrite.load(std::memory_order_acquire), std::memory_order_release); }

private:
    static constexpr std::size_t kSlots = Capacity + 1;
    alignas(64) std::atomic<std::size_t> mWrite { 0 };
    alignas(64) std::atomic<std::size_t> mRead { 0 };
    std::array<T, kSlots> mSlots {};
};

} // namespace Orvessa::WrapperLib
