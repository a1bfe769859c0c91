#pragma once
// The usage report of one plug-in instance: an event record per notable user action, how long
// each preset stayed current, and at shutdown the session and the machine. Held in memory only.

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace Orvessa::WrapperLib {

// What the session record says of the machine; the machine's own answers by default.
struct SMachineFacts
{
    std::string mOs;
    std::string mCpuName;
    int64_t mCpuSpeedMhz = 0;
    int64_t mLogicalCpus = 0;
    int64_t mPhysicalCpus = 0;
    int64_t mRamMb = 0;
};
SMachineFacts ReadMachineFacts();
// "Linux " and the PRETTY_NAME of an os-release file (NAME and VERSION_ID when it has none);
// "Linux" alone when the file cannot be read.
std::string OsDescription(const std::string& osReleasePath);

// The preset the timing closes.
struct SPresetUsage
{
    int32_t mInstrumentId = 0;
    std::string mName;
    std::string mType;
};

class UsageStatistics
{
public:
    using SystemClock = std::function<std::chrono::system_clock::time_point()>;
    using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

    explicit UsageStatistics(SystemClock systemNow = std::chrono::system_clock::now,
                             SteadyClock steadyNow = std::chrono::steady_clock::now);

    // Appends one record: the data's members when it is an object, else the data as "content"
    // (nothing for null), then "ts", "rev", "Event" and "Category". Errors are logged, not thrown.
    void Send(const std::string& category, const std::string& event, nlohmann::json&& data, int revision);
    // RFC 7386: objects merge member by member, a null member removes the key.
    void Merge(const nlohmann::json& patch);
    // Closes the timing of the preset current until now (the first call only starts it). Does
    // nothing while the controller is not initialised.
    void RecordPresetUsage(const SPresetUsage& current, bool controllerInitialised);
    // Adds "session_data".
    void RecordSessionStatistics(const SMachineFacts& machine = ReadMachineFacts());

    const nlohmann::json& Report() const { return mReport; }

private:
    SystemClock mSystemNow;
    SteadyClock mSteadyNow;
    std::chrono::system_clock::time_point mStart;
    std::chrono::steady_clock::time_point mLastPresetTime;
    bool mTimingStarted = false;
    nlohmann::json mReport;
};

} // namespace Orvessa::WrapperLib
