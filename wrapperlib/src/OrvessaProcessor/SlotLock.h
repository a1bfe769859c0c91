#pragma once
// The busy lock of a slot: a word that is 0 when free, 1 when the audio side holds it and 2
// when another thread does, with a flag by which a waiting thread asks the audio side to leave
// it alone. The audio side never waits: it tries once per block and skips the slot.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace Orvessa::WrapperLib {

struct SlotLock
{
    static constexpr int32_t kFree = 0;
    static constexpr int32_t kAudio = 1;
    static constexpr int32_t kOther = 2;

    std::atomic<int32_t> mWord { kFree };
    std::atomic<bool> mWaiter { false };

    // Audio side: one attempt, none while another thread waits.
    bool TryAcquireAudio()
    {
        if (mWaiter.load(std::memory_order_acquire))
            return false;
        int32_t expected = kFree;
        return mWord.compare_exchange_strong(expected, kAudio, std::memory_order_acq_rel);
    }
    // Audio side: releases only its own hold, never another thread's.
    void ReleaseAudio()
    {
        int32_t expected = kAudio;
        mWord.compare_exchange_strong(expected, kFree, std::memory_order_acq_rel);
    }
    // Another thread: waits, 1 ms at a time, until the audio side has finished its block.
    void AcquireOther()
    {
        mWaiter.store(true, std::memory_order_release);
        int32_t expected = kFree;
        while (!mWord.compare_exchange_weak(expected, kOther, std::memory_order_acq_rel))
        {
            expected = kFree;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        mWaiter.store(false, std::memory_order_release);
    }
    void ReleaseOther() { mWord.exchange(kFree, std::memory_order_acq_rel); }
};

// Holds a slot's lock as another thread for a scope.
class ScopedSlotLock
{
public:
    explicit ScopedSlotLock(SlotLock& lock) : mLock(lock) { mLock.AcquireOther(); }
    ~ScopedSlotLock() { mLock.ReleaseOther(); }
    ScopedSlotLock(const ScopedSlotLock&) = delete;
    ScopedSlotLock& operator=(const ScopedSlotLock&) = delete;

private:
    SlotLock& mLock;
};

} // namespace Orvessa::WrapperLib
