#include "processorsdk/tools/OutputPacketManager.h"

#include "basictools/logging/CLog.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

using namespace Orvessa::Processor;

namespace {

// A fresh logger that writes to the console (captured here) and records its lines.
class LogLines : public CLog::Output
{
public:
    LogLines() : mSavedStdout(std::cout.rdbuf(mStdout.rdbuf()))
    {
        CLog::DestroyInstance();
        CLog::GetInstance()->SetConsoleOutput(true);
        CLog::GetInstance()->SetOutputColors(false);
        CLog::GetInstance()->SetOutput(this);
    }
    ~LogLines() override
    {
        CLog::GetInstance()->SetOutput(nullptr);
        CLog::DestroyInstance();
        std::cout.rdbuf(mSavedStdout);
    }
    void WriteLine(const std::string& line) override { lines.push_back(line); }

    std::vector<std::string> lines;

private:
    std::ostringstream mStdout;
    std::streambuf* mSavedStdout;
};

} // namespace

TEST(OutputPacketManager, SixtyFourPacketsAreDeliveredAndTheRestCounted)
{
    OutputPacketManager<ParameterPacket> queue;
    for (uint32_t i = 0; i < 64; ++i)
        EXPECT_TRUE(queue.Push(i, static_cast<float>(i) / 64.0f));
    EXPECT_FALSE(queue.Push(1000, 1.0f));
    EXPECT_FALSE(queue.Push(1001, 1.0f));
    EXPECT_EQ(queue.DroppedCount(), 2u);

    ParameterPacket* packets = nullptr;
    int32_t count = 0;
    EXPECT_TRUE(queue.Take(packets, count));
    ASSERT_EQ(count, 64);
    ASSERT_EQ(packets, queue.Packets());
    for (uint32_t i = 0; i < 64; ++i)
    {
        EXPECT_EQ(packets[i].id, i);
        EXPECT_EQ(packets[i].reserved, 0u);
        EXPECT_EQ(packets[i].value, static_cast<float>(i) / 64.0f);
    }

    // The queue is usable again after the take; drops stay counted until reported.
    EXPECT_TRUE(queue.Push(5, 0.5f));
    EXPECT_EQ(queue.Count(), 1u);
    EXPECT_EQ(queue.DroppedCount(), 2u);
}

TEST(OutputPacketManager, DropsAreReportedOffTheAudioPathOnce)
{
    LogLines log;
    OutputPacketManager<ParameterPacket> queue;
    EXPECT_EQ(queue.ReportDropped(), 0u);
    EXPECT_TRUE(log.lines.empty());

    for (uint32_t i = 0; i < 67; ++i)
        queue.Push(i, 0.0f);
    EXPECT_TRUE(log.lines.empty()) << "a push must not log";

    EXPECT_EQ(queue.ReportDropped(), 3u);
    ASSERT_EQ(log.lines.size(), 1u);
    const std::string& line = log.lines[0];
    EXPECT_NE(line.find("| audio_engine | error   | OutputPacketManager buffer full : "), std::string::npos) << line;
    EXPECT_NE(line.find("processorsdk/tools/OutputPacketManager.h:"), std::string::npos) << line;
    EXPECT_NE(line.find("(3 packets dropped)"), std::string::npos) << line;

    EXPECT_EQ(queue.DroppedCount(), 0u);
    EXPECT_EQ(queue.ReportDropped(), 0u);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(OutputPacketManager, TakesOfAnEmptyQueueReportNothing)
{
    OutputPacketManager<ParameterPacket> queue;
    for (const ParameterPacket* slot = queue.Packets(); slot != queue.Packets() + 64; ++slot)
    {
        EXPECT_EQ(slot->id, kNoParameterId);
        EXPECT_EQ(slot->value, 0.0f);
    }

    ParameterPacket stale;
    ParameterPacket* packets = &stale;
    int32_t count = -5;
    EXPECT_FALSE(queue.Take(packets, count));
    EXPECT_EQ(packets, nullptr);
    EXPECT_EQ(count, 0);

    queue.Push(3, 0.75f);
    EXPECT_TRUE(queue.Take(packets, count));
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(queue.Take(packets, count)) << "a second take reports nothing";
    EXPECT_EQ(packets, nullptr);
    EXPECT_EQ(count, 0);
}

TEST(OutputPacketManager, DataPackets)
{
    OutputPacketManager<DataPacket> queue;
    EXPECT_EQ(queue.Packets()[63].id, kNoParameterId);
    EXPECT_EQ(queue.Packets()[63].data, nullptr);

    const char text[] = "tip";
    queue.Push(7268, sizeof text, text);
    DataPacket* packets = nullptr;
    int32_t count = 0;
    EXPECT_TRUE(queue.Take(packets, count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(packets[0].id, 7268u);
    EXPECT_EQ(packets[0].size, sizeof text);
    EXPECT_EQ(packets[0].data, text);
}

TEST(OutputPacketManager, PushAndTakeNeverAllocate)
{
    OutputPacketManager<ParameterPacket> queue;
    ParameterPacket* packets = nullptr;
    int32_t count = 0;
    EXPECT_NO_ALLOCATION({
        for (uint32_t i = 0; i < 100; ++i)
            queue.Push(i, 0.5f);
        queue.Take(packets, count);
    });
    EXPECT_EQ(count, 64);
}
