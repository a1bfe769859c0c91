// Reading "log.conf" into the logger, the log file's final name, the redirection of standard
// output into it, and the counted set-up and tear-down of the logger.

#include "basictools/logging/CLog.h"
#include "basictools/logging/LoggingUsers.h"

#include "basictools/resources/Resources.h"
#include "basictools/stlutils/utils.h"
#include "basictools/system/SystemUtils.h"

#include <algorithm>
#include <ctime>
#include <iomanip>
#include <iostream>
#include <stdexcept>
#include <vector>

namespace {

// What one read of the file produces; starts from the values of a fresh logger.
struct ParsedSettings
{
    std::map<std::string, int, std::less<>> categories;
    std::string outputFile;
    int logRotate = 0;
    bool extendedFilename = true;
    bool logInRelease = false;
    bool outputColors = true;
    bool csvFormat = false;
};

void Say(const std::string& text)
{
    std::cout << text << std::endl;
}

int StrictInt(const std::string& text)
{
    try
    {
        return std::stoi(text);
    }
    catch (const std::logic_error&)
    {
        return 0;
    }
}

bool IsComment(const std::string& line)
{
    return line.rfind("//", 0) == 0 || line.rfind('#', 0) == 0;
}

void ParseLine(std::string line, ParsedSettings& settings, int& debugAll, bool verbose)
{
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    if (IsComment(line))
        return;
    std::vector<std::string> words;
    Orvessa::SplitString(line, words, " \t");
    if (words.empty())
        return;
    if (words[0].size() >= 5 && words[0].rfind("PERF_", 0) == 0)
        return;
    if (words.size() != 2)
    {
        Say("## WARNING : this line is ignored as not well-formed " + line);
        return;
    }
    const std::string& key = words[0];
    const std::string& value = words[1];
    if (key == "LogRotate")
    {
        Say("## LogRotate : " + value);
        settings.logRotate = Orvessa::ReadLeadingInt(value);
        if (settings.logRotate >= 1)
            settings.extendedFilename = false;
    }
    else if (key == "ExtendedFilename")
    {
        Say("## ExtendedFilename : " + value);
        if (settings.logRotate == 0)
            settings.extendedFilename = Orvessa::ReadLeadingInt(value) >= 1;
    }
    else if (key == "LogInRelease")
    {
        Say("## LogInRelease : " + value);
        settings.logInRelease = Orvessa::ReadLeadingInt(value) >= 1;
    }
    else if (key == "LogOutputColors")
    {
        Say("## LogOutputColors : " + value);
        settings.outputColors = Orvessa::ReadLeadingInt(value) >= 1;
    }
    else if (key == "CsvFormat")
    {
        Say("## CsvFormat : " + value);
        settings.csvFormat = Orvessa::ReadLeadingInt(value) >= 1;
    }
    else if (key == "OutputFile")
    {
        Say("## OutputFile : " + value);
        settings.outputFile = value;
    }
    else if (key == "DebugAllFlag")
    {
        Say("## DebugAllFlag : " + value);
        debugAll = StrictInt(value);
    }
    else
    {
        if (verbose)
        {
            std::ostringstream text;
            text << std::left << "## Category : " << std::setw(12) << key << " level : " << value;
            Say(text.str());
        }
        const int level = debugAll > 0 ? CLog::kDebug : CLog::ParseLevel(value);
        settings.categories.emplace(key, std::clamp(level, CLog::kDebug, CLog::kAssert));
    }
}

// Where the rotation index goes: before the extension of the last name, else at the end.
size_t RotationInsertionPoint(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find_first_of("/\\", dot) != std::string::npos)
        return name.size();
    return dot;
}

// Advances the counter file of `name` and inserts the new index into the name.
void ApplyRotation(std::string& name, int rotate)
{
    const size_t at = RotationInsertionPoint(name);
    std::string counterFile = name;
    counterFile.insert(at, "_N");
    int index = 0;
    {
        std::ifstream in(counterFile);
        long long previous = 0;
        // Whatever the file holds, the index stays within 0..rotate-1.
        if (in >> previous)
            index = static_cast<int>(((previous % rotate + rotate) % rotate + 1) % rotate);
    }
    {
        std::ofstream out(counterFile, std::ios::out | std::ios::trunc);
        out << index;
    }
    name.insert(at, "_" + std::to_string(index));
}

// The start time as year first: 2026_Dec_15_12-27-48 (a day below 10 gives Dec__5).
std::string StartTimeSuffix(std::chrono::system_clock::time_point start)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(start);
    char buffer[64] = {};
    if (::ctime_r(&seconds, buffer) == nullptr)
        return std::string();
    std::string text = buffer;
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    std::replace(text.begin(), text.end(), ' ', '_');
    std::replace(text.begin(), text.end(), ':', '-');
    const size_t lastUnderscore = text.rfind('_');
    const size_t firstUnderscore = text.find('_');
    if (lastUnderscore == std::string::npos || text.size() < 5)
        return text;
    const std::string year = text.substr(lastUnderscore + 1);
    const std::string rest = text.substr(0, text.size() - 5);
    return year + rest.substr(std::min(firstUnderscore, rest.size()));
}

std::string ResolveOutputName(std::string name, int rotate, bool extended, std::chrono::system_clock::time_point start)
{
    if (name.find_first_of("/\\") == std::string::npos)
    {
        std::string desktop;
        Orvessa::GetSystemFolderPath(3, desktop);
        name = desktop + "/" + name;
    }
    if (rotate >= 1)
        ApplyRotation(name, rotate);
    else if (extended)
        name += "_" + StartTimeSuffix(start);
    return name;
}

std::mutex& LoggingSetupMutex()
{
    static std::mutex mutex;
    return mutex;
}

int gLoggingUsers = 0;

} // namespace

void CLog::CloseLogFile()
{
    mFileOutput.store(false);
    RestoreStdout();
    if (mFile.is_open())
        mFile.close();
    mFile.clear();
}

void CLog::OpenLogFile(bool verbose)
{
    if (!mFile.is_open() && !mOutputFile.empty())
        mFile.open(mOutputFile, std::ios::out | std::ios::trunc);
    if (!mFile.is_open())
    {
        mFile.clear();
        if (verbose)
            Say("#### Output file not open (" + mOutputFile + ")");
        return;
    }
    Say("#### Redirect stdout to file " + mOutputFile);
    {
        std::lock_guard<std::mutex> lock(mWriteMutex);
        std::streambuf* previous = std::cout.rdbuf(mFile.rdbuf());
        if (mSavedStdoutBuffer == nullptr)
            mSavedStdoutBuffer = previous;
        std::cout.clear();
    }
    mFileOutput.store(true);
    Say("#### Stdout redirected to file " + mOutputFile);
}

void CLog::LoadConfig(const std::string& configPath, const std::string& outputFile, bool verbose, bool reportMissing)
{
    // Only a name set by this call still needs its folder, index or date; a name kept from an
    // earlier configuration is final already.
    bool nameToResolve = false;
    if (configPath.empty())
    {
        Say("#### Log conf file empty.");
    }
    else
    {
        std::cout << std::left;
        if (verbose)
            Say("## Config File : " + configPath);
        std::ifstream in(configPath);
        if (!in.is_open())
        {
            if (reportMissing)
                Say("Conf file " + configPath + " not found.");
        }
        else
        {
            if (verbose)
            {
                Say("###################### ");
                Say("## Log Conf parsing ## ");
                Say("###################### ");
            }
            ParsedSettings settings;
            int debugAll = 0;
            std::string line;
            while (std::getline(in, line))
                ParseLine(line, settings, debugAll, verbose);

            CloseLogFile();
            {
                std::unique_lock<std::shared_mutex> tableLock(mCategoryMutex);
                mCategories = std::move(settings.categories);
            }
            mOutputFile = settings.outputFile;
            mLogRotate = settings.logRotate;
            mExtendedFilename = settings.extendedFilename;
            mLogInRelease.store(settings.logInRelease);
            mOutputColors.store(settings.outputColors);
            mCsvFormat.store(settings.csvFormat);
            nameToResolve = true;
            if (verbose)
                Say("###################### ");
        }
    }

    if (!outputFile.empty())
    {
        mOutputFile = outputFile;
        nameToResolve = true;
    }
    if (nameToResolve && !mOutputFile.empty())
        mOutputFile = ResolveOutputName(mOutputFile, mLogRotate, mExtendedFilename, mStartTime);
    if (verbose)
        Say("## Final Output File : " + mOutputFile);
    OpenLogFile(verbose);
}

void CLog::LoadConfigFile(const std::string& path, bool verbose, bool reportMissing)
{
    std::lock_guard<std::mutex> lock(mMutex);
    LoadConfig(path, std::string(), verbose, reportMissing);
}

void AcquireLogging()
{
    std::lock_guard<std::mutex> lock(LoggingSetupMutex());
    if (gLoggingUsers == 0)
    {
        std::string path;
        if (Orvessa::Resources::GetInstance()->FindFile("log.conf", path, true, false))
            CLog::GetInstance()->LoadConfigFile(path, false, true);
    }
    ++gLoggingUsers;
}

bool ReleaseLogging()
{
    std::lock_guard<std::mutex> lock(LoggingSetupMutex());
    const int users = gLoggingUsers;
    // An unpaired release must not push the count below zero, or the next first user would
    // never read the configuration.
    if (gLoggingUsers > 0)
        --gLoggingUsers;
    if (users <= 1)
    {
        std::lock_guard<std::mutex> creation(CLog::CreationMutex());
        CLog::DestroyInstanceLocked();
    }
    return users < 2;
}

int GetLoggingUserCount()
{
    std::lock_guard<std::mutex> lock(LoggingSetupMutex());
    return gLoggingUsers;
}
