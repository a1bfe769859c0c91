#pragma once
// The identity of the plug-in's classes as hosts see them, shared by the factory, the
// compatibility answer and the VST2 entry.

#include "pluginterfaces/base/funknown.h"

#include <cstdint>

namespace Orvessa::WrapperLib {

// The audio module's class identifier: the ASCII bytes of "OrvsAVISTRZNProc".
inline const Steinberg::FUID kProcessorClassId(0x4F727673, 0x41564953, 0x54525A4E, 0x50726F63);

inline constexpr const char* kPluginName = "Tarsyn V4";
inline constexpr const char* kPluginVendor = "Orvessa";
inline constexpr const char* kPluginSubCategories = "Instrument|Synth";
inline constexpr const char* kPluginVersion = "4.3.4.6366";
inline constexpr const char* kPluginSdkVersion = "VST 3.7.5";
// The VST2 unique identifier, the four-character code TRZN.
inline constexpr uint32_t kVst2UniqueId = 0x54525A4E;

} // namespace Orvessa::WrapperLib
