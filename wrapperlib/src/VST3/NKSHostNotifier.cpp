#include "wrapperlib/src/VST3/NKSHostNotifier.h"

#include <cstring>
#include <iostream>

namespace Orvessa {

namespace {

// The host's values the plug-in answers, by 'NI' opcode, and its 'Ni' descriptors.
constexpr uint16_t kViewModeSize = 12;
constexpr uint16_t kViewMode = 13;
constexpr uint16_t kMessage22 = 22;
constexpr uint16_t kFlag28 = 28;
constexpr uint16_t kHostVersion = 32;

// The size and the writable flag that answer a 'Ni' question.
constexpr std::size_t kDescriptorSize = sizeof(uint64_t) + 1;

// 1 when the value fitted the host's reply and was written, else 0.
template <class T>
int32_t Put(void* pointer, std::size_t capacity, T value)
{
    if (capacity < sizeof value)
        return 0;
    std::memcpy(pointer, &value, sizeof value);
    return 1;
}

// A 'Ni' question is answered even without a pointer; only a reply too small is refused.
int32_t PutDescriptor(void* pointer, std::size_t capacity, uint64_t size, bool writable)
{
    if (pointer == nullptr)
        return 1;
    if (capacity < kDescriptorSize)
        return 0;
    auto* bytes = static_cast<unsigned char*>(pointer);
    std::memcpy(bytes, &size, sizeof size);
    bytes[sizeof size] = writable ? 1 : 0;
    return 1;
}

} // namespace

bool NKSHostNotifier::SendMessage20(uint8_t first, uint8_t second)
{
    const uint8_t payload[2] = { first, second };
    return CheckVendorSpecificCallbacks(20, payload, sizeof payload);
}

bool NKSHostNotifier::SendMessage19(uint8_t first, uint8_t second)
{
    const uint8_t payload[2] = { first, second };
    return CheckVendorSpecificCallbacks(19, payload, sizeof payload);
}

bool NKSHostNotifier::SendMessage22(uint8_t value)
{
    return CheckVendorSpecificCallbacks(kMessage22, &value, sizeof value);
}

bool NKSHostNotifier::Vst2HostTakesVendorCalls()
{
    if (mHostCallback == nullptr || mEffect == nullptr)
        return false;
    static char question[] = "NIMKPIVendorSpecificCallbacks";
    return mHostCallback(mEffect, vst2::audioMasterCanDo, 0, 0, question, 0.0f) > 0;
}

bool NKSHostNotifier::CheckVendorSpecificCallbacks(uint16_t opcode, const void* payload, std::size_t size)
{
    const int32_t index = static_cast<int32_t>(kToHost | opcode);
    // The host only reads the payload; the interfaces predate const.
    void* bytes = const_cast<void*>(payload);
    if (mHostExtension != nullptr)
        return mHostExtension->VendorSpecific(index, static_cast<Steinberg::int32>(size), bytes) != 0;
    if (!Vst2HostTakesVendorCalls())
        return false;
    return mHostCallback(mEffect, vst2::audioMasterVendorSpecific, index, static_cast<intptr_t>(size), bytes, 0.0f) == 1;
}

int32_t NKSHostNotifier::HandleVendorSpecific(int32_t index, intptr_t value, void* pointer, std::size_t capacity)
{
    const uint32_t direction = static_cast<uint32_t>(index) & 0xFFFF0000u;
    const auto opcode = static_cast<uint16_t>(static_cast<uint32_t>(index) & 0xFFFFu);
    if (direction == kHostReads)
    {
        if (pointer == nullptr)
            return 0;
        switch (opcode)
        {
        case kViewModeSize: return Put<int32_t>(pointer, capacity, 3);
        case kViewMode: return Put<int32_t>(pointer, capacity, 0);
        case kFlag28: return Put<uint8_t>(pointer, capacity, 1);
        case kHostVersion: return Put<uint64_t>(pointer, capacity, 2);
        default: return 0;
        }
    }
    if (direction == kHostWrites)
        return SetHostViewMode(opcode, pointer, value, capacity) ? 1 : 0;
    if (direction == kHostAsksSize)
    {
        switch (opcode)
        {
        case kViewModeSize: return PutDescriptor(pointer, capacity, 4, false);
        case kViewMode: return PutDescriptor(pointer, capacity, 4, true);
        case kMessage22: return PutDescriptor(pointer, capacity, 1, false);
        case kFlag28: return PutDescriptor(pointer, capacity, 1, false);
        case kHostVersion: return PutDescriptor(pointer, capacity, 8, true);
        default: return 0;
        }
    }
    return 0;
}

bool NKSHostNotifier::SetHostViewMode(uint16_t opcode, const void* pointer, intptr_t size, std::size_t capacity)
{
    if (pointer == nullptr || size < 0 || static_cast<std::size_t>(size) > capacity)
        return false;
    if (opcode == kViewMode && size == 4)
    {
        int32_t mode = 0;
        std::memcpy(&mode, pointer, sizeof mode);
        const char* word = mode == 1 ? "big" : mode == 2 ? "compact" : "not embedded";
        std::cout << "Set the plugin to " << word << " view" << std::endl;
        mViewModeChanged = true;
        return true;
    }
    if (opcode == kHostVersion && size == 8)
    {
        uint64_t version = 0;
        std::memcpy(&version, pointer, sizeof version);
        std::cout << "Current host version is: " << version << std::endl;
        return true;
    }
    return false;
}

void NKSHostNotifier::SetVst2Host(vst2::SEffect* effect, vst2::HostCallback callback)
{
    mEffect = effect;
    mHostCallback = callback;
}

bool NKSHostNotifier::TakeViewModeChanged()
{
    const bool changed = mViewModeChanged;
    mViewModeChanged = false;
    return changed;
}

} // namespace Orvessa
