#include "basictools/stlutils/VersionNumber.h"

#include "basictools/logging/CLog.h"
#include "basictools/stlutils/utils.h"

#include <vector>

namespace Orvessa {

VersionNumber::VersionNumber(std::string_view text)
{
    if (text.empty())
    {
        CLog::GetInstance()->LogMessage("common", CLog::kNotice, "Empty version");
        return;
    }
    std::vector<std::string_view> parts;
    SplitToViews(text, parts, ".");
    if (parts.size() > 3)
    {
        CLog::GetInstance()->LogMessage(
            "common", CLog::kNotice,
            "Version provided with more than 3 numbers. Be careful, comparison is only performed on the 3 first numbers");
    }
    int* const fields[] = { &mMajor, &mMinor, &mPatch };
    for (size_t i = 0; i < parts.size() && i < 3; ++i)
        *fields[i] = ReadLeadingInt(parts[i]);
}

} // namespace Orvessa
