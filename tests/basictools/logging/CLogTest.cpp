#include "support/StdoutCapture.h"
#include "basictools/logging/CLog.h"

#include <gtest/gtest.h>

#include <iostream>
#include <regex>

using TestSupport::StdoutCapture;

namespace {


struct RecordingOutput : CLog::Output
{
    std::vector<std::string> lines;
    void WriteLine(const std::string& line) override { lines.push_back(line); }
};

class CLogTest : public ::testing::Test
{
protected:
    void SetUp() override { CLog::DestroyInstance(); }
    void TearDown() override { CLog::DestroyInstance(); }
    CLog& Log() { return *CLog::GetInstance(); }
};

} // namespace

TEST_F(CLogTest, UnconfiguredLoggerWritesNothingAndLearnsNoCategory)
{
    RecordingOutput sink;
    Log().SetOutput(&sink);
    StdoutCapture out;
    for (int level = 0; level < CLog::kLevelCount; ++level)
        EXPECT_FALSE(Log().IsEnabled("gui", level));
    Log().LogMessage("gui", CLog::kAssert, "x");
    EXPECT_EQ(Log().GetCategoryCount(), 0u);
    EXPECT_TRUE(sink.lines.empty());
    EXPECT_EQ(out.Text(), "");
}

TEST_F(CLogTest, NewCategoryDefaultsToWarning)
{
    Log().SetConsoleOutput(true);
    Log().SetOutputColors(false);
    StdoutCapture out;
    Log().LogMessage("fresh", CLog::kNotice, "hidden");
    EXPECT_EQ(Log().GetCategoryLevel("fresh"), CLog::kWarning);
    Log().LogMessage("fresh", CLog::kWarning, "shown ", 42, ' ', 1.5);
    EXPECT_EQ(out.Text().find("hidden"), std::string::npos);
    EXPECT_NE(out.Text().find("| shown 42 1.5\n"), std::string::npos);
}

TEST_F(CLogTest, ThresholdsAtTheEnds)
{
    Log().SetConsoleOutput(true);
    {
        StdoutCapture out;
        Log().SetCategoryLevel("all", CLog::kDebug);
        Log().SetCategoryLevel("top", CLog::kAssert);
        EXPECT_EQ(out.Text(), "[LOG] Setting category all to level debug\n[LOG] Setting category top to level assert\n");
    }
    EXPECT_TRUE(Log().IsEnabled("all", CLog::kDebug));
    EXPECT_FALSE(Log().IsEnabled("top", CLog::kExcept));
    EXPECT_TRUE(Log().IsEnabled("top", CLog::kAssert));
}

TEST_F(CLogTest, PlainLinePadsLeftAlignedAndNeverCuts)
{
    const std::string line = Log().FormatPlain("init", CLog::kInfo, "hello");
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\| \d+ {1,8} \| T\d+ * \| init {7} \| info {3} \| hello\n)"))) << line;
    const std::string wide = Log().FormatPlain("fifteen_letters", CLog::kWarning, "t");
    EXPECT_NE(wide.find(" | fifteen_letters | warning | t\n"), std::string::npos) << wide;
}

TEST_F(CLogTest, CsvLineQuotesOnlyTheText)
{
    const std::string line = Log().FormatCsv("a,b", CLog::kError, "say \"hi\"");
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\d+,\d+,a,b,error,"say ""hi"""\n)"))) << line;
}

TEST_F(CLogTest, ConsoleColoursByLevel)
{
    Log().SetConsoleOutput(true);
    Log().SetCategoryLevel("c", CLog::kDebug);
    StdoutCapture out;
    Log().LogMessage("c", CLog::kWarning, "w");
    Log().LogMessage("c", CLog::kError, "e");
    Log().LogMessage("c", CLog::kInfo, "i");
    const std::string text = out.Text();
    EXPECT_NE(text.find("\x1b[1;33m|"), std::string::npos);
    EXPECT_NE(text.find("\x1b[1;31m|"), std::string::npos);
    EXPECT_NE(text.find("| i\n\x1b[0m"), std::string::npos);
    EXPECT_EQ(text.find("\x1b[1;33m| " ), text.find("\x1b[1;33m|"));
}

TEST_F(CLogTest, SinkGetsUncolouredLines)
{
    RecordingOutput sink;
    Log().SetOutput(&sink);
    Log().SetConsoleOutput(true);
    StdoutCapture out;
    Log().LogMessage("s", CLog::kError, "to sink");
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].find('\x1b'), std::string::npos);
    EXPECT_NE(sink.lines[0].find("| to sink\n"), std::string::npos);
}

TEST_F(CLogTest, ParseLevelIsExact)
{
    EXPECT_EQ(CLog::ParseLevel("notice"), CLog::kNotice);
    EXPECT_EQ(CLog::ParseLevel("assert"), CLog::kAssert);
    StdoutCapture out;
    EXPECT_EQ(CLog::ParseLevel("Info"), CLog::kError);
    EXPECT_EQ(out.Text(), "Log level Info not existing.\n");
}

TEST_F(CLogTest, ThrowIfExceptEnabledOnlyWhenLoggingIsOn)
{
    EXPECT_NO_THROW(Log().ThrowIfExceptEnabled("x", "m"));
    Log().SetConsoleOutput(true);
    EXPECT_THROW(Log().ThrowIfExceptEnabled("x", "m"), std::logic_error);
}
