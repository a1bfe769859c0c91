// The performance probe: the manager hears the whole milliseconds even when "timing" is not
// logged, and a probe without a manager only logs.

#include "duzezeroduzoze/src/Performance/ScopedTimer.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace ScopedTimerTest {

using namespace std::chrono_literals;
using Orvessa::DuzeZeroduzOze::Performance::IPerformanceManager;
using Orvessa::DuzeZeroduzOze::Performance::ScopedTimer;

struct Recorded
{
    std::string name;
    std::string unit;
    float value;
};

class RecordingManager : public IPerformanceManager
{
public:
    void RecordMeasurement(const char* name, const char* unit, float value) override
    {
        mRecords.push_back({ name, unit, value });
    }
    bool IsActive() const override { return true; }
    bool PushStatistics(const Orvessa::WrapperLib::SMixerStatistics&) override { return true; }
    std::vector<Recorded> mRecords;
};

class FixedTimer : public ScopedTimer
{
public:
    FixedTimer(const char* label, IPerformanceManager* manager, int32_t level, std::chrono::nanoseconds duration)
        : ScopedTimer(label, manager, level)
        , mDuration(duration)
    {
    }
    ~FixedTimer() override { SetEnd(GetStart() + mDuration); }

private:
    std::chrono::nanoseconds mDuration;
};

} // namespace ScopedTimerTest

using namespace ScopedTimerTest;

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
        { "manager and log", true, Orvessa::CLog::kError, true },
        { "manager while timing is quiet", true, Orvessa::CLog::kDebug, false },
        { "log only", false, Orvessa::CLog::kError, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        RecordingManager manager;
        TestSupport::LogCapture log;
        {
            const FixedTimer timer("Build GUI", c.withManager ? &manager : nullptr, c.level, 12800us);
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
