#pragma once
// The reference count behind a Linux VST3 module's entry and exit functions: hosts may enter a
// module more than once (a scanner and the host proper), and only the last exit ends it.

namespace Steinberg::LinuxModule {

// Counts one entry; the first one keeps `sharedLibraryHandle`. Always true.
bool Enter(void* sharedLibraryHandle);
// Counts one exit; false when there was no entry to end.
bool Exit();
// The handle given by the first entry still counted, else null.
void* Handle();
int EntryCount();

} // namespace Steinberg::LinuxModule
