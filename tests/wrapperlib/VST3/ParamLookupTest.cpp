#include "wrapperlib/VST3/ControllerTestSupport.h"
#include "wrapperlib/VST3/RecordingComponentHandler.h"

#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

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

TEST_F(ParamLookup, MpeSettingsFollowTheirMandatoryParameters)
{
    SlotRecord& slot0 = mController->GetSlotRecord(kLiveRecords, 0);
    ParamListenerRegistry* registry = &mController->GetListenerRegistry();
    const char* names[] = { "MPE_Enabled", "MPE_GlobalChannel", "MPE_NoteChannelsNb", "MPE_SlideCC" };
    for (uint32_t row = 0; row < 4; ++row)
    {
        const uint32_t id = kLookupInternal | (2 + row);
        slot0.mInternalParameters.push_back(std::make_unique<InternalParam>(id, names[row], false, &NoItems(), "", 0.0f, registry));
        mController->GetReservedIds(kLiveRecords, 0).mMandatory[44 + row] = id;
    }
    struct Case
    {
        uint32_t row;
        float value;
        bool enabled;
        int32_t globalChannel;
        int32_t noteChannels;
        int32_t slideCC;
    };
    // Each case changes one setting from the one before.
    const Case cases[] = {
        { 0, 0.5f, true, 0, 15, 74 },   { 0, 0.49f, false, 0, 15, 74 }, { 1, 0.51f, false, 15, 15, 74 },
        { 1, 0.5f, false, 0, 15, 74 },  { 2, 0.0f, false, 0, 1, 74 },   { 2, 0.5f, false, 0, 8, 74 },
        { 2, 1.0f, false, 0, 15, 74 },  { 3, 0.0f, false, 0, 15, 0 },   { 3, 0.5f, false, 0, 15, 60 },
        { 3, 1.0f, false, 0, 15, 119 },
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::string(names[test.row]) + " " + std::to_string(test.value));
        slot0.mInternalParameters[2 + test.row]->MutableValue().SetFloat(test.value);
        EXPECT_TRUE(mController->UpdateMpeSettings(kLookupInternal | (2 + test.row)));
        const BaseController::SMpeSettings& mpe = mController->GetMpeSettings();
        EXPECT_EQ(mpe.mEnabled, test.enabled);
        EXPECT_EQ(mpe.mGlobalChannel, test.globalChannel);
        EXPECT_EQ(mpe.mNoteChannels, test.noteChannels);
        EXPECT_EQ(mpe.mSlideCC, test.slideCC);
        // The same value again changes nothing.
        EXPECT_FALSE(mController->UpdateMpeSettings(kLookupInternal | (2 + test.row)));
    }
    EXPECT_FALSE(mController->UpdateMpeSettings(0));
}

TEST_F(ParamLookup, ARenameRestoresTheDescribedNameAndTellsTheHostOnce)
{
    constexpr uint32_t kInstrument = 900;
    ParameterDescriptors& descriptors = InstrumentParamDescArray::GetInstance()->AddInstrument(kInstrument);
    descriptors.Reserve(1, 0);
    ParamDescriptor cutoff;
    cutoff.mName = "Cutoff";
    descriptors.AddDescriptor(ParameterDescriptors::kVst, cutoff, 0);
    mController->GetSlotRecord(kLiveRecords, 0).mInstrumentId = kInstrument;
    ControllerTest::RecordingComponentHandler host;
    mController->setComponentHandler(&host);
    mController->MarkInitialised(true);

    mController->SetParamName(0, "Brightness");
    EXPECT_EQ(mController->GetParamObject(0)->GetName(), "Brightness");
    mController->SetParamName(0, "Brightness");
    mController->SetParamName(0, "");
    EXPECT_EQ(mController->GetParamObject(0)->GetName(), "Cutoff");
    const std::string restart = "restart " + std::to_string(Vst::kParamTitlesChanged);
    EXPECT_THAT(host.mEvents, ::testing::ElementsAre(restart, restart));

    // Internal parameters have no host title.
    host.mEvents.clear();
    mController->SetParamName(kLookupInternal | 0, "Learn");
    EXPECT_EQ(mController->GetParamObject(kLookupInternal | 0)->GetName(), "Learn");
    EXPECT_TRUE(host.mEvents.empty());

    mController->setComponentHandler(nullptr);
    InstrumentParamDescArray::GetInstance()->RemoveInstrument(kInstrument);
}
