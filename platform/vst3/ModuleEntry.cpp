#include "platform/vst3/ModuleEntry.h"

#include <mutex>

namespace Steinberg::LinuxModule {

namespace {
std::mutex gMutex;
int gEntries = 0;
void* gHandle = nullptr;
}

bool Enter(void* sharedLibraryHandle)
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (gEntries++ == 0)
        gHandle = sharedLibraryHandle;
    return true;
}

bool Exit()
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (gEntries == 0)
        return false;
    if (--gEntries == 0)
        gHandle = nullptr;
    return true;
}

void* Handle()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gHandle;
}

int EntryCount()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gEntries;
}

} // namespace Steinberg::LinuxModule
