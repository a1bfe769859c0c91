#include "tools/render/ParameterFile.h"

#include "basictools/CException.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Orvessa::RenderTool {

namespace {

constexpr size_t kMaxFileSize = 4u * 1024u * 1024u;

std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

SParameterAssignment ParameterFile::ParseAssignment(std::string_view text, const std::string& origin)
{
    const auto equals = text.find('=');
    if (equals == std::string_view::npos)
        ORV_THROW(origin + ": expected NAME=VALUE, got \"" + std::string(Trim(text)) + "\"");
    SParameterAssignment assignment;
    assignment.origin = origin;
    assignment.name = std::string(Trim(text.substr(0, equals)));
    if (assignment.name.empty())
        ORV_THROW(origin + ": no parameter name before \"=\"");

    std::string_view value = text.substr(equals + 1);
    if (const auto comment = value.find('#'); comment != std::string_view::npos)
        value = value.substr(0, comment);
    value = Trim(value);
    if (!value.empty() && value.front() == '+')
        value.remove_prefix(1);
    // from_chars reads the C locale's format whatever the process locale is.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), assignment.value);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || !std::isfinite(assignment.value))
        ORV_THROW(origin + ": the value of " + assignment.name + " is not a finite number: \"" + std::string(value) + "\"");
    return assignment;
}

std::vector<SParameterAssignment> ParameterFile::Parse(std::string_view text, const std::string& origin)
{
    std::vector<SParameterAssignment> assignments;
    size_t lineNumber = 0;
    while (!text.empty())
    {
        ++lineNumber;
        const auto newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        const std::string_view content = Trim(line);
        if (content.empty() || content.front() == '#')
            continue;
        assignments.push_back(ParseAssignment(content, origin + ":" + std::to_string(lineNumber)));
    }
    return assignments;
}

std::vector<SParameterAssignment> ParameterFile::Load(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        ORV_THROW(path + ": no such parameter file");
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > kMaxFileSize)
        ORV_THROW(path + ": not a parameter file (unreadable or larger than " + std::to_string(kMaxFileSize) + " bytes)");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in)
        ORV_THROW(path + ": read failed");
    return Parse(text.str(), path);
}

} // namespace Orvessa::RenderTool
