#pragma once
// A performance manager that keeps every measurement it is told.

#include "wrapperlib/src/OrvessaProcessor/IPerformanceManager.h"

#include <string>
#include <vector>

namespace TestSupport {

class RecordingPerformance : public Orvessa::WrapperLib::IPerformanceManager
{
public:
    struct Measurement
    {
        std::string name;
        std::string unit;
        float value;
    };
    void RecordMeasurement(const char* name, const char* unit, float value) override
    {
        mRecords.push_back({ name, unit, value });
    }
    bool IsActive() const override { return true; }
    bool PushStatistics(const Orvessa::WrapperLib::SMixerStatistics&) override { return true; }

    std::vector<Measurement> mRecords;
};

} // namespace TestSupport
