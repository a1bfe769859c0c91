#include "basictools/timing/PerfLogger.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace {

constexpr const char* kPerfKeys[] = { "PERF_LOGGER", "PERF_LOGGER_COLOR", "PERF_HISTO", "PERF_HISTO_HEIGHT",
                                      "PERF_HISTO_NB_BARS", "PERF_HISTO_CHARSET", "PERF_HISTO_MIN", "PERF_HISTO_MAX" };

void ClearPerfEnvironment()
{
    for (const char* key : kPerfKeys)
        ::unsetenv(key);
}

// A logger held by a silent first section, so that tests can switch it on and shape the
// histogram before creating the sections they look at, without a report thread running.
class PerfLoggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearPerfEnvironment();
        mKeeper = PerfLogger::CreateSection({ "keeper" }, 0);
        Logger().enabled = true;
        Logger().useColour = false;
    }

    void TearDown() override
    {
        for (PerfSection* section : mSections)
            PerfLogger::DestroySection(section);
        PerfLogger::DestroySection(mKeeper);
        EXPECT_FALSE(PerfLogger::IsCreated());
    }

    PerfLogger& Logger() { return *PerfLogger::GetInstance(); }

    PerfSection* Create(const std::vector<std::string>& names, int32_t displayUnit)
    {
        mSections.push_back(PerfLogger::CreateSection(names, displayUnit));
        return mSections.back();
    }

    std::string Report()
    {
        std::ostringstream out;
        Logger().ReportOnce(out);
        return out.str();
    }

    PerfSection* mKeeper = nullptr;
    std::vector<PerfSection*> mSections;
};

} // namespace

TEST(PerfLogger, OffByDefaultButMeasuresStillRun)
{
    ClearPerfEnvironment();
    PerfSection* section = PerfLogger::CreateSection({ "Block" }, 1);
    PerfLogger& logger = *PerfLogger::GetInstance();
    EXPECT_FALSE(logger.enabled);
    EXPECT_FALSE(logger.IsReportThreadRunning());
    EXPECT_FALSE(section->IsEnabled());

    section->StartMeasure(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int64_t elapsed = section->ElapsedNs(0);
    EXPECT_GE(elapsed, 15000000);
    EXPECT_LT(elapsed, 1000000000);

    section->RecordMeasure(0, elapsed);
    EXPECT_EQ(section->GetMeasure(0).startTick, 0);
    EXPECT_EQ(section->GetStats(logger.GetActiveBank(), 0).count.load(), 0);
    std::ostringstream out;
    EXPECT_FALSE(logger.ReportOnce(out));
    EXPECT_EQ(out.str(), "");
    PerfLogger::DestroySection(section);
    EXPECT_FALSE(PerfLogger::IsCreated());
}

TEST(PerfLogger, ReportThreadRunsWhenOnAndStopsPromptlyWithTheLastSection)
{
    ClearPerfEnvironment();
    ::setenv("PERF_LOGGER", "1", 1);
    PerfSection* first = PerfLogger::CreateSection({ "A" }, 0);
    PerfSection* second = PerfLogger::CreateSection({ "B" }, 0);
    ::unsetenv("PERF_LOGGER");
    EXPECT_TRUE(PerfLogger::GetInstance()->IsReportThreadRunning());
    PerfLogger::DestroySection(first);
    EXPECT_TRUE(PerfLogger::IsCreated());

    const auto start = std::chrono::steady_clock::now();
    PerfLogger::DestroySection(second);
    EXPECT_FALSE(PerfLogger::IsCreated());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
}

TEST_F(PerfLoggerTest, DurationLineAndAsciiHistogram)
{
    Logger().histoMeasure = "Block";
    Logger().histoBars = 4;
    Logger().histoHeight = 2;
    Logger().histoMinNs = 100000;
    Logger().histoMaxNs = 500000;
    Logger().histoCharset = PerfLoggerConf::kAscii;
    PerfSection* section = Create({ "Block" }, PerfSection::kMicroseconds);
    ASSERT_TRUE(section->IsHistogramOn());

    for (int64_t us : { 50, 150, 150, 150, 150, 250, 250, 350, 600 })
        section->RecordMeasure(0, us * 1000);

    EXPECT_EQ(Report(), "Block | Avg: 233us, Min: 50us, Max: 600us, N: 9.\n"
                        "Block:\n"
                        "  4|    |||                |\n"
                        "   |::: ||| ||| :::     :::|\n"
                        "us |  100 200 300 400 500  |\n"
                        "\n");
    // The next cycle prints the bank that took the measures since, which is empty.
    EXPECT_EQ(Report(), "");
}

TEST_F(PerfLoggerTest, RatioLinesAreColouredByTheirMaximum)
{
    Logger().useColour = true;
    PerfSection* section = Create({ "Load" }, 0);
    section->GetMeasure(0).referenceNs = 1000;
    for (int64_t ns : { 500, 1500, 1000 })
        section->RecordMeasure(0, ns);
    EXPECT_EQ(Report(), "\x1b[1;31mLoad  \x1b[0m| Avg: 100.0%, Min: 50.0%, Max: \x1b[1;31m150.0\x1b[0m%. >100%: 1, N: 3.\n\n");

    struct
    {
        int64_t ns;
        const char* colour;
    } const cases[] = { { 400, "\x1b[1;33m" }, { 100, "\x1b[1;32m" }, { 99, "" } };
    for (const auto& c : cases)
    {
        section->RecordMeasure(0, c.ns);
        const std::string line = Report();
        EXPECT_EQ(line.rfind(c.colour, 0), 0u) << c.ns;
        EXPECT_NE(line.find("Max: " + std::string(c.colour)), std::string::npos) << c.ns;
    }
}

TEST_F(PerfLoggerTest, DurationsInTheChosenUnitAndNameColumnOfTheLongestName)
{
    PerfSection* nanos = Create({ "FullProcess", "x" }, PerfSection::kNanoseconds);
    PerfSection* millis = Create({ "Start" }, PerfSection::kMilliseconds);
    nanos->RecordMeasure(1, 1500);
    nanos->RecordMeasure(1, 2501);
    millis->RecordMeasure(0, 7999999);
    EXPECT_EQ(Report(), "x          | Avg: 2000ns, Min: 1500ns, Max: 2501ns, N: 2.\n"
                        "Start      | Avg: 7ms, Min: 7ms, Max: 7ms, N: 1.\n"
                        "\n");
}

TEST_F(PerfLoggerTest, OutOfRangeSettingsAreClampedAndEdgesOrdered)
{
    Logger().histoMeasure = "M";
    Logger().histoBars = 50;
    Logger().histoHeight = 0;
    Logger().histoMinNs = 2000;
    Logger().histoMaxNs = 1000;
    PerfSection* section = Create({ "M" }, 9);
    EXPECT_EQ(section->GetDisplayUnit(), PerfSection::kMilliseconds);

    const int bank = Logger().GetActiveBank();
    for (int64_t ns : std::initializer_list<int64_t> { 999, 1000, 1999, 2000, INT64_MAX })
        section->RecordMeasure(0, ns);
    section->RecordMeasure(7, 5); // no such measure
    EXPECT_EQ(section->GetBin(bank, PerfSection::kBelowBin), 1);
    EXPECT_EQ(section->GetBin(bank, 0), 1);
    EXPECT_EQ(section->GetBin(bank, 19), 1);
    EXPECT_EQ(section->GetBin(bank, PerfSection::kAboveBin), 2);
    const std::string report = Report();
    // Height 0 would have divided by zero: one row of bars is drawn.
    EXPECT_NE(report.find("M:\n  2|\u2584 "), std::string::npos) << report;
}

TEST_F(PerfLoggerTest, RatioHistogramUsesRatioEdges)
{
    Logger().histoMeasure = "R";
    Logger().histoBars = 2;
    Logger().histoHeight = 1;
    Logger().histoMinRatio = 0.5f;
    Logger().histoMaxRatio = 0.5f; // equal edges: the upper one moves to 150 %
    Logger().histoCharset = PerfLoggerConf::kShaded;
    PerfSection* section = Create({ "R" }, 0);
    section->GetMeasure(0).referenceNs = 100;
    for (int64_t ns : { 40, 50, 99, 100, 149, 150 })
        section->RecordMeasure(0, ns);
    const int bank = Logger().GetActiveBank();
    EXPECT_EQ(section->GetBin(bank, PerfSection::kBelowBin), 1);
    EXPECT_EQ(section->GetBin(bank, 0), 2);
    EXPECT_EQ(section->GetBin(bank, 1), 2);
    EXPECT_EQ(section->GetBin(bank, PerfSection::kAboveBin), 1);
    const std::string report = Report();
    EXPECT_NE(report.find("R:\n"
                          " 2|\u2592\u2592\u2592 \u2588\u2588\u2588 \u2588\u2588\u2588 \u2592\u2592\u2592|\n"
                          "% |   50 100 150  |\n"),
              std::string::npos)
        << report;
}
