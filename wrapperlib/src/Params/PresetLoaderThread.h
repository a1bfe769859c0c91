#pragma once
// Whether the calling thread is the preset loader's worker: the controller then writes an
// asynchronous load's values to the slot's loading parameter set, not the live one.

namespace Orvessa::WrapperLib {

bool IsPresetLoaderThread();
// Only the loader's worker marks itself.
void MarkPresetLoaderThread();

} // namespace Orvessa::WrapperLib
