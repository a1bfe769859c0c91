// Creating an instance for the host never lets an exception out of the library: a constructor
// that throws is logged and reported as null.

#include "basictools/CException.h"
#include "engine/entry/GuardedCreate.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Orvessa::Processor;

namespace {

// Answers nothing; only its construction matters here.
struct QuietInstance : IProcessor
{
    const Info_V4* GetInfo() override { return nullptr; }
    void* GetExtension() override { return nullptr; }
    bool SetSampleRate(float*) override { return false; }
    bool Init(IProcessorHandler*) override { return false; }
    bool Reset() override { return false; }
    bool Activate() override { return false; }
    bool Deactivate() override { return false; }
    bool GetParameterValue(uint32_t, float&) override { return false; }
    bool SetParameterValue(uint32_t, float) override { return false; }
    bool GetParameterData(uint32_t, void*, uint32_t&) override { return false; }
    bool SetParameterData(uint32_t, const void*, const uint32_t*) override { return false; }
    bool GetParameterInfo(uint32_t, ParameterInfo*) override { return false; }
    bool GetParameterInfoByIndex(uint32_t, uint32_t&, ParameterInfo*) override { return false; }
};

struct ThrowsOurException : QuietInstance
{
    ThrowsOurException() { ORV_THROW("the modules declare 7101 parameters"); }
};

struct ThrowsSomethingElse : QuietInstance
{
    ThrowsSomethingElse() { throw 42; }
};

} // namespace

TEST(GuardedCreate, AConstructorsExceptionBecomesALoggedFailure)
{
    TestSupport::LogCapture log;
    EXPECT_EQ(CreateGuarded<ThrowsOurException>("Test engine"), nullptr);
    EXPECT_EQ(CreateGuarded<ThrowsSomethingElse>("Test engine"), nullptr);

    const auto errors = log.Texts("error");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Cannot create Test engine: the modules declare 7101 parameters"), std::string::npos)
        << errors[0];
    EXPECT_NE(errors[1].find("Cannot create Test engine: unknown error"), std::string::npos) << errors[1];
}

TEST(GuardedCreate, AnInstanceThatBuildsIsHandedOver)
{
    TestSupport::LogCapture log;
    std::unique_ptr<IProcessor> instance(CreateGuarded<QuietInstance>("Test engine"));
    EXPECT_NE(instance, nullptr);
    EXPECT_TRUE(log.Texts("error").empty());
}
