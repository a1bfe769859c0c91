#pragma once
// Shared helpers of the XML tests: a private temporary folder and a log recorder.

#include "basictools/logging/CLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace XmlTest {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarsyn-xml-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        mPath = pattern;
    }
    ~TempFolder()
    {
        std::error_code error;
        std::filesystem::permissions(mPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
        std::filesystem::remove_all(mPath, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string File(const std::string& name) const { return (mPath / name).string(); }
    const std::filesystem::path& Path() const { return mPath; }

    std::string Write(const std::string& name, const std::string& content) const
    {
        const std::string path = File(name);
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // Names of every entry of the folder, to see that no temporary file was left behind.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(mPath))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path mPath;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Turns the logger on for the life of the object and keeps every line it writes.
class LogRecorder : public CLog::Output
{
public:
    LogRecorder() : mSavedStdout(std::cout.rdbuf(mSwallowed.rdbuf()))
    {
        CLog::DestroyInstance();
        CLog::GetInstance()->SetConsoleOutput(true);
        CLog::GetInstance()->SetOutputColors(false);
        CLog::GetInstance()->SetOutput(this);
    }
    ~LogRecorder() override
    {
        CLog::DestroyInstance();
        std::cout.rdbuf(mSavedStdout);
    }
    void WriteLine(const std::string& line) override { mLines.push_back(line); }
    const std::vector<std::string>& Lines() const { return mLines; }

private:
    std::ostringstream mSwallowed;
    std::streambuf* mSavedStdout;
    std::vector<std::string> mLines;
};

} // namespace XmlTest
