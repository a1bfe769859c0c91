#pragma once
// The two pieces that the wrapper's diagnostic messages share: a value line and the source
// location that starts a located message.

#include "basictools/logging/CLog.h"

#include <sstream>
#include <string>
#include <string_view>

namespace Orvessa::LogText {

// "\n[LOG] ## <label> = <value>".
template <typename T>
std::string Value(std::string_view label, const T& value)
{
    std::ostringstream text;
    text << "\n[LOG] ## " << label << " = " << value;
    return text.str();
}

// "<file name>:<line> [<function>] ", the file without its folders.
inline std::string Location(std::string_view file, int line, std::string_view function)
{
    const std::size_t slash = file.find_last_of("/\\");
    if (slash != std::string_view::npos)
        file.remove_prefix(slash + 1);
    std::ostringstream text;
    text << file << ':' << line << " [" << function << "] ";
    return text.str();
}

// Logs the concatenation of the arguments in a category at a level.
template <typename... Args>
void Log(const char* category, int level, const Args&... args)
{
    CLog::GetInstance()->LogMessage(category, level, args...);
}

} // namespace Orvessa::LogText

// The location of the calling line and function.
#define ORV_LOCATION() ::Orvessa::LogText::Location(__FILE__, __LINE__, __func__)
