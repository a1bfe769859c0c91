#pragma once
// The controller's work handed to the message thread from any thread, the audio thread
// included: a fixed ring of preallocated messages that a push neither allocates, locks nor
// logs for; the message thread drains it.

#include "wrapperlib/src/Params/ParamValue.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Orvessa::WrapperLib {

enum EControllerMessage : int32_t
{
    ePushParamValue = 0,
    eSetParamValue = 1,
    eRestoreMidiControllerState = 2,
    eReloadSlots = 3,
    eNotifySamplerateUnsupported = 4,
    eLoadMonoStereoDefaultPreset = 5,
};

struct SControllerMessage
{
    int32_t mKind = 0;
    // The edit kind for kinds 0 and 1, the reload reason for kind 3.
    int32_t mArgument = 0;
    // The parameter for kinds 0 and 1, the slot for kind 3, else kNoParamId.
    uint32_t mParamId = 0xFFFFFFFFu;
    ParamValue mValue;
};

class ControllerMessageQueue
{
public:
    // `capacity` is rounded up to a power of two.
    explicit ControllerMessageQueue(std::size_t capacity);
    ControllerMessageQueue(const ControllerMessageQueue&) = delete;
    ControllerMessageQueue& operator=(const ControllerMessageQueue&) = delete;

    // Any thread. Takes the value out of `message` (leaving a float 0) unless the queue is full:
    // then false, the message is left as it was and the drop is counted.
    bool Push(SControllerMessage& message) noexcept;
    // Any thread; the controller drains on the message thread only.
    bool Pop(SControllerMessage& message) noexcept;
    // Messages dropped on a full queue since the last call.
    uint32_t TakeDropCount() noexcept { return mDropped.exchange(0, std::memory_order_relaxed); }
    std::size_t Capacity() const noexcept { return mMask + 1; }

private:
    struct Cell
    {
        std::atomic<std::size_t> mSequence { 0 };
        SControllerMessage mMessage;
    };

    std::unique_ptr<Cell[]> mCells;
    std::size_t mMask;
    alignas(64) std::atomic<std::size_t> mEnqueue { 0 };
    alignas(64) std::atomic<std::size_t> mDequeue { 0 };
    std::atomic<uint32_t> mDropped { 0 };
};

} // namespace Orvessa::WrapperLib
