#pragma once
// The offline render: a MIDI file played through the plug-in's engine hosting into a WAV file,
// the way a host plays the plug-in, with a named-parameter patch applied first as a preset load.

#include "tools/render/ParameterFile.h"
#include "tools/render/WavWriter.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace Orvessa::RenderTool {

struct SRenderOptions
{
    std::string midiPath;
    std::string outputPath;
    std::string bundlePath;   // empty: the engine hosted directly; else the plug-in bundle, as a host loads it
    std::string enginePath;   // empty: the library the contents description names
    std::string documentPath; // empty: "Tarsyn V4.xml" of the product's folders
    std::string paramsPath;   // empty: none
    std::vector<SParameterAssignment> sets; // applied after the parameter file, in order
    bool normalised = false; // --set values are normalised 0..1 rather than plain
    bool lenient = false;    // names the engine lacks are warned about and skipped
    bool quiet = false;      // no progress or summary
    float sampleRate = 48000.0f;
    uint32_t blockSize = 512; // frames per host block, 1 to 4,095
    double tailSeconds = 2.0;
    std::optional<uint32_t> seed; // fixes the engine's random start values, for reproducible renders
    EWavFormat format = EWavFormat::kFloat32;
};

struct SRenderSummary
{
    uint64_t frames = 0;
    uint32_t sampleRate = 0;
    uint16_t channels = 0;
    double wallSeconds = 0.0;
    uint64_t nonFiniteSamples = 0;
    std::string engineName;
};

class Renderer
{
public:
    // Throws CException for every problem with the inputs, the engine or the output; the output
    // file is then left as it was.
    static SRenderSummary Run(const SRenderOptions& options, std::ostream& diagnostics);
};

} // namespace Orvessa::RenderTool
