// tarsyn-render: plays a Standard MIDI File through the engine library, or through the plug-in
// bundle as a host loads it, into a WAV file.

#include "tools/render/BundleRenderer.h"
#include "tools/render/CommandLine.h"
#include "tools/render/Renderer.h"
#include "tools/render/UserMessage.h"

#include <cstdio>
#include <exception>
#include <iostream>

using namespace Orvessa::RenderTool;

int main(int argc, char** argv)
{
    SCommandLine commandLine;
    try
    {
        commandLine = CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc));
    }
    catch (const std::exception& error)
    {
        std::cerr << "tarsyn-render: " << UserMessage(error) << "\n\n" << CommandLine::Usage();
        return 2;
    }
    if (commandLine.help)
    {
        std::cout << CommandLine::Usage();
        return 0;
    }

    try
    {
        const SRenderOptions& options = commandLine.options;
        const SRenderSummary summary = options.bundlePath.empty() ? Renderer::Run(options, std::cerr)
                                                                  : BundleRenderer::Run(options, std::cerr);
        if (!options.quiet)
        {
            const double seconds = static_cast<double>(summary.frames) / summary.sampleRate;
            char line[256];
            std::snprintf(line, sizeof(line), "%.2f s at %u Hz, %u channels, %s, rendered by %s in %.2f s", seconds,
                summary.sampleRate, summary.channels, options.format == EWavFormat::kFloat32 ? "32-bit float" : "24-bit",
                summary.engineName.c_str(), summary.wallSeconds);
            std::cerr << "tarsyn-render: wrote " << options.outputPath << " (" << line << ")\n";
        }
        return 0;
    }
    catch (const std::exception& error)
    {
        std::cerr << "tarsyn-render: " << UserMessage(error) << '\n';
        return 1;
    }
}
