#pragma once
// What the engine hosting reports to the performance tools: named measurements and the mixer's
// per-block statistics. The controller owns the implementation.

#include <cstdint>

namespace Orvessa::WrapperLib {

// One block of the mixer: process time, each render record's cost per sample, block and rate.
struct SMixerStatistics
{
    float mProcessMs = 0.0f;
    float mRecordMicrosecondsPerSample[4] = {};
    uint16_t mBlockSize = 0;
    uint16_t mInputBusCount = 0;
    float mSampleRate = 0.0f;
};

class IPerformanceManager
{
public:
    virtual ~IPerformanceManager() = default;
    virtual void RecordMeasurement(const char* name, const char* unit, float value) = 0;
    virtual bool IsActive() const = 0;
    // False when the statistics queue is full; the record is then dropped. Audio thread.
    virtual bool PushStatistics(const SMixerStatistics& statistics) = 0;
};

} // namespace Orvessa::WrapperLib
