#pragma once
// A timing probe that also hands its duration, in whole milliseconds, to the performance
// manager before it logs it in "timing".

#include "basictools/timing/CTiming.h"
#include "wrapperlib/src/OrvessaProcessor/IPerformanceManager.h"

namespace Orvessa::DuzeZeroduzOze::Performance {

using IPerformanceManager = WrapperLib::IPerformanceManager;

class ScopedTimer : public CTiming
{
public:
    // `performanceManager` may be null: the probe then only logs.
    ScopedTimer(const char* label, IPerformanceManager* performanceManager, int32_t level)
        : CTiming(label, level, 1, "timing")
        , mPerformanceManager(performanceManager)
    {
    }
    ~ScopedTimer() override
    {
        // The manager hears even when "timing" is not logged.
        const auto elapsed = static_cast<float>(Elapsed(true));
        if (mPerformanceManager != nullptr)
            mPerformanceManager->RecordMeasurement(GetLabel().c_str(), "ms", elapsed);
    }

private:
    IPerformanceManager* mPerformanceManager;
};

} // namespace Orvessa::DuzeZeroduzOze::Performance
