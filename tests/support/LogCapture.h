#pragma once
// Switches a fresh logger on for the life of the object and records every line it writes,
// split into category, level and text. Standard output is captured meanwhile.

#include "basictools/logging/CLog.h"

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace TestSupport {

struct LoggedLine
{
    std::string category;
    std::string level;
    std::string text;
};

class LogCapture : public CLog::Output
{
public:
    explicit LogCapture(const std::vector<std::string>& debugCategories = {})
        : mSavedStdout(std::cout.rdbuf(mStdout.rdbuf()))
    {
        CLog::DestroyInstance();
        CLog* log = CLog::GetInstance();
        log->SetConsoleOutput(true);
        log->SetOutputColors(false);
        for (const std::string& category : debugCategories)
            log->SetCategoryLevel(category, CLog::kDebug);
        log->SetOutput(this);
    }
    ~LogCapture() override
    {
        CLog::GetInstance()->SetOutput(nullptr);
        CLog::DestroyInstance();
        std::cout.rdbuf(mSavedStdout);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void WriteLine(const std::string& line) override
    {
        std::vector<size_t> bars;
        for (size_t at = line.find(" | "); at != std::string::npos && bars.size() < 4; at = line.find(" | ", at + 3))
            bars.push_back(at);
        if (bars.size() < 4)
            return;
        auto field = [&](size_t from, size_t to) {
            std::string text = line.substr(from, to - from);
            return text.substr(0, text.find_last_not_of(' ') + 1);
        };
        std::string text = line.substr(bars[3] + 3);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        mLines.push_back({ field(bars[1] + 3, bars[2]), field(bars[2] + 3, bars[3]), text });
    }

    const std::vector<LoggedLine>& Lines() const { return mLines; }
    // Texts logged at the level named `level` (all levels for an empty name).
    std::vector<std::string> Texts(const std::string& level = "") const
    {
        std::vector<std::string> texts;
        for (const LoggedLine& line : mLines)
        {
            if (level.empty() || line.level == level)
                texts.push_back(line.text);
        }
        return texts;
    }
    void Clear() { mLines.clear(); }
    std::string Stdout() const { return mStdout.str(); }

private:
    std::ostringstream mStdout;
    std::streambuf* mSavedStdout;
    std::vector<LoggedLine> mLines;
};

} // namespace TestSupport
