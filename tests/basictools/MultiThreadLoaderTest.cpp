#include "basictools/MultiThreadLoader.h"

#include "basictools/logging/CLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>

using Orvessa::MultiThreadLoader;

namespace {

struct RecordingOutput : CLog::Output
{
    std::vector<std::string> lines;
    void WriteLine(const std::string& line) override { lines.push_back(line); }
};

// A loader whose LoadItem runs a test-supplied function and counts its calls per process.
class TestLoader : public MultiThreadLoader
{
public:
    explicit TestLoader(std::function<int32_t(const std::string&)> load) : mLoad(std::move(load)) {}

    static inline std::atomic<int> calls { 0 };

protected:
    int32_t LoadItem(void* argument) override
    {
        ++calls;
        if (argument != nullptr)
            *static_cast<std::string*>(argument) = currentName;
        return mLoad(currentName);
    }

private:
    std::function<int32_t(const std::string&)> mLoad;
};

// Waits until the flag is set, for at most two seconds; true when it was set.
bool WaitFor(const std::atomic<bool>& flag)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!flag.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag.load();
}

// Names are remembered for the whole process, so each run of a test asks for fresh ones.
std::string FreshName(const std::string& base)
{
    static std::atomic<int> counter { 0 };
    return base + "-" + std::to_string(++counter) + ".xml";
}

} // namespace

TEST(MultiThreadLoader, SameNameFromTwoThreadsLoadsOnce)
{
    TestLoader::calls = 0;
    std::atomic<bool> secondAsking { false };
    TestLoader first([&](const std::string&) {
        // Stay inside the load until the other thread is about to ask for the same name.
        WaitFor(secondAsking);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return 7;
    });
    TestLoader second([](const std::string&) { return 9; });

    const std::string name = FreshName("shared");
    int32_t firstStatus = 0;
    int32_t secondStatus = 0;
    std::atomic<bool> firstStarted { false };
    std::thread a([&] {
        firstStarted = true;
        firstStatus = first.Load(name, nullptr);
    });
    ASSERT_TRUE(WaitFor(firstStarted));
    // The second thread asks only once the first is inside LoadItem.
    for (int i = 0; i < 2000 && TestLoader::calls.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread b([&] {
        secondAsking = true;
        secondStatus = second.Load(name, nullptr);
    });
    a.join();
    b.join();

    EXPECT_EQ(TestLoader::calls.load(), 1);
    EXPECT_EQ(firstStatus, 7);
    EXPECT_EQ(secondStatus, 7);
}

TEST(MultiThreadLoader, DifferentNamesLoadConcurrently)
{
    std::atomic<bool> aLoading { false };
    std::atomic<bool> bLoading { false };
    std::atomic<bool> aSawB { false };
    TestLoader loaderA([&](const std::string&) {
        aLoading = true;
        aSawB = WaitFor(bLoading);
        return 1;
    });
    TestLoader loaderB([&](const std::string&) {
        bLoading = true;
        WaitFor(aLoading);
        return 1;
    });
    std::thread a([&] { loaderA.Load(FreshName("first"), nullptr); });
    std::thread b([&] { loaderB.Load(FreshName("second"), nullptr); });
    a.join();
    b.join();
    EXPECT_TRUE(aSawB.load());
}

TEST(MultiThreadLoader, StatusIsKeptUnlessItIsZero)
{
    TestLoader::calls = 0;
    std::string seenName;
    int32_t next = 0;
    TestLoader loader([&](const std::string&) { return next; });
    const std::string name = FreshName("retry");

    EXPECT_EQ(loader.Load(name, &seenName), 0);
    EXPECT_EQ(seenName, name);
    next = 5;
    EXPECT_EQ(loader.Load(name, nullptr), 5);
    next = 6;
    TestLoader other([](const std::string&) { return 8; });
    EXPECT_EQ(other.Load(name, nullptr), 5);
    EXPECT_EQ(loader.Load(name, nullptr), 5);
    EXPECT_EQ(TestLoader::calls.load(), 2);
}

TEST(MultiThreadLoader, ThrowingLoadGivesStatusTwoForeverAndLogsOnce)
{
    RecordingOutput sink;
    std::ostringstream discard;
    std::streambuf* saved = std::cout.rdbuf(discard.rdbuf());
    CLog::GetInstance()->SetConsoleOutput(true);
    CLog::GetInstance()->SetOutput(&sink);

    TestLoader::calls = 0;
    const std::string broken = FreshName("broken");
    const std::string odd = FreshName("odd");
    TestLoader standard([](const std::string&) -> int32_t { throw std::runtime_error("bad node"); });
    TestLoader other([](const std::string&) -> int32_t { throw 42; });
    EXPECT_EQ(standard.Load(broken, nullptr), 2);
    EXPECT_EQ(standard.Load(broken, nullptr), 2);
    EXPECT_EQ(other.Load(broken, nullptr), 2);
    EXPECT_EQ(other.Load(odd, nullptr), 2);
    EXPECT_EQ(other.Load(odd, nullptr), 2);

    CLog::GetInstance()->SetOutput(nullptr);
    CLog::GetInstance()->SetConsoleOutput(false);
    std::cout.rdbuf(saved);

    EXPECT_EQ(TestLoader::calls.load(), 2);
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_NE(sink.lines[0].find("| description | error   | [XML] Error on parse file " + broken + " : bad node\n"),
              std::string::npos)
        << sink.lines[0];
    EXPECT_NE(sink.lines[1].find("| error   | [XML] Error on parse file " + odd + "\n"), std::string::npos)
        << sink.lines[1];
}
