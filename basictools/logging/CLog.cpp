#include "basictools/logging/CLog.h"

#include "platform/ThreadIdentity.h"

#include <iomanip>
#include <iostream>
#include <stdexcept>

namespace {

constexpr const char* kLevelNames[CLog::kLevelCount] = { "debug", "info", "notice", "warning", "error", "except", "assert" };

constexpr char kEscape = 27;

} // namespace

CLog::CLog()
{
    // A logger destroyed while standard output was failed must not leave the next one mute.
    std::cout.clear();
    mStartTime = std::chrono::system_clock::now();
}

CLog::~CLog()
{
    RestoreStdout();
}

void CLog::RestoreStdout()
{
    std::lock_guard<std::mutex> lock(mWriteMutex);
    if (mSavedStdoutBuffer != nullptr)
    {
        std::cout.flush();
        std::cout.rdbuf(mSavedStdoutBuffer);
        std::cout.clear();
        mSavedStdoutBuffer = nullptr;
    }
}

const char* CLog::LevelName(int level)
{
    if (level < 0 || level >= kLevelCount)
        return "?";
    return kLevelNames[level];
}

int CLog::ParseLevel(const std::string& name)
{
    for (int level = 0; level < kLevelCount; ++level)
    {
        if (name == kLevelNames[level])
            return level;
    }
    std::cout << "Log level " << name << " not existing." << '\n';
    return kError;
}

bool CLog::IsEnabled(std::string_view category, int level)
{
    if (!mLogInRelease.load(std::memory_order_relaxed) && !mFileOutput.load(std::memory_order_relaxed))
        return false;
    {
        std::shared_lock<std::shared_mutex> lock(mCategoryMutex);
        auto found = mCategories.find(category);
        if (found != mCategories.end())
            return level >= found->second;
    }
    std::unique_lock<std::shared_mutex> lock(mCategoryMutex);
    auto inserted = mCategories.emplace(std::string(category), kWarning).first;
    return level >= inserted->second;
}

int64_t CLog::ElapsedMilliseconds() const
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now() - mStartTime);
    return elapsed.count() / 1000;
}

std::string CLog::FormatPlain(std::string_view category, int level, const std::string& text) const
{
    std::ostringstream line;
    line << std::left << "| " << std::setw(9) << ElapsedMilliseconds() << " | T" << std::setw(5)
         << Orvessa::Platform::CurrentThreadId() << " | " << std::setw(mCategoryWidth) << category << " | "
         << std::setw(7) << LevelName(level) << " | " << text << '\n';
    return line.str();
}

std::string CLog::FormatCsv(std::string_view category, int level, const std::string& text) const
{
    std::string quoted;
    quoted.reserve(text.size() + 2);
    for (char c : text)
    {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    std::ostringstream line;
    line << ElapsedMilliseconds() << ',' << Orvessa::Platform::CurrentThreadId() << ',' << category << ','
         << LevelName(level) << ",\"" << quoted << "\"\n";
    return line.str();
}

void CLog::Write(std::string_view category, int level, const std::ostringstream& text)
{
    const std::string line = mCsvFormat.load() ? FormatCsv(category, level, text.str())
                                               : FormatPlain(category, level, text.str());
    if (mFileOutput.load())
    {
        std::lock_guard<std::mutex> lock(mWriteMutex);
        std::cout << line;
        std::cout.flush();
    }
    else if (mLogInRelease.load())
    {
        const bool colours = mOutputColors.load();
        std::lock_guard<std::mutex> lock(mWriteMutex);
        if (colours && level == kError)
            std::cout << kEscape << "[1;31m";
        else if (colours && level == kWarning)
            std::cout << kEscape << "[1;33m";
        std::cout << line;
        if (colours)
            std::cout << kEscape << "[0m";
        std::cout.flush();
    }
    if (Output* output = mOutput.load(std::memory_order_acquire))
        output->WriteLine(line);
}

void CLog::SetCategoryLevel(const std::string& category, int level)
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::cout << "[LOG] Setting category " << category << " to level " << LevelName(level) << '\n';
    std::unique_lock<std::shared_mutex> tableLock(mCategoryMutex);
    mCategories[category] = level;
}

int CLog::GetCategoryLevel(const std::string& category) const
{
    std::shared_lock<std::shared_mutex> lock(mCategoryMutex);
    auto found = mCategories.find(category);
    return found == mCategories.end() ? -1 : found->second;
}

size_t CLog::GetCategoryCount() const
{
    std::shared_lock<std::shared_mutex> lock(mCategoryMutex);
    return mCategories.size();
}

void CLog::ThrowIfExceptEnabled(std::string_view category, const std::string& message)
{
    if (IsEnabled(category, kExcept))
        throw std::logic_error(message);
}

void LogInfoMessage(const std::string& category, const std::string& text)
{
    CLog::GetInstance()->LogMessage(category, CLog::kInfo, text);
}

void LogWarningMessage(const std::string& category, const std::string& text)
{
    CLog::GetInstance()->LogMessage(category, CLog::kWarning, text);
}

void LogErrorMessage(const std::string& category, const std::string& text)
{
    CLog::GetInstance()->LogMessage(category, CLog::kError, text);
}
