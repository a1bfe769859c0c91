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

template <class T>
void Put(void* pointer, T value)
{
    std::memcpy(pointer, &value, sizeof value);
}

// What a 'Ni' question is answered with: the size of the value and whether it may be written.
void PutDescriptor(void* pointer, uint64_t size, bool writable)
{
    if (pointer == nullptr)
        return;
    auto* bytes = static_cast<unsigned char*>(pointer);
    std::memcpy(bytes, &size, sizeof size);
    bytes[sizeof size] = writable ? 1 : 0;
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

int32_t NKSHostNotifier::HandleVendorSpecific(int32_t index, intptr_t value, void* pointer)
{
    const uint32_t direction = static_cast<uint32_t>(index) & 0xFFFF0000u;
    const auto opcode = static_cast<uint16_t>(static_cast<uint32_t>(index) & 0xFFFFu);
    if (direction == kHostReads)
    {
        if (pointer == nullptr)
            return 0;
        switch (opcode)
        {
        case kViewModeSize: Put<int32_t>(pointer, 3); return 1;
        case kViewMode: Put<int32_t>(pointer, 0); return 1;
        case kFlag28: Put<uint8_t>(pointer, 1); return 1;
        case kHostVersion: Put<uint64_t>(pointer, 2); return 1;
        default: return 0;
        }
    }
    if (direction == kHostWrites)
        return SetHostViewMode(opcode, pointer, value) ? 1 : 0;
    if (direction == kHostAsksSize)
    {
        switch (opcode)
        {
        case kViewModeSize: PutDescriptor(pointer, 4, false); return 1;
        case kViewMode: PutDescriptor(pointer, 4, true); return 1;
        case kMessage22: PutDescriptor(pointer, 1, false); return 1;
        case kFlag28: PutDescriptor(pointer, 1, false); return 1;
        case kHostVersion: PutDescriptor(pointer, 8, true); return 1;
        default: return 0;
        }
    }
    return 0;
}

bool NKSHostNotifier::SetHostViewMode(uint16_t opcode, const void* pointer, intptr_t size)
{
    if (pointer == nullptr)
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
