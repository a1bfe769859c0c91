#include "wrapperlib/VST3/ControllerTestSupport.h"

#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace Orvessa;
using namespace Orvessa::WrapperLib;
using namespace Steinberg;
using ::testing::HasSubstr;

namespace {

using ParamLookup = ControllerTest::HandMadeParameters;
using ControllerTest::RecordingListener;
constexpr uint32_t kLookupInternal = ControllerTest::kInternalBit;

} // namespace

TEST_F(ParamLookup, FindsParametersByIdInEverySlotAndLogsTheMissingOnes)
{
    struct Case
    {
        uint32_t id;
        const char* name; // null: not found
        bool logged;
    };
    const Case cases[] = {
        { 0, "Cutoff", false },
        { 1, "Wave", false },
        { kLookupInternal | 0, "MIDI Assign", false },
        { kLookupInternal | 1, "MidiControllerName", false },
        { 1000000, "Part Volume", false },
        { kLookupInternal | 1000000, "Part CPU", false },
        { 2, nullptr, true },
        { kLookupInternal | 2, nullptr, true },
        { 1000001, nullptr, true },
        { 2000000, nullptr, true },
        { 3000000, nullptr, true },
        { kNoParamId, nullptr, false },
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.id);
        TestSupport::LogCapture log;
        const BaseParameter* found = mController->GetParamObject(test.id);
        EXPECT_EQ(found != nullptr ? found->GetName() : "", test.name != nullptr ? test.name : "");
        EXPECT_EQ(!log.Texts("error").empty(), test.logged);
    }

    TestSupport::LogCapture log;
    ASSERT_EQ(mController->GetParamObject(2), nullptr);
    ASSERT_FALSE(log.Texts("error").empty());
    const std::string text = log.Texts("error").front();
    EXPECT_THAT(text, HasSubstr("Param not found (wrong id) "));
    EXPECT_THAT(text, HasSubstr("[LOG] ## inSlotData.mVstParameters->getParameterCount() = 2"));
    EXPECT_THAT(text, HasSubstr("[LOG] ## inSlotData.mSlot->mInternalParameters.size() = 2"));
}

TEST_F(ParamLookup, InterfaceLookupsThrowNamingWhatIsMissing)
{
    TestSupport::LogCapture log;
    EXPECT_EQ(mController->GetParamInterface(0)->GetName(), "Cutoff");
    try
    {
        mController->GetParamInterface(12);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_STREQ(error.what(), "ParamInterface 12 not found");
    }
    EXPECT_THAT(log.Texts("error"), ::testing::Contains(::testing::StartsWith("paraminterface is null ")));

    try
    {
        mController->GetReservedVstParamInterface(3, 0);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_STREQ(error.what(), "ParamInterface for reserved vst VST_ProgramChange_0 not found");
    }
    try
    {
        mController->GetReservedInternalParamInterface(7, 0);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_STREQ(error.what(), "ParamInterface for reserved internal MIDI Controller not found");
    }
    EXPECT_EQ(mController->GetReservedInternalParamInterface(2, 0)->GetName(), "MIDI Assign");
    EXPECT_EQ(mController->GetMandatoryParamInterface(9, 0)->GetName(), "Cutoff");
    // A mandatory parameter the instrument lacks is simply absent.
    EXPECT_EQ(mController->GetMandatoryParamInterface(10, 0), nullptr);
}

TEST_F(ParamLookup, ReservedIdsAreAnsweredOnlyInsideTheirTables)
{
    EXPECT_EQ(mController->GetMandatoryParamId(9, 0), std::optional<uint32_t>(0));
    EXPECT_EQ(mController->GetMandatoryParamId(9, 1), std::nullopt);
    EXPECT_EQ(mController->GetMandatoryParamId(69, 0), std::nullopt);
    EXPECT_EQ(mController->GetMandatoryParamId(9, 3), std::nullopt);
    EXPECT_EQ(mController->GetReservedInternalParamId(2, 0), std::optional<uint32_t>(kLookupInternal | 0));
    EXPECT_EQ(mController->GetReservedInternalParamId(25, 0), std::nullopt);
    EXPECT_EQ(mController->GetReservedVstParamId(34, 0), std::nullopt);
    EXPECT_TRUE(mController->HasReservedInternalParam(2, 0));
    EXPECT_FALSE(mController->HasReservedInternalParam(2, 2));
    EXPECT_FALSE(mController->HasReservedVstParam(3, 0));
}

TEST_F(ParamLookup, AListenerIsRegisteredOnceAndToldOfChanges)
{
    RecordingListener listener;
    const auto [param, registered] = mController->AddParamListener(0, &listener);
    EXPECT_EQ(param->GetName(), "Cutoff");
    EXPECT_TRUE(registered);
    EXPECT_FALSE(mController->AddParamListener(0, &listener).second);
    EXPECT_FALSE(mController->AddParamListener(0, nullptr).second);

    mController->GetListenerRegistry().NotifyParamListeners(0, ParamValue(0.5f), 2);
    ASSERT_EQ(listener.mChanges.size(), 1u);
    EXPECT_EQ(listener.mChanges[0].value, 0.5f);

    // Through the reserved table: mandatory 9 is the same id; removal ends the notices.
    mController->AddMandatoryParamListener(9, 0, &listener);
    mController->RemoveMandatoryParamListener(9, 0, &listener);
    mController->GetListenerRegistry().NotifyParamListeners(0, ParamValue(0.75f), 2);
    EXPECT_EQ(listener.mChanges.size(), 1u);
    EXPECT_TRUE(mController->AddParamListener(0, &listener).second);

    mController->AddReservedInternalParamListener(2, 0, &listener);
    EXPECT_TRUE(mController->GetListenerRegistry().IsRegistered(kLookupInternal | 0, &listener));
    mController->RemoveReservedInternalParamListener(2, 0, &listener);
    EXPECT_FALSE(mController->GetListenerRegistry().IsRegistered(kLookupInternal | 0, &listener));
}

TEST_F(ParamLookup, ValuesDataAndInfoAnswerNeutrallyForWhatIsNotThere)
{
    TestSupport::LogCapture log;
    EXPECT_EQ(mController->GetParamValue(kLookupInternal | 0), 0.5f);
    EXPECT_EQ(mController->GetParamValue(1000000), 0.75f);
    EXPECT_EQ(mController->GetParamValue(kNoParamId), -1.0f);
    EXPECT_EQ(mController->GetParamValue(kLookupInternal | 1), -1.0f);
    EXPECT_EQ(mController->GetParamValue(7), -1.0f);

    size_t size = 99;
    const void* data = &size;
    ASSERT_TRUE(mController->GetParamData(kLookupInternal | 1, size, data));
    EXPECT_EQ(size, 7u);
    EXPECT_STREQ(static_cast<const char*>(data), "Corvel");
    // Index 1 without bit 31 is the host-visible "Wave", which holds no bytes.
    EXPECT_FALSE(mController->GetParamData(1, size, data));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(data, nullptr);
    EXPECT_FALSE(mController->GetParamData(kLookupInternal | 5, size, data));
    EXPECT_FALSE(mController->GetParamData(kLookupInternal | 3000000, size, data));

    bool discrete = false;
    uint32_t items = 0;
    std::string name;
    ASSERT_TRUE(mController->GetParamInfo(1, discrete, items, name));
    EXPECT_TRUE(discrete);
    EXPECT_EQ(items, 3u);
    EXPECT_EQ(name, "Wave");
    ASSERT_TRUE(mController->GetParamInfo(1000000, discrete, items, name));
    EXPECT_EQ(name, "Part Volume");
    EXPECT_FALSE(mController->GetParamInfo(kLookupInternal | 0, discrete, items, name));
    EXPECT_FALSE(mController->GetParamInfo(2, discrete, items, name));
    EXPECT_EQ(name, "Part Volume");
}
