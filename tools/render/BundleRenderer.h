#pragma once
// The offline render through the plug-in bundle as a host loads it: JUCE's VST3 hosting opens the
// bundle, JUCE reads the MIDI file and writes the WAV file, and the plug-in plays its default
// preset.

#include "tools/render/Renderer.h"

#include <ostream>

namespace Orvessa::RenderTool {

class BundleRenderer
{
public:
    // Renders `options.midiPath` through the bundle at `options.bundlePath`. Throws CException for
    // every problem with the inputs, the bundle or the output; the output file is then left as it was.
    static SRenderSummary Run(const SRenderOptions& options, std::ostream& diagnostics);
};

} // namespace Orvessa::RenderTool
