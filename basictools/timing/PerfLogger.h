#pragma once
// Process-wide collector of timing sections. When "PERF_LOGGER" is "1" a report thread prints
// their statistics (and optionally a histogram of one measure) to standard output every 2 s.
// The logger lives while at least one of its sections does.

#include "basictools/Singleton.h"
#include "basictools/timing/PerfLoggerConf.h"
#include "basictools/timing/PerfSection.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PerfLogger : public CRefCountedSingleton<PerfLogger>, public PerfLoggerConf
{
public:
    ~PerfLogger() override;

    // Builds a section with one measure per name and registers it; the first section starts
    // the report thread when the logger is on. displayUnit: 0 ns, 1 us, 2 ms.
    static PerfSection* CreateSection(const std::vector<std::string>& names, int32_t displayUnit);
    // Unregisters and frees the section; the last one takes the logger with it.
    static void DestroySection(PerfSection* section);

    // One report cycle: switch banks, let measurements in flight land, print the old bank.
    // Returns whether anything was printed.
    bool ReportOnce(std::ostream& out);

    int32_t GetActiveBank() const { return mActiveBank.load(); }
    bool IsReportThreadRunning() const { return mThread.joinable() && !mStop.load(); }

    int64_t reportPeriodMs = 2000;

private:
    friend class CSingleton<PerfLogger>;
    friend class PerfSection;

    PerfLogger();

    void Register(PerfSection* section);
    void Unregister(PerfSection* section);
    void ReportLoop();
    void StopReportThread();

    std::thread mThread;
    std::atomic<bool> mStop { false };
    std::atomic<int32_t> mActiveBank { 0 };
    std::mutex mMutex;
    std::vector<PerfSection*> mSections;
    // Lets the destructor end the report thread's wait early.
    std::mutex mWaitMutex;
    std::condition_variable mWake;
};
