#include "basictools/stlutils/VersionNumber.h"

#include "tests/support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using Orvessa::VersionNumber;

TEST(VersionNumber, ParsesUpToThreeNumbers)
{
    struct Case
    {
        const char* text;
        int major, minor, patch;
    };
    const Case cases[] = {
        { "4.3.4.6366", 4, 3, 4 }, { "5.2", 5, 2, 0 }, { "1..2", 1, 2, 0 },
        { "ver2.1", 0, 1, 0 },     { " 7.-1.3b", 7, -1, 3 }, { "", 0, 0, 0 },
    };
    TestSupport::LogCapture log({ "common" });
    for (const Case& c : cases)
    {
        const VersionNumber v(c.text);
        EXPECT_EQ(v, VersionNumber(c.major, c.minor, c.patch)) << c.text;
    }
    EXPECT_THAT(log.Texts("notice"),
                ::testing::ElementsAre("Version provided with more than 3 numbers. Be careful, comparison is only "
                                       "performed on the 3 first numbers",
                                       "Empty version"));
}

TEST(VersionNumber, OrdersFieldByField)
{
    EXPECT_LT(VersionNumber("1.2.3"), VersionNumber("1.10.0"));
    EXPECT_GT(VersionNumber("2.0.0"), VersionNumber("1.99.99"));
    EXPECT_EQ(VersionNumber("1.2"), VersionNumber("1.2.0"));
    EXPECT_LT(VersionNumber("1.2.3"), VersionNumber("1.2.4"));
    EXPECT_FALSE(VersionNumber("1.2.3") < VersionNumber("1.2.3"));
}
