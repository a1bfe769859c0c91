#pragma once
// The process-wide category logger: per-category thresholds, plain or CSV lines, routed to
// the log file (through redirected standard output), the console and one optional sink.

#include "basictools/Singleton.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <sstream>
#include <string>
#include <string_view>

class CLog : public CSingleton<CLog>
{
public:
    static constexpr int kDebug = 0;
    static constexpr int kInfo = 1;
    static constexpr int kNotice = 2;
    static constexpr int kWarning = 3;
    static constexpr int kError = 4;
    static constexpr int kExcept = 5;
    static constexpr int kAssert = 6;
    static constexpr int kLevelCount = 7;

    // Receives every written line (final line feed included, no colour codes).
    class Output
    {
    public:
        virtual void WriteLine(const std::string& line) = 0;
        virtual ~Output() = default;
    };

    ~CLog() override;

    bool IsEnabled(std::string_view category, int level);
    void Write(std::string_view category, int level, const std::ostringstream& text);

    template <typename... Args>
    void LogMessage(std::string_view category, int level, const Args&... args)
    {
        if (!IsEnabled(category, level))
            return;
        std::ostringstream text;
        (text << ... << args);
        Write(category, level, text);
    }

    void SetCategoryLevel(const std::string& category, int level);
    static int ParseLevel(const std::string& name);
    static const char* LevelName(int level);
    void ThrowIfExceptEnabled(std::string_view category, const std::string& message);

    void SetOutput(Output* output) { mOutput.store(output, std::memory_order_release); }
    Output* GetOutput() const { return mOutput.load(std::memory_order_acquire); }

    // Log configuration ("log.conf"). LoadConfig expects the caller to hold GetMutex().
    void LoadConfig(const std::string& configPath, const std::string& outputFile, bool verbose, bool reportMissing);
    void LoadConfigFile(const std::string& path, bool verbose, bool reportMissing);
    std::mutex& GetMutex() { return mMutex; }

    // Line formats, exposed for the editor's log view and for tests.
    std::string FormatPlain(std::string_view category, int level, const std::string& text) const;
    std::string FormatCsv(std::string_view category, int level, const std::string& text) const;

    // Console switches, as "log.conf" would set them.
    void SetConsoleOutput(bool on) { mLogInRelease.store(on); }
    void SetOutputColors(bool on) { mOutputColors.store(on); }
    void SetCsvFormat(bool on) { mCsvFormat.store(on); }
    bool IsFileOutput() const { return mFileOutput.load(); }
    const std::string& GetOutputFile() const { return mOutputFile; }
    int GetLogRotate() const { return mLogRotate; }
    bool GetExtendedFilename() const { return mExtendedFilename; }
    bool GetOutputColors() const { return mOutputColors.load(); }
    bool GetCsvFormat() const { return mCsvFormat.load(); }
    bool GetConsoleOutput() const { return mLogInRelease.load(); }
    // The threshold of a category, or -1 when the table does not hold it.
    int GetCategoryLevel(const std::string& category) const;
    size_t GetCategoryCount() const;
    std::chrono::system_clock::time_point GetStartTime() const { return mStartTime; }

private:
    friend class CSingleton<CLog>;
    CLog();

    int64_t ElapsedMilliseconds() const;
    void RestoreStdout();
    // Log file handling of the configuration; standard output never keeps a closed file's buffer.
    void OpenLogFile(bool verbose);
    void CloseLogFile();

    std::atomic<Output*> mOutput { nullptr };
    uint8_t mCategoryWidth = 11;
    std::map<std::string, int, std::less<>> mCategories;
    std::string mOutputFile;
    int mLogRotate = 0;
    bool mExtendedFilename = true;
    std::atomic<bool> mLogInRelease { false };
    std::atomic<bool> mOutputColors { true };
    std::atomic<bool> mFileOutput { false };
    std::atomic<bool> mCsvFormat { false };
    std::fstream mFile;
    std::chrono::system_clock::time_point mStartTime;
    std::mutex mMutex;

    // Lookups from every thread share this lock; the rare changes take it exclusively.
    mutable std::shared_mutex mCategoryMutex;
    // Whole lines go out one at a time.
    std::mutex mWriteMutex;
    // What standard output wrote into before the log file took it over.
    std::streambuf* mSavedStdoutBuffer = nullptr;
};

void LogInfoMessage(const std::string& category, const std::string& text);
void LogWarningMessage(const std::string& category, const std::string& text);
void LogErrorMessage(const std::string& category, const std::string& text);

// Counted set-up and tear-down of the logger: the first user reads "log.conf",
// the last one destroys the logger. Returns true from the last release.
void AcquireLogging();
bool ReleaseLogging();
