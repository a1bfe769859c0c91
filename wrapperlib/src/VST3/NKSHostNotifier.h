#pragma once
// The controller's exchange of NKS vendor-specific messages with its host: notifications to a
// VST3 host through its NKS extension or to a VST2 host through its callback, and the answers
// to the host's reads and writes of the plug-in's values.

#include "platform/nks/NKSHostExtension.h"
#include "platform/vst2/Vst2Abi.h"

#include <cstddef>
#include <cstdint>

namespace Orvessa {

class NKSHostNotifier
{
public:
    // High 16 bits of a vendor-specific index: the direction of the call.
    static constexpr uint32_t kToHost = 0x4B490000;
    static constexpr uint32_t kHostReads = 0x4E490000;
    static constexpr uint32_t kHostWrites = 0x6E690000;
    static constexpr uint32_t kHostAsksSize = 0x4E690000;

    virtual ~NKSHostNotifier() = default;

    virtual bool SendMessage20(uint8_t first, uint8_t second);
    virtual bool SendMessage19(uint8_t first, uint8_t second);
    virtual bool SendMessage22(uint8_t value);
    // One notification with `opcode`; true when the host took it.
    virtual bool CheckVendorSpecificCallbacks(uint16_t opcode, const void* payload, std::size_t size);

    // What a host pointer of unknown extent is taken to hold: a VST2 host's buffers are sized
    // by the opcode, as its side of the exchange defines them.
    static constexpr std::size_t kUnboundedReply = SIZE_MAX;

    // A host's call: 1 handled, 0 not. `pointer` is the host's and may be null; a reply that
    // would read or write more than `capacity` bytes of it is refused.
    int32_t HandleVendorSpecific(int32_t index, intptr_t value, void* pointer, std::size_t capacity = kUnboundedReply);
    // The host writing a value: the view mode (opcode 13) or its version (32).
    bool SetHostViewMode(uint16_t opcode, const void* pointer, intptr_t size, std::size_t capacity = kUnboundedReply);

    // The VST2 adapter's record and the host's callback; the notifier owns neither.
    void SetVst2Host(vst2::SEffect* effect, vst2::HostCallback callback);
    // The VST3 host's extension, or null; held, not owned, until cleared.
    void SetVst3HostExtension(nks::INKSHostExtension* extension) { mHostExtension = extension; }
    bool HasVst3HostExtension() const { return mHostExtension != nullptr; }
    // Whether the host has a VST2 callback and answers "NIMKPIVendorSpecificCallbacks".
    bool Vst2HostTakesVendorCalls();

    // The host changed the view mode since the editor last looked; the look clears it.
    bool TakeViewModeChanged();

private:
    vst2::SEffect* mEffect = nullptr;
    vst2::HostCallback mHostCallback = nullptr;
    bool mViewModeChanged = false;
    nks::INKSHostExtension* mHostExtension = nullptr;
};

} // namespace Orvessa
