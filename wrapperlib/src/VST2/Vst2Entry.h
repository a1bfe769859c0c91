#pragma once
// The VST2 entry of the plug-in module: a VST2 host's way to the product's controller. The
// module's exported `VSTPluginMain` calls it.

#include "platform/vst2/Vst2Abi.h"

namespace Orvessa::WrapperLib {

// A new effect record over a product controller made by the module's factory function; null for
// a host of version 0, without a callback, or when the controller cannot be built.
vst2::SEffect* Vst2PluginMain(vst2::HostCallback hostCallback);

} // namespace Orvessa::WrapperLib
