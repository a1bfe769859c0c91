#pragma once
// The render tool's command line: options and the two file arguments, read into render options.

#include "tools/render/Renderer.h"

#include <string>
#include <vector>

namespace Orvessa::RenderTool {

struct SCommandLine
{
    SRenderOptions options;
    bool help = false;
};

class CommandLine
{
public:
    // `arguments` excludes the program name. Throws CException for a malformed command line.
    static SCommandLine Parse(const std::vector<std::string>& arguments);
    static std::string Usage();
    // The engine library beside the running program, or where the build puts it relative to the
    // program; found from the program's own file, never from the working directory.
    static std::string DefaultEnginePath();
};

} // namespace Orvessa::RenderTool
