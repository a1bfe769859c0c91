#include "wrapperlib/src/VST3/TarsynController.h"

#include "wrapperlib/src/Params/ParamListenerRegistry.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace Orvessa;
using namespace Orvessa::WrapperLib;
using namespace Steinberg;
using ::testing::HasSubstr;

namespace {

constexpr uint32_t kLookupInternal = kInternalParamFlag;

class RecordingListener : public IParamListener
{
public:
    void OnParamChanged(uint32_t id, const ParamValue& value, uint32_t origin) override
    {
        mChanges.push_back({ id, value.IsFloat() ? value.GetFloat() : -1.0f, origin });
    }
    struct Change
    {
        uint32_t id;
        float value;
        uint32_t origin;
    };
    std::vector<Change> mChanges;
};

// A controller whose slots hold a few hand-made parameters: slot 0 has two host-visible and
// two internal ones (the second holding bytes), slot 1 one of each.
class ParamLookup : public ::testing::Test
{
protected:
    ParamLookup()
        : mController(new Tarsyn::TarsynController("libCtrlLookup.so"), false)
    {
        ParamListenerRegistry* registry = &mController->GetListenerRegistry();
        MappingTools::PotardMappingValue mapping;
        Vst::ParameterContainer& host = mController->GetHostParameters(kLiveRecords);
        host.addParameter(new VstParam(0, false, "Cutoff", "", 1, 0.25f, &NoItems(), 0, mapping, registry));
        host.addParameter(new VstParam(1, true, "Wave", "", 1, 0.0f, &mWaves, 0, mapping, registry));

        SlotRecord& slot0 = mController->GetSlotRecord(kLiveRecords, 0);
        slot0.mInternalParameters.push_back(
            std::make_unique<InternalParam>(kLookupInternal | 0, "MIDI Assign", false, &NoItems(), "", 0.5f, registry));
        slot0.mInternalParameters.push_back(
            std::make_unique<InternalParam>(kLookupInternal | 1, "MidiControllerName", false, &NoItems(), "", 0.0f, registry));
        const char bytes[] = "Corvel";
        slot0.mInternalParameters[1]->MutableValue().SetData(bytes, sizeof(bytes));
        for (auto& param : slot0.mInternalParameters)
            param->UpdateValue(ParamValue(param->GetValue()), 2, kNotifyNobody);
        slot0.mInternalParameters[0]->MutableValue().SetFloat(0.5f);

        SlotRecord& slot1 = mController->GetSlotRecord(kLiveRecords, 1);
        slot1.mVstParameters.emplace_back(
            new VstParam(1000000, false, "Part Volume", "", 1, 0.75f, &NoItems(), 0, mapping, registry));
        slot1.mVstParameters[0]->MutableValue().SetFloat(0.75f);
        slot1.mInternalParameters.push_back(
            std::make_unique<InternalParam>(kLookupInternal | 1000000, "Part CPU", false, &NoItems(), "", 0.0f, registry));

        ReservedParamIds& ids = mController->GetReservedIds(kLiveRecords, 0);
        ids.mMandatory[9] = 0;
        ids.mInternal[2] = kLookupInternal | 0;
    }

    const std::vector<std::string> mWaves = { "Saw", "Square", "Sine" };
    IPtr<Tarsyn::TarsynController> mController;
};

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
