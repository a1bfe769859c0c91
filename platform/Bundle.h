#pragma once
// Stand-in for the bundle loading of CoreFoundation: a reference to a plug-in bundle folder
// whose code (laid out as PlatformFolders.h says) is loaded on the first function lookup.

namespace Orvessa::Platform {

struct BundleObject;
using BundleRef = BundleObject*;

// A reference to the bundle at `bundlePath`, or null when that is not a folder. Relative
// paths are refused: they would name a folder in the host's working directory.
BundleRef BundleCreate(const char* bundlePath);

// Loads the bundle's code if needed and looks `name` up in it; null when either fails.
void* BundleGetFunctionPointerForName(BundleRef bundle, const char* name);

// Unloads the code and frees the reference. Null is accepted.
void BundleRelease(BundleRef bundle);

} // namespace Orvessa::Platform
