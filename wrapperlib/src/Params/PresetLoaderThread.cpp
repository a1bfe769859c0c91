#include "wrapperlib/src/Params/PresetLoaderThread.h"

namespace Orvessa::WrapperLib {

namespace {
thread_local bool tIsPresetLoaderThread = false;
} // namespace

bool IsPresetLoaderThread()
{
    return tIsPresetLoaderThread;
}

void MarkPresetLoaderThread()
{
    tIsPresetLoaderThread = true;
}

} // namespace Orvessa::WrapperLib
