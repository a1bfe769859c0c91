#include "platform/ExecutablePath.h"

#include <gtest/gtest.h>

#include <filesystem>

using Orvessa::Platform::GetExecutablePath;

TEST(ExecutablePath, ReportsThisProgramOrTheSizeNeeded)
{
    char buffer[4096];
    uint32_t size = sizeof(buffer);
    ASSERT_EQ(GetExecutablePath(buffer, &size), 0);
    const std::string path = buffer;
    EXPECT_EQ(path, std::filesystem::canonical("/proc/self/exe").string());
    EXPECT_EQ(std::filesystem::path(path).filename(), "test_platform");

    uint32_t small = 4;
    EXPECT_EQ(GetExecutablePath(buffer, &small), -1);
    EXPECT_EQ(small, path.size() + 1);
    EXPECT_EQ(GetExecutablePath(buffer, nullptr), -1);
}
