#include "basictools/logging/CLog.h"

#include "basictools/resources/Resources.h"
#include "platform/PlatformFolders.h"
#include "tests/support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <iostream>
#include <regex>

using ::testing::HasSubstr;
using ::testing::Not;
using TestSupport::ReadWholeFile;
using TestSupport::TempFolder;

namespace {

// A fresh logger per test; standard output is captured for the whole test, and the logger is
// destroyed before the capture ends so it hands standard output back first.
class LogConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLog::DestroyInstance();
        mSavedStdout = std::cout.rdbuf(mStdout.rdbuf());
        Orvessa::Platform::SetDesktopFolder(mDesktop);
    }
    void TearDown() override
    {
        CLog::DestroyInstance();
        EXPECT_EQ(std::cout.rdbuf(), mStdout.rdbuf()) << "standard output was not handed back";
        std::cout.rdbuf(mSavedStdout);
        std::cout.clear();
        Orvessa::Platform::SetDesktopFolder("");
    }

    CLog& Log() { return *CLog::GetInstance(); }

    // Writes `text` as a configuration file and loads it.
    void Load(const std::string& text, bool verbose = false)
    {
        const std::string path = mFolder.Write("log.conf", text);
        Log().LoadConfigFile(path, verbose, true);
    }
    // What standard output received since the last call.
    std::string TakeStdout()
    {
        std::string text = mStdout.str();
        mStdout.str("");
        return text;
    }

    TempFolder mFolder;
    std::string mDesktop = mFolder.MakeFolder("Desktop");
    std::ostringstream mStdout;
    std::streambuf* mSavedStdout = nullptr;
};

} // namespace

TEST_F(LogConfigTest, ReadsKeysAndCategoriesWithLfOrCrLf)
{
    const std::string lines[] = { "LogInRelease 1", "LogOutputColors 0", "CsvFormat 1", "ExtendedFilename 0",
                                  "gui debug",      "preset\terror",     "  midi   notice  " };
    for (const char* end : { "\n", "\r\n" })
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + end;
        Load(text);
        EXPECT_TRUE(Log().GetConsoleOutput());
        EXPECT_FALSE(Log().GetOutputColors());
        EXPECT_TRUE(Log().GetCsvFormat());
        EXPECT_FALSE(Log().GetExtendedFilename());
        EXPECT_EQ(Log().GetCategoryLevel("gui"), CLog::kDebug);
        EXPECT_EQ(Log().GetCategoryLevel("preset"), CLog::kError);
        EXPECT_EQ(Log().GetCategoryLevel("midi"), CLog::kNotice);
        EXPECT_EQ(Log().GetCategoryCount(), 3u);
        EXPECT_FALSE(Log().IsFileOutput());
        EXPECT_EQ(TakeStdout(), "## LogInRelease : 1\n## LogOutputColors : 0\n## CsvFormat : 1\n"
                                "## ExtendedFilename : 0\n");
    }
}

TEST_F(LogConfigTest, CommentsMalformedAndPerfLines)
{
    Load("// comment\n#comment here\n\n \t \n # gui\nPERF_REPORT 1 2 3\nPERF_X\ngui error extra\nalone\n"
         "state warning\nstate debug\n");
    EXPECT_EQ(TakeStdout(), "Log level gui not existing.\n"
                            "## WARNING : this line is ignored as not well-formed gui error extra\n"
                            "## WARNING : this line is ignored as not well-formed alone\n");
    EXPECT_EQ(Log().GetCategoryLevel("#"), CLog::kError);
    EXPECT_EQ(Log().GetCategoryLevel("gui"), -1);
    EXPECT_EQ(Log().GetCategoryLevel("state"), CLog::kWarning); // the first line wins
    EXPECT_EQ(Log().GetCategoryCount(), 2u);
}

TEST_F(LogConfigTest, OrderOfRotationExtendedNameAndDebugAll)
{
    Load("ExtendedFilename 1\nLogRotate 3\n");
    EXPECT_FALSE(Log().GetExtendedFilename());
    EXPECT_EQ(Log().GetLogRotate(), 3);
    Load("LogRotate 3\nExtendedFilename 1\n");
    EXPECT_FALSE(Log().GetExtendedFilename());
    EXPECT_THAT(TakeStdout(), HasSubstr("## LogRotate : 3\n## ExtendedFilename : 1\n"));
    Load("LogRotate on\nExtendedFilename yes\nLogInRelease 2\n");
    EXPECT_EQ(Log().GetLogRotate(), 0);
    EXPECT_FALSE(Log().GetExtendedFilename());
    EXPECT_TRUE(Log().GetConsoleOutput());

    Load("gui error\nDebugAllFlag 1\nmidi error\npreset nonsense\n");
    EXPECT_EQ(Log().GetCategoryLevel("gui"), CLog::kError);
    EXPECT_EQ(Log().GetCategoryLevel("midi"), CLog::kDebug);
    EXPECT_EQ(Log().GetCategoryLevel("preset"), CLog::kDebug);
    Load("DebugAllFlag yes\nmidi error\nDebugAllFlag 99999999999\nstate error\n");
    EXPECT_EQ(Log().GetCategoryLevel("midi"), CLog::kError);
    EXPECT_EQ(Log().GetCategoryLevel("state"), CLog::kError);
}

TEST_F(LogConfigTest, AReadReplacesTheWholeConfiguration)
{
    Log().SetCategoryLevel("runtime", CLog::kDebug);
    Load("LogInRelease 1\ngui info\n");
    EXPECT_EQ(Log().GetCategoryLevel("runtime"), -1);
    Load("midi info\n");
    EXPECT_FALSE(Log().GetConsoleOutput());
    EXPECT_EQ(Log().GetCategoryLevel("gui"), -1);
    TakeStdout();

    // A missing file keeps everything and is reported only on request.
    Log().LoadConfigFile(mFolder / "absent.conf", false, true);
    EXPECT_EQ(TakeStdout(), "Conf file " + mFolder / "absent.conf" + " not found.\n");
    Log().LoadConfigFile(mFolder / "absent.conf", false, false);
    EXPECT_EQ(TakeStdout(), "");
    EXPECT_EQ(Log().GetCategoryLevel("midi"), CLog::kInfo);
}

TEST_F(LogConfigTest, BareOutputNameGoesToTheDesktopAndTakesStdout)
{
    Load("LogInRelease 0\nExtendedFilename 0\nLogOutputColors 1\nOutputFile app.txt\ngui info\n");
    const std::string name = mDesktop + "//app.txt";
    EXPECT_EQ(Log().GetOutputFile(), name);
    ASSERT_TRUE(Log().IsFileOutput());
    EXPECT_EQ(TakeStdout(), "## LogInRelease : 0\n## ExtendedFilename : 0\n## LogOutputColors : 1\n"
                            "## OutputFile : app.txt\n#### Redirect stdout to file " + name + "\n");

    std::cout << "printed by anyone" << std::endl;
    Log().LogMessage("gui", CLog::kWarning, "to the file");
    EXPECT_EQ(TakeStdout(), "");
    const std::string file = ReadWholeFile(name);
    EXPECT_EQ(file.rfind("#### Stdout redirected to file " + name + "\nprinted by anyone\n", 0), 0u) << file;
    EXPECT_THAT(file, HasSubstr("| to the file\n"));
    EXPECT_THAT(file, Not(HasSubstr("\x1b")));
}

TEST_F(LogConfigTest, RotationAlternatesAndKeepsACounter)
{
    const std::string base = mFolder / "logs/log.txt";
    mFolder.MakeFolder("logs");
    for (const char* expected : { "log_0.txt", "log_1.txt", "log_0.txt" })
    {
        Load("LogRotate 2\nOutputFile " + base + "\n");
        EXPECT_EQ(Log().GetOutputFile(), mFolder / "logs/" + expected);
        EXPECT_TRUE(Log().IsFileOutput());
    }
    EXPECT_EQ(ReadWholeFile(mFolder / "logs/log_N.txt"), "0");

    struct Case
    {
        std::string output, counterFile, counterText, expected;
    };
    const Case cases[] = {
        { mFolder / "plain", mFolder / "plain_N", "", mFolder / "plain_0" },
        { mFolder / "a.b/log", mFolder / "a.b/log_N", "", mFolder / "a.b/log_0" },
        { mFolder / "x.txt", mFolder / "x_N.txt", "garbage", mFolder / "x_0.txt" },
        { mFolder / "y.txt", mFolder / "y_N.txt", "-7", mFolder / "y_0.txt" },
        { mFolder / "z.txt", mFolder / "z_N.txt", "2147483647", mFolder / "z_2.txt" },
    };
    mFolder.MakeFolder("a.b");
    for (const Case& c : cases)
    {
        if (!c.counterText.empty())
            mFolder.Write(std::filesystem::path(c.counterFile).filename().string(), c.counterText);
        Load("LogRotate 3\nOutputFile " + c.output + "\n");
        EXPECT_EQ(Log().GetOutputFile(), c.expected) << c.output;
        EXPECT_TRUE(std::filesystem::exists(c.counterFile)) << c.counterFile;
    }
}

TEST_F(LogConfigTest, ExtendedNameAppendsTheStartTimeYearFirst)
{
    Load("OutputFile " + mFolder / "app_Log.txt" + "\n");
    const std::string name = Log().GetOutputFile();
    std::smatch match;
    ASSERT_TRUE(std::regex_match(name, match,
                                 std::regex(".*/app_Log\\.txt_(\\d{4})_([A-Z][a-z]{2})_([ _\\d]\\d)_(\\d\\d)-(\\d\\d)-(\\d\\d)")))
        << name;
    const std::time_t start = std::chrono::system_clock::to_time_t(Log().GetStartTime());
    std::tm local {};
    localtime_r(&start, &local);
    char expected[64];
    std::strftime(expected, sizeof(expected), "%Y_%b_%e_%H-%M-%S", &local);
    std::string suffix = expected;
    std::replace(suffix.begin(), suffix.end(), ' ', '_');
    EXPECT_EQ(name, mFolder / "app_Log.txt_" + suffix);
    EXPECT_TRUE(std::filesystem::exists(name));
}

TEST_F(LogConfigTest, EmptyConfigPathOpensTheGivenFileWithCurrentSettings)
{
    Load("LogInRelease 1\nExtendedFilename 0\ngui info\n");
    TakeStdout();
    {
        std::lock_guard<std::mutex> lock(Log().GetMutex());
        Log().LoadConfig("", mFolder / "sdk_Log.txt", true, false);
    }
    EXPECT_EQ(Log().GetOutputFile(), mFolder / "sdk_Log.txt");
    EXPECT_TRUE(Log().IsFileOutput());
    EXPECT_EQ(Log().GetCategoryLevel("gui"), CLog::kInfo);
    EXPECT_EQ(TakeStdout(), "#### Log conf file empty.\n## Final Output File : " + mFolder / "sdk_Log.txt" +
                                "\n#### Redirect stdout to file " + mFolder / "sdk_Log.txt" + "\n");

    // Reloading with nothing to read keeps the open file and its name as they are.
    {
        std::lock_guard<std::mutex> lock(Log().GetMutex());
        Log().LoadConfig("", "", false, false);
    }
    EXPECT_EQ(Log().GetOutputFile(), mFolder / "sdk_Log.txt");
    EXPECT_TRUE(Log().IsFileOutput());
}

TEST_F(LogConfigTest, StdoutIsHandedBackWhenTheFileCloses)
{
    Load("ExtendedFilename 0\nOutputFile " + mFolder / "first.txt" + "\n");
    ASSERT_TRUE(Log().IsFileOutput());
    TakeStdout();

    // The next file cannot be created: the first one is closed and stdout comes back.
    Load("ExtendedFilename 0\nOutputFile " + mFolder / "no/such/folder.txt" + "\n", true);
    EXPECT_FALSE(Log().IsFileOutput());
    EXPECT_THAT(TakeStdout(), HasSubstr("#### Output file not open (" + mFolder / "no/such/folder.txt" + ")\n"));
    std::cout << "after close" << std::endl;
    EXPECT_TRUE(std::cout.good());
    EXPECT_EQ(TakeStdout(), "after close\n");
    EXPECT_THAT(ReadWholeFile(mFolder / "first.txt"), Not(HasSubstr("after close")));

    // Destroying the logger hands stdout back too.
    Load("ExtendedFilename 0\nOutputFile " + mFolder / "second.txt" + "\n");
    ASSERT_TRUE(Log().IsFileOutput());
    CLog::DestroyInstance();
    std::cout << "after destroy" << std::endl;
    EXPECT_TRUE(std::cout.good());
    EXPECT_THAT(TakeStdout(), HasSubstr("after destroy\n"));
}

TEST_F(LogConfigTest, VerboseReadAndLongLines)
{
    const std::string longCategory(300, 'c');
    Load("gui info\n" + longCategory + " debug\n", true);
    const std::string path = mFolder / "log.conf";
    EXPECT_EQ(TakeStdout(), "## Config File : " + path +
                                "\n###################### \n## Log Conf parsing ## \n###################### \n"
                                "## Category : gui          level : info\n"
                                "## Category : " + longCategory + " level : debug\n"
                                "###################### \n## Final Output File : \n#### Output file not open ()\n");
    EXPECT_EQ(Log().GetCategoryLevel(longCategory), CLog::kDebug);
}

TEST(LoggingLifetime, FirstUserReadsTheFileLastUserDestroysTheLogger)
{
    TempFolder root;
    // The process-wide lookup finds "log.conf" in the maker's folder for this program.
    Orvessa::Resources::DestroyInstance();
    CLog::DestroyInstance();
    Orvessa::Platform::SetSystemDataRoot(root.Path());
    const std::string conf = root.Write("Orvessa/test_basictools/log.conf", "gui debug\n");
    std::ostringstream captured;
    std::streambuf* saved = std::cout.rdbuf(captured.rdbuf());

    AcquireLogging();
    EXPECT_EQ(CLog::GetInstance()->GetCategoryLevel("gui"), CLog::kDebug);
    root.Write("Orvessa/test_basictools/log.conf", "gui error\n");
    AcquireLogging();
    EXPECT_EQ(CLog::GetInstance()->GetCategoryLevel("gui"), CLog::kDebug);
    EXPECT_FALSE(ReleaseLogging());
    EXPECT_TRUE(CLog::IsCreated());
    EXPECT_TRUE(ReleaseLogging());
    EXPECT_FALSE(CLog::IsCreated());

    // An unpaired release does not stop the next first user from reading the file.
    EXPECT_TRUE(ReleaseLogging());
    AcquireLogging();
    EXPECT_EQ(CLog::GetInstance()->GetCategoryLevel("gui"), CLog::kError);
    EXPECT_TRUE(ReleaseLogging());

    std::cout.rdbuf(saved);
    Orvessa::Platform::SetSystemDataRoot("");
    Orvessa::Resources::DestroyInstance();
}
