#pragma once
// How the preset store logs: category "preset", error lines led by their source location, and
// paths quoted as the file-system path type prints them.

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"

#include <string>
#include <string_view>

namespace Orvessa::DuzeZeroduzOze {

inline constexpr const char* kPresetCategory = "preset";

// The path between double quotes, with every '"' and '&' inside escaped by '&'.
inline std::string QuotedPath(std::string_view path)
{
    std::string quoted = "\"";
    for (char c : path)
    {
        if (c == '"' || c == '&')
            quoted += '&';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

} // namespace Orvessa::DuzeZeroduzOze

// Logs in `category` at `level`, led by the calling line's location; nothing is built when the
// category is off at that level.
#define ORV_LOG_LOCATED(category, level, ...)                                                                 \
    do                                                                                                         \
    {                                                                                                          \
        if (CLog::GetInstance()->IsEnabled(category, level))                                                   \
            CLog::GetInstance()->LogMessage(category, level, ORV_LOCATION(), __VA_ARGS__);                     \
    } while (false)

#define ORV_PRESET_LOG(level, ...) ORV_LOG_LOCATED(::Orvessa::DuzeZeroduzOze::kPresetCategory, level, __VA_ARGS__)
