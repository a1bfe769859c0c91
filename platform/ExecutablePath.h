#pragma once
// Stand-in for the Darwin call that reports the path of the running executable.

#include <cstdint>
#include <string>

namespace Orvessa::Platform {

// Copies the executable's path, zero-terminated, into `buffer` and returns 0. When the buffer
// of `*bufferSize` bytes is too small, stores the size needed and returns -1; returns -1 with
// the size untouched when the system cannot tell.
int GetExecutablePath(char* buffer, uint32_t* bufferSize);

// Stand-in for the display name of the main bundle: a Linux process has no bundle, so the
// running executable's file name; empty when the system cannot tell.
std::string GetMainBundleName();

} // namespace Orvessa::Platform
