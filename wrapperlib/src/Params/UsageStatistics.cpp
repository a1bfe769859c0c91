#include "wrapperlib/src/Params/UsageStatistics.h"

#include "basictools/logging/CLog.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"

#include <juce_core/juce_core.h>

#include <ctime>
#include <fstream>
#include <map>

namespace Orvessa::WrapperLib {

namespace {

int64_t Seconds(std::chrono::system_clock::time_point time)
{
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

std::string Unquoted(std::string text)
{
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        return text.substr(1, text.size() - 2);
    return text;
}

} // namespace

std::string OsDescription(const std::string& osReleasePath)
{
    std::ifstream input(osReleasePath);
    std::map<std::string, std::string> fields;
    for (std::string line; std::getline(input, line);)
    {
        const size_t equals = line.find('=');
        if (equals != std::string::npos && !line.empty() && line[0] != '#')
            fields[line.substr(0, equals)] = Unquoted(line.substr(equals + 1));
    }
    std::string name = fields["PRETTY_NAME"];
    if (name.empty())
        name = fields["NAME"] + (fields["VERSION_ID"].empty() || fields["NAME"].empty() ? "" : " ") + fields["VERSION_ID"];
    return name.empty() ? "Linux" : "Linux " + name;
}

SMachineFacts ReadMachineFacts()
{
    SMachineFacts facts;
    facts.mOs = OsDescription("/etc/os-release");
    facts.mCpuName = juce::SystemStats::getCpuModel().toStdString();
    facts.mCpuSpeedMhz = juce::SystemStats::getCpuSpeedInMegahertz();
    facts.mLogicalCpus = juce::SystemStats::getNumCpus();
    facts.mPhysicalCpus = juce::SystemStats::getNumPhysicalCpus();
    facts.mRamMb = juce::SystemStats::getMemorySizeInMegabytes();
    return facts;
}

UsageStatistics::UsageStatistics(SystemClock systemNow, SteadyClock steadyNow)
    : mSystemNow(std::move(systemNow)), mSteadyNow(std::move(steadyNow)), mStart(mSystemNow())
{
}

void UsageStatistics::Send(const std::string& category, const std::string& event, nlohmann::json&& data, int revision)
{
    const auto now = mSystemNow();
    try
    {
        nlohmann::json record = data.is_object() ? data : nlohmann::json::object();
        if (!data.is_null() && !data.is_object())
            record["content"] = data;
        record["ts"] = Seconds(now);
        record["rev"] = revision;
        record["Event"] = event;
        record["Category"] = category;
        nlohmann::json& events = mReport["Events"];
        if (events.is_null())
            events = nlohmann::json::array();
        events.push_back(std::move(record));
    }
    catch (const nlohmann::json::exception& e)
    {
        CLog::GetInstance()->LogMessage("stats", CLog::kError, "Error while adding stats ", data.dump(), " : ", e.what());
    }
}

void UsageStatistics::Merge(const nlohmann::json& patch)
{
    mReport.merge_patch(patch);
}

void UsageStatistics::RecordPresetUsage(const SPresetUsage& current, bool controllerInitialised)
{
    if (!controllerInitialised)
        return;
    const auto now = mSteadyNow();
    if (mTimingStarted && current.mInstrumentId != 0)
    {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - mLastPresetTime).count();
        nlohmann::json usage = {
            { "instrument_name",
              current.mInstrumentId >= kAllInstrumentsId ? std::string() : GetInstrumentName(current.mInstrumentId, false) },
            { "preset_name", current.mName },
            { "type_name", current.mType },
            { "time_used_s", std::to_string(seconds) },
        };
        Send("Preset", "Loaded", std::move(usage), 2);
    }
    mTimingStarted = true;
    mLastPresetTime = now;
}

void UsageStatistics::RecordSessionStatistics(const SMachineFacts& machine)
{
    const auto now = mSystemNow();
    const std::time_t shutdown = std::chrono::system_clock::to_time_t(now);
    char date[64] = {};
    std::tm local {};
    // ctime's form without its line break, through the reentrant calls.
    if (localtime_r(&shutdown, &local) != nullptr)
        std::strftime(date, sizeof(date), "%a %b %e %H:%M:%S %Y", &local);
    const nlohmann::json session = {
        { "session_data",
          {
              { "Date", date },
              { "duration_s", std::chrono::duration_cast<std::chrono::seconds>(now - mStart).count() },
              { "rev", 2 },
              { "os", machine.mOs },
              { "is_64", true },
              { "cpu_name", machine.mCpuName },
              { "cpu_speed_mhz", machine.mCpuSpeedMhz },
              { "cpu_logical_nb", machine.mLogicalCpus },
              { "cpu_physical_nb", machine.mPhysicalCpus },
              { "ram_mb", machine.mRamMb },
          } },
    };
    Merge(session);
}

} // namespace Orvessa::WrapperLib
