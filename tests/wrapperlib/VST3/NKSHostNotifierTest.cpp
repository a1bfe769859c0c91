// The NKS host notifier: notifications through a VST3 host's extension or a VST2 host's
// callback, and its answers to a host's reads, size questions and writes.

#include "wrapperlib/src/VST3/NKSHostNotifier.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace NKSHostNotifierTest {

using Orvessa::NKSHostNotifier;

struct Call
{
    int32_t mOpcode;
    int32_t mIndex;
    intptr_t mValue;
    std::vector<uint8_t> mPayload;
};

// A VST2 host: answers the vendor-calls question and the notifications as told.
struct Vst2Host
{
    intptr_t mVendorCallsAnswer = 1;
    intptr_t mNotificationAnswer = 1;
    std::vector<Call> mCalls;
};
Vst2Host gVst2Host;

intptr_t Vst2Callback(vst2::SEffect* /*effect*/, int32_t opcode, int32_t index, intptr_t value, void* ptr, float /*opt*/)
{
    Call call { opcode, index, value, {} };
    if (opcode == vst2::audioMasterVendorSpecific)
    {
        const auto* bytes = static_cast<const uint8_t*>(ptr);
        call.mPayload.assign(bytes, bytes + value);
    }
    gVst2Host.mCalls.push_back(call);
    if (opcode == vst2::audioMasterCanDo)
        return std::strcmp(static_cast<const char*>(ptr), "NIMKPIVendorSpecificCallbacks") == 0 ? gVst2Host.mVendorCallsAnswer : 0;
    return opcode == vst2::audioMasterVendorSpecific ? gVst2Host.mNotificationAnswer : 0;
}

class Vst3Extension : public nks::INKSHostExtension
{
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::int32 PLUGIN_API VendorSpecific(Steinberg::int32 index, Steinberg::int32 size, void* payload) override
    {
        const auto* bytes = static_cast<const uint8_t*>(payload);
        mCalls.push_back({ 0, index, size, std::vector<uint8_t>(bytes, bytes + size) });
        return mAnswer;
    }
    Steinberg::int32 mAnswer = 1;
    std::vector<Call> mCalls;
};

class NKSNotifier : public ::testing::Test
{
protected:
    NKSNotifier() { gVst2Host = Vst2Host {}; }
    vst2::SEffect mEffect;
    NKSHostNotifier mNotifier;
};

} // namespace NKSHostNotifierTest

using namespace NKSHostNotifierTest;

TEST_F(NKSNotifier, WithoutAHostNothingIsSentAndNothingCalled)
{
    EXPECT_FALSE(mNotifier.SendMessage20(1, 2));
    EXPECT_FALSE(mNotifier.SendMessage19(1, 2));
    EXPECT_FALSE(mNotifier.SendMessage22(7));
    mNotifier.SetVst2Host(nullptr, Vst2Callback);
    EXPECT_FALSE(mNotifier.SendMessage22(7)) << "a callback without its effect";
    EXPECT_TRUE(gVst2Host.mCalls.empty());
}

TEST_F(NKSNotifier, AVst2HostGetsTheNotificationOnlyWhenItTakesVendorCalls)
{
    mNotifier.SetVst2Host(&mEffect, Vst2Callback);
    ASSERT_TRUE(mNotifier.SendMessage20(3, 4));
    ASSERT_EQ(gVst2Host.mCalls.size(), 2u);
    EXPECT_EQ(gVst2Host.mCalls[0].mOpcode, vst2::audioMasterCanDo);
    const Call& sent = gVst2Host.mCalls[1];
    EXPECT_EQ(sent.mOpcode, 35);
    EXPECT_EQ(static_cast<uint32_t>(sent.mIndex), 0x4B490014u);
    EXPECT_EQ(sent.mPayload, (std::vector<uint8_t> { 3, 4 }));

    gVst2Host.mNotificationAnswer = 2;
    EXPECT_FALSE(mNotifier.SendMessage19(1, 1)) << "only an answer of exactly 1 counts";

    gVst2Host = Vst2Host {};
    gVst2Host.mVendorCallsAnswer = 0;
    EXPECT_FALSE(mNotifier.SendMessage22(9));
    ASSERT_EQ(gVst2Host.mCalls.size(), 1u);
    EXPECT_EQ(gVst2Host.mCalls[0].mOpcode, vst2::audioMasterCanDo);
}

TEST_F(NKSNotifier, AVst3ExtensionTakesPrecedenceAndAnyNonZeroAnswerCounts)
{
    Vst3Extension extension;
    extension.mAnswer = 5;
    mNotifier.SetVst2Host(&mEffect, Vst2Callback);
    mNotifier.SetVst3HostExtension(&extension);
    EXPECT_TRUE(mNotifier.SendMessage22(9));
    ASSERT_EQ(extension.mCalls.size(), 1u);
    EXPECT_EQ(static_cast<uint32_t>(extension.mCalls[0].mIndex), 0x4B490016u);
    EXPECT_EQ(extension.mCalls[0].mPayload, std::vector<uint8_t> { 9 });
    EXPECT_TRUE(gVst2Host.mCalls.empty());
    extension.mAnswer = 0;
    EXPECT_FALSE(mNotifier.SendMessage19(1, 2));
}

TEST_F(NKSNotifier, AnswersTheHostsReadsAndSizeQuestions)
{
    struct Case
    {
        uint32_t index;
        int32_t result;
        std::vector<uint8_t> written; // empty: nothing written
    };
    const std::vector<uint8_t> none;
    // Little-endian values, and the descriptors: an 8-byte size, then the writable byte.
    const std::vector<Case> cases = {
        { 0x4E49000C, 1, { 3, 0, 0, 0 } },
        { 0x4E49000D, 1, { 0, 0, 0, 0 } },
        { 0x4E49001C, 1, { 1 } },
        { 0x4E490020, 1, { 2, 0, 0, 0, 0, 0, 0, 0 } },
        { 0x4E490016, 0, none },
        { 0x4E69000C, 1, { 4, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { 0x4E69000D, 1, { 4, 0, 0, 0, 0, 0, 0, 0, 1 } },
        { 0x4E690016, 1, { 1, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { 0x4E69001C, 1, { 1, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { 0x4E690020, 1, { 8, 0, 0, 0, 0, 0, 0, 0, 1 } },
        { 0x4E690021, 0, none },
        { 0x4B49000C, 0, none },
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> buffer(16, 0xEE);
        EXPECT_EQ(mNotifier.HandleVendorSpecific(static_cast<int32_t>(c.index), 0, buffer.data()), c.result)
            << std::hex << c.index;
        for (std::size_t i = 0; i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], i < c.written.size() ? c.written[i] : 0xEE) << std::hex << c.index << " byte " << i;
    }
    // Without a pointer a read is refused; a size question is still answered.
    EXPECT_EQ(mNotifier.HandleVendorSpecific(0x4E490020, 0, nullptr), 0);
    EXPECT_EQ(mNotifier.HandleVendorSpecific(0x4E49000C, 0, nullptr), 0);
    EXPECT_EQ(mNotifier.HandleVendorSpecific(0x4E690020, 0, nullptr), 1);
}

TEST_F(NKSNotifier, TheHostSetsTheViewModeAndTellsItsVersion)
{
    struct Case
    {
        int32_t mode;
        const char* line;
    };
    for (const Case& c : { Case { 1, "Set the plugin to big view\n" }, Case { 2, "Set the plugin to compact view\n" },
                           Case { 0, "Set the plugin to not embedded view\n" },
                           Case { 3, "Set the plugin to not embedded view\n" } })
    {
        testing::internal::CaptureStdout();
        EXPECT_EQ(mNotifier.HandleVendorSpecific(0x6E69000D, 4, const_cast<int32_t*>(&c.mode)), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        EXPECT_TRUE(mNotifier.TakeViewModeChanged());
        EXPECT_FALSE(mNotifier.TakeViewModeChanged()) << "a one-shot signal";
    }

    const int32_t mode = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(mNotifier.HandleVendorSpecific(0x6E69000D, 8, const_cast<int32_t*>(&mode)), 0) << "wrong size";
    EXPECT_EQ(mNotifier.HandleVendorSpecific(0x6E69000D, 4, nullptr), 0) << "no pointer";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(mNotifier.TakeViewModeChanged());

    uint64_t version = 12345678901ull;
    testing::internal::CaptureStdout();
    EXPECT_EQ(mNotifier.HandleVendorSpecific(0x6E690020, 8, &version), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Current host version is: 12345678901\n");
    EXPECT_FALSE(mNotifier.TakeViewModeChanged());
}
