// The timing probe's report: whole units with the fraction dropped, the unit's text, and no
// text built when its category is not logged at its level.

#include "basictools/timing/CTiming.h"
#include "support/LogCapture.h"
#include "support/TimingProbes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Orvessa::CTiming;
using FixedProbe = TestSupport::FixedDurationProbe<CTiming>;

TEST(CTiming, ReportsWholeUnitsWithTheFractionDropped)
{
    struct Case
    {
        std::chrono::nanoseconds duration;
        int32_t inMilliseconds;
        std::string line;
    };
    const std::vector<Case> cases = {
        { 1900us, 1, "Load : 1 ms" },
        { 250us, 0, "Load : 250 micros" },
        { 999us, 1, "Load : 0 ms" },
        { 1999ns, 0, "Load : 1 micros" },
        { 2s, 7, "Load : 2000 ms" },
        { 0ns, 0, "Load : 0 micros" },
    };
    for (const Case& c : cases)
    {
        TestSupport::LogCapture log({ "timing" });
        {
            FixedProbe probe(c.duration, "Load", CLog::kInfo, c.inMilliseconds, "timing");
            EXPECT_EQ(probe.GetUnitText(), c.inMilliseconds == 0 ? "micros" : "ms");
        }
        ASSERT_EQ(log.Lines().size(), 1u) << c.line;
        EXPECT_EQ(log.Lines()[0].category, "timing");
        EXPECT_EQ(log.Lines()[0].level, "info");
        EXPECT_EQ(log.Lines()[0].text, c.line);
    }
}

TEST(CTiming, WritesNothingBelowItsCategorysLevel)
{
    TestSupport::LogCapture log;
    {
        FixedProbe quiet(3ms, "Quiet", CLog::kDebug, 1, "timing");
        FixedProbe heard(3ms, "Heard", CLog::kError, 1, "timing");
    }
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "Heard : 3 ms");
}

TEST(CTiming, AProbeOfTheOlderFormCountsInMilliseconds)
{
    TestSupport::LogCapture log({ "timing" });
    {
        const CTiming probe("Short", "timing", CLog::kNotice);
        EXPECT_EQ(probe.GetUnitText(), "ms");
    }
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "Short : 0 ms");
}
