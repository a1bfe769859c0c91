#pragma once
// The interface an NKS host offers through its VST3 host context, for the plug-in's
// notifications to the host.

#include "pluginterfaces/base/funknown.h"

namespace nks {

class INKSHostExtension : public Steinberg::FUnknown
{
public:
    // One notification: its index, then the payload; non-zero when the host took it.
    virtual Steinberg::int32 PLUGIN_API VendorSpecific(Steinberg::int32 index, Steinberg::int32 size, void* payload) = 0;
    static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID(INKSHostExtension, 0x4E4B5348, 0x6F737445, 0x78744966, 0x30303031)

} // namespace nks
