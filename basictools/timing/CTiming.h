#pragma once
// A scoped timing probe: when it ends it logs its label, " : " and the elapsed time.

#include "basictools/logging/CLog.h"

#include <chrono>
#include <string>

namespace Orvessa {

class CTiming
{
public:
    CTiming(std::string label, const char* category, int level)
        : mLabel(std::move(label))
        , mCategory(category)
        , mLevel(level)
        , mStart(std::chrono::steady_clock::now())
    {
    }
    ~CTiming()
    {
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - mStart).count();
        CLog::GetInstance()->LogMessage(mCategory, mLevel, mLabel, " : ", ms, " ms");
    }
    CTiming(const CTiming&) = delete;
    CTiming& operator=(const CTiming&) = delete;

private:
    std::string mLabel;
    const char* mCategory;
    int mLevel;
    std::chrono::steady_clock::time_point mStart;
};

} // namespace Orvessa
