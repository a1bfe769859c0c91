#include "platform/ThreadName.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Orvessa::Platform;

namespace {

std::string NameOnFreshThread(std::string_view name)
{
    std::string result;
    std::thread worker([&] {
        SetCurrentThreadName(name);
        result = GetCurrentThreadName();
    });
    worker.join();
    return result;
}

} // namespace

TEST(ThreadName, NamesTheCallingThreadAndCutsLongNames)
{
    struct Case
    {
        std::string name, expected;
    };
    const Case cases[] = {
        { "OutputMidiMgr", "OutputMidiMgr" },
        { "exactly15bytes!", "exactly15bytes!" },
        { "a name longer than fifteen bytes", "a name longer t" },
        // "é" takes two bytes; the 15th byte would split it.
        { "abcdefghijklmn\xC3\xA9xyz", "abcdefghijklmn" },
        { std::string("cut\0here", 8), "cut" },
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameOnFreshThread(c.name), c.expected) << c.name;
}
