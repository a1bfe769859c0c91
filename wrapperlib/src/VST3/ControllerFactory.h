#pragma once
// The module's class factory: the audio module (the product controller) and the plug-in
// compatibility class, in that order.

#include "pluginterfaces/base/ipluginbase.h"

#include <functional>

namespace Orvessa::WrapperLib {

// The module's factory, built on the first call; every call adds a reference for the caller.
// Once the last reference goes, the next call builds it anew.
Steinberg::IPluginFactory* GetPluginFactory();

// A new product controller with one reference, as its edit-controller face; null (and one line
// in "internal") when its construction throws.
Steinberg::FUnknown* CreateAudioModuleInstance(void* context);
// A new compatibility object with one reference.
Steinberg::FUnknown* CreatePluginCompatibilityInstance(void* context);

// What CreateAudioModuleInstance does around the construction of a controller by `make`.
Steinberg::FUnknown* CreateGuarded(const std::function<Steinberg::FUnknown*()>& make);

} // namespace Orvessa::WrapperLib
