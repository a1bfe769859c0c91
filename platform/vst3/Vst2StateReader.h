#pragma once
// Reads the state chunk that a VST2 adapter stores: a "VstW" header, then a "CcnK" bank whose
// opaque "FBCh" chunk holds the plug-in's own state. A bank of programs ("FxBk") has no such
// chunk and is refused.

#include "pluginterfaces/base/ibstream.h"

#include <vector>

namespace Steinberg::Vst {

enum class EVst2State
{
    // Not a VST2 adapter's state: the stream is back where it was.
    kNotVst2,
    // The chunk's bytes were read; the stream stands after them.
    kChunk,
    // A VST2 state without an opaque chunk, or one whose lengths exceed the stream.
    kRefused,
};

EVst2State ReadVst2State(IBStream& stream, std::vector<char>& chunk);

} // namespace Steinberg::Vst
