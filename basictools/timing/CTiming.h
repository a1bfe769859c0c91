#pragma once
// A scoped timing probe: when it ends it logs its label, " : ", the elapsed whole milliseconds
// or microseconds and the unit.

#include "basictools/logging/CLog.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace Orvessa {

class CTiming
{
public:
    using Clock = std::chrono::steady_clock;

    // `inMilliseconds` 0 reports in microseconds, anything else in milliseconds.
    CTiming(std::string label, int32_t level, int32_t inMilliseconds, std::string category)
        : mLabel(std::move(label))
        , mCategory(std::move(category))
        , mLevel(level)
        , mInMilliseconds(inMilliseconds)
        , mStart(Clock::now())
    {
    }
    // In milliseconds.
    CTiming(std::string label, const char* category, int level)
        : CTiming(std::move(label), level, 1, category)
    {
    }
    virtual ~CTiming() { Report(); }
    CTiming(const CTiming&) = delete;
    CTiming& operator=(const CTiming&) = delete;

    virtual std::string GetUnitText() const { return mInMilliseconds == 0 ? "micros" : "ms"; }

protected:
    // The probe's end, taken once: a derived report and the log then measure the same stretch.
    Clock::time_point End()
    {
        if (mEnd == Clock::time_point())
            mEnd = Clock::now();
        return mEnd;
    }
    // Whole units: the fraction is dropped.
    int64_t Elapsed(bool inMilliseconds)
    {
        const int64_t nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(End() - mStart).count();
        return nanoseconds / (inMilliseconds ? 1000000 : 1000);
    }
    const std::string& GetLabel() const { return mLabel; }
    Clock::time_point GetStart() const { return mStart; }
    // Ends the probe at `end` instead of at its destruction.
    void SetEnd(Clock::time_point end) { mEnd = end; }

private:
    void Report()
    {
        const int64_t elapsed = Elapsed(mInMilliseconds != 0);
        CLog* log = CLog::GetInstance();
        if (log->IsEnabled(mCategory, mLevel))
            log->LogMessage(mCategory, mLevel, mLabel, " : ", elapsed, " ", GetUnitText());
    }

    std::string mLabel;
    std::string mCategory;
    int32_t mLevel;
    int32_t mInMilliseconds;
    Clock::time_point mStart;
    Clock::time_point mEnd {};
};

} // namespace Orvessa
