#include "basictools/CException.h"

#include <gtest/gtest.h>

using Orvessa::CException;

TEST(CException, ComposesMessageFileAndLine)
{
    struct Case { const char* message; const char* file; int line; const char* expected; };
    const Case cases[] = {
        { "Node missing", "/src/a.cpp", 118, "Node missing(/src/a.cpp:118)" },
        { "", "a", 7, "(a:7)" },
        { "m", "f(1):x", 0, "m(f(1):x:0)" },
        { "neg", "f", -3, "neg(f:-3)" },
    };
    for (const Case& c : cases)
        EXPECT_STREQ(CException(c.message, c.file, c.line).what(), c.expected);
}

TEST(CException, CopyAndBaseHandlerSeeTheSameText)
{
    try
    {
        ORV_THROW("boom");
    }
    catch (const std::exception& e)
    {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("boom(", 0), 0u);
        EXPECT_NE(text.find("CExceptionTest.cpp:"), std::string::npos);
        const CException copy = dynamic_cast<const CException&>(e);
        EXPECT_STREQ(copy.what(), e.what());
    }
}
