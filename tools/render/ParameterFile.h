#pragma once
// The named-parameter text format of patches and of --set: one NAME=VALUE per line, blank lines
// and "#" comments ignored, a comment also allowed after a value. Names may hold spaces ("GUI
// Visible"); values are decimal numbers. Errors name the origin and line.

#include <string>
#include <string_view>
#include <vector>

namespace Orvessa::RenderTool {

struct SParameterAssignment
{
    std::string name;
    double value = 0.0;
    // Where the assignment came from, for messages: "file:line" or "--set".
    std::string origin;
};

class ParameterFile
{
public:
    // Throws CException for a missing file or a malformed line.
    static std::vector<SParameterAssignment> Load(const std::string& path);
    static std::vector<SParameterAssignment> Parse(std::string_view text, const std::string& origin);
    // One NAME=VALUE, as given to --set.
    static SParameterAssignment ParseAssignment(std::string_view text, const std::string& origin);
};

} // namespace Orvessa::RenderTool
