#pragma once
// The timing statistics of one instrumented component: named measures, two statistics banks
// (one takes measurements while the report prints the other) and an optional histogram.

#include "basictools/Singleton.h"
#include "basictools/timing/TimeStampCounter.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

class PerfLogger;

// One named measure of a section. Callers time it inline: store the time-stamp counter into
// startTick, later compute the duration and hand it to RecordMeasure.
struct Measure
{
    std::string name;
    int64_t startTick = 0; // 0 = not running
    int64_t accumulatedNs = 0; // time gathered by earlier pauses
    std::atomic<int64_t> referenceNs { 0 }; // above 0: each duration is recorded as a ratio of it
};

// Statistics of one measure in one bank. Written by the measuring thread only; the report
// thread reads a bank after the measuring thread has moved to the other one.
struct MeasureStats
{
    std::atomic<bool> isRatio { false };
    std::atomic<int64_t> minNs { INT64_MAX };
    std::atomic<int64_t> maxNs { 0 };
    std::atomic<int64_t> totalNs { 0 };
    std::atomic<double> minRatio { 0.0 };
    std::atomic<double> maxRatio { 0.0 };
    std::atomic<double> totalRatio { 0.0 };
    std::atomic<int32_t> count { 0 }; // durations, or for ratio measures the ones above 100 %
    std::atomic<int32_t> ratioCount { 0 };

    void Reset(bool ratio);
};

class PerfSection
{
public:
    static constexpr int kBinCount = 22;
    static constexpr int kAboveBin = 20; // at or above the upper edge
    static constexpr int kBelowBin = 21; // below the lower edge

    enum EDisplayUnit : int32_t
    {
        kNanoseconds = 0,
        kMicroseconds = 1,
        kMilliseconds = 2,
    };

    PerfSection(const PerfSection&) = delete;
    PerfSection& operator=(const PerfSection&) = delete;

    // Adds one measurement to the active bank; ignored while the logger is off or for an unknown index.
    void RecordMeasure(uint32_t index, int64_t durationNs);

    void StartMeasure(uint32_t index)
    {
        if (index < mMeasures.size())
            mMeasures[index].startTick = ReadTimeStampCounter();
    }

    // What a stop would record now: the running time since startTick (if any) plus accumulatedNs.
    int64_t ElapsedNs(uint32_t index) const;

    size_t GetMeasureCount() const { return mMeasures.size(); }
    // `index` must be below GetMeasureCount().
    Measure& GetMeasure(uint32_t index) { return mMeasures[index]; }
    double GetUsPerTick() const { return mUsPerTick; }
    bool IsEnabled() const { return mEnabled; }
    int32_t GetDisplayUnit() const { return mDisplayUnit; }
    bool IsHistogramOn() const { return mHistoOn; }
    uint32_t GetHistogramIndex() const { return mHistoIndex; }

    // Read access to a bank (0 or 1), for the report and for tests.
    const MeasureStats& GetStats(int bank, uint32_t index) const { return mStats[bank & 1][index]; }
    int32_t GetBin(int bank, int bin) const { return mBins[bank & 1][bin].load(std::memory_order_relaxed); }

private:
    friend class PerfLogger;

    struct Colours
    {
        const char* red;
        const char* yellow;
        const char* green;
        const char* reset;
    };

    PerfSection(const std::vector<std::string>& names, int32_t displayUnit);
    ~PerfSection();

    void Calibrate();
    void ResetBank(int bank);
    // Writes the lines of `bank`; returns whether anything was written.
    bool PrintBank(std::ostream& out, int bank, size_t nameWidth, const Colours& colours) const;
    void PrintHistogram(std::ostream& out, int bank, int32_t highest) const;
    std::string DurationText(int64_t ns) const;
    std::string EdgeLabel(bool ratio, int bar) const;

    // First, so that the logger outlives every other member of the section.
    CRefCountedSingleton<PerfLogger>::Ref mRef;
    int32_t mDisplayUnit = kNanoseconds;
    const std::atomic<int32_t>* mBank = nullptr;
    std::vector<MeasureStats> mStats[2];
    std::vector<Measure> mMeasures;
    mutable std::mutex mMutex;
    double mUsPerTick = 0.0;
    bool mEnabled = false;
    uint32_t mHistoIndex = 0;
    bool mHistoOn = false;
    int32_t mHistoBars = 10;
    int32_t mHistoHeight = 4;
    int64_t mHistoMinNs = 0;
    int64_t mHistoMaxNs = 1000000;
    float mHistoMinRatio = 0.0f;
    float mHistoMaxRatio = 1.0f;
    uint8_t mHistoCharset = 0;
    std::array<std::atomic<int32_t>, kBinCount> mBins[2] {};
};
