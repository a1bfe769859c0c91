#include "basictools/timing/PerfLogger.h"

#include "basictools/resources/Resources.h"
#include "basictools/system/SystemUtils.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <iostream>

namespace {

// Where the timing settings come from: the resource folders first, then beside the module.
bool FindConfigInResources(std::string& path)
{
    // A missing file is normal here; the resource lookup must not warn about it.
    return Orvessa::Resources::GetInstance()->FindFile("log.conf", path, false, true);
}

std::string ModuleFilePath()
{
    return Orvessa::GetDyLibFullPath();
}

std::string ParentPath(const std::string& path)
{
    return Orvessa::GetParentPath(path);
}

void NameReportThread(const std::string& name)
{
    Orvessa::SetCurrentThreadName(name.data(), name.size());
}

// Where "log.conf" may be, in search order; never the working directory.
std::vector<std::string> TimingConfigCandidates()
{
    std::vector<std::string> candidates;
    std::string found;
    if (FindConfigInResources(found))
        candidates.push_back(found);
    const std::string folder = ParentPath(ModuleFilePath());
    if (!folder.empty())
    {
        candidates.push_back(folder + "/log.conf");
        const std::string above = ParentPath(ParentPath(folder));
        if (!above.empty())
            candidates.push_back(above + "/log.conf");
    }
    return candidates;
}

constexpr char kRed[] = "\x1b[1;31m";
constexpr char kYellow[] = "\x1b[1;33m";
constexpr char kGreen[] = "\x1b[1;32m";
constexpr char kReset[] = "\x1b[0m";

} // namespace

PerfLogger::PerfLogger()
{
    ReadSettings(EnvironmentThenFile(ReadConfigFile(TimingConfigCandidates())), std::cout);
}

PerfLogger::~PerfLogger()
{
    StopReportThread();
}

void PerfLogger::StopReportThread()
{
    {
        std::lock_guard<std::mutex> lock(mWaitMutex);
        mStop.store(true);
    }
    mWake.notify_all();
    if (mThread.joinable())
        mThread.join();
}

PerfSection* PerfLogger::CreateSection(const std::vector<std::string>& names, int32_t displayUnit)
{
    PerfSection* section = new PerfSection(names, displayUnit);
    try
    {
        PerfLogger& logger = *section->mRef;
        logger.Register(section);
    }
    catch (...)
    {
        delete section;
        throw;
    }
    return section;
}

void PerfLogger::DestroySection(PerfSection* section)
{
    if (section == nullptr)
        return;
    PerfLogger& logger = *section->mRef;
    logger.Unregister(section);
    // Dropping the section's reference may destroy the logger and join its thread.
    delete section;
}

void PerfLogger::Register(PerfSection* section)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mSections.push_back(section);
    if (mSections.size() == 1 && enabled && reportPeriodMs != 0 && !mThread.joinable())
    {
        mStop.store(false);
        try
        {
            mThread = std::thread(&PerfLogger::ReportLoop, this);
        }
        catch (...)
        {
            mSections.pop_back();
            throw;
        }
    }
}

void PerfLogger::Unregister(PerfSection* section)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mSections.erase(std::remove(mSections.begin(), mSections.end(), section), mSections.end());
}

void PerfLogger::ReportLoop()
{
    NameReportThread("PerfLogger");
    while (!mStop.load())
    {
        ReportOnce(std::cout);
        std::unique_lock<std::mutex> lock(mWaitMutex);
        mWake.wait_for(lock, std::chrono::milliseconds(std::max<int64_t>(reportPeriodMs, 1)),
                       [this] { return mStop.load(); });
    }
}

bool PerfLogger::ReportOnce(std::ostream& out)
{
    int oldBank = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const int nextBank = 1 - (mActiveBank.load() & 1);
        for (PerfSection* section : mSections)
            section->ResetBank(nextBank);
        oldBank = mActiveBank.exchange(nextBank) & 1;
    }
    // Measurements that read the old bank number just before the switch land meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::lock_guard<std::mutex> lock(mMutex);
    size_t nameWidth = 0;
    for (const PerfSection* section : mSections)
        for (const Measure& measure : section->mMeasures)
            nameWidth = std::max(nameWidth, measure.name.size());
    const PerfSection::Colours colours = useColour ? PerfSection::Colours { kRed, kYellow, kGreen, kReset }
                                                   : PerfSection::Colours { "", "", "", "" };
    bool printed = false;
    for (const PerfSection* section : mSections)
    {
        std::lock_guard<std::mutex> sectionLock(section->mMutex);
        printed = section->PrintBank(out, oldBank, nameWidth, colours) || printed;
    }
    if (printed)
    {
        out << '\n';
        out.flush();
    }
    return printed;
}
