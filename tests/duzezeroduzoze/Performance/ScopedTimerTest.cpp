// The performance probe: the manager hears the whole milliseconds even when "timing" is not
// logged, and a probe without a manager only logs.

#include "duzezeroduzoze/src/Performance/ScopedTimer.h"
#include "support/LogCapture.h"
#include "support/RecordingPerformance.h"
#include "support/TimingProbes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Orvessa::DuzeZeroduzOze::Performance::ScopedTimer;
using FixedTimer = TestSupport::FixedDurationProbe<ScopedTimer>;
using TestSupport::RecordingPerformance;

TEST(ScopedTimer, ReportsToTheManagerAndLogsTheSameStretch)
{
    struct Case
    {
        const char* label;
        bool withManager;
        int32_t level;
        bool logged;
    };
    const std::vector<Case> cases = {
        { "manager and log", true, CLog::kError, true },
        { "manager while timing is quiet", true, CLog::kDebug, false },
        { "log only", false, CLog::kError, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        RecordingPerformance manager;
        TestSupport::LogCapture log;
        {
            const FixedTimer timer(12800us, "Build GUI", c.withManager ? &manager : nullptr, c.level);
            EXPECT_EQ(timer.GetUnitText(), "ms");
        }
        if (c.withManager)
        {
            ASSERT_EQ(manager.mRecords.size(), 1u);
            EXPECT_EQ(manager.mRecords[0].name, "Build GUI");
            EXPECT_EQ(manager.mRecords[0].unit, "ms");
            EXPECT_EQ(manager.mRecords[0].value, 12.0f);
        }
        ASSERT_EQ(log.Lines().size(), c.logged ? 1u : 0u);
        if (c.logged)
        {
            EXPECT_EQ(log.Lines()[0].category, "timing");
            EXPECT_EQ(log.Lines()[0].text, "Build GUI : 12 ms");
        }
    }
}
