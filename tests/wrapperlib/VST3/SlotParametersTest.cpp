// A slot's parameters and reserved tables made from an instrument's descriptions: the shipped
// product description in slot 0, a small hand-made instrument in the other slots.

#include "ControllerTestSupport.h"

#include "basictools/logging/DeferredLog.h"
#include "support/LogCapture.h"
#include "wrapperlib/src/OrvessaProcessor/ContentLoader.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"
#include "wrapperlib/src/VST3/ReservedParamNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using Orvessa::DeferredLog;
using namespace Orvessa::WrapperLib;
using namespace Orvessa::WrapperLib::InternalParamIds;
using ControllerTest::RecordingListener;
using ControllerTest::StartedController;

namespace {

constexpr uint32_t kSmallInstrument = 9001;
constexpr uint32_t kMissing = kNoParamId;

// VST: 0 "VST3_PitchBend", 1 "Channel1_VST3_PitchBend", 2..5 "Knob<n>", 6 "MPE_PitchBend_0";
// internal: 0 "MIDI Channel", 1 "Blob" (4 bytes), 2 "SlotActive1".
void AddSmallInstrument()
{
    ParameterDescriptors& d = InstrumentParamDescArray::GetInstance()->AddInstrument(kSmallInstrument);
    const auto add = [&d](ParameterDescriptors::ETable table, const std::string& name, ParamValue value) {
        ParamDescriptor descriptor;
        descriptor.mName = name;
        descriptor.mDefaultValue = std::move(value);
        const bool internal = table == ParameterDescriptors::kInternal;
        const uint32_t index = internal ? d.InternalCount() : d.VstCount();
        d.AddDescriptor(table, std::move(descriptor), MakeParamId(0, index, internal));
    };
    add(ParameterDescriptors::kVst, "VST3_PitchBend", ParamValue(0.5f));
    add(ParameterDescriptors::kVst, "Channel1_VST3_PitchBend", ParamValue(0.5f));
    for (int n = 2; n <= 5; ++n) add(ParameterDescriptors::kVst, "Knob" + std::to_string(n), ParamValue(0.1f * n));
    add(ParameterDescriptors::kVst, "MPE_PitchBend_0", ParamValue(0.5f));
    add(ParameterDescriptors::kInternal, "MIDI Channel", ParamValue(0.0f));
    const unsigned char bytes[4] = { 1, 2, 3, 4 };
    ParamValue blob;
    blob.SetData(bytes, sizeof bytes);
    add(ParameterDescriptors::kInternal, "Blob", std::move(blob));
    add(ParameterDescriptors::kInternal, "SlotActive1", ParamValue(1.0f));
}

class SlotParameters : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        TestSupport::LogCapture log({ "parameters" });
        InstrumentParamDescArray::GetInstance()->RemoveInstrument(kTarsynInstrumentId);
        // A document is read once per process, and again once its instrument was removed, even
        // when another suite of the program has read it before.
        ContentLoader loader(kTarsynInstrumentId, true, {});
        sLoaded = loader.Load(std::string(TARSYN_RESOURCES_DIR) + "/Tarsyn V4.xml", "Test Host") == 1;
        DeferredLog::Flush();
        InstrumentParamDescArray::GetInstance()->RemoveInstrument(kSmallInstrument);
        AddSmallInstrument();
    }
    static void TearDownTestSuite()
    {
        InstrumentParamDescArray::GetInstance()->RemoveInstrument(kSmallInstrument);
    }

    bool Create(uint32_t slot, uint32_t instrument)
    {
        SlotData data = mController->GetSlotData(slot);
        return mController->CreateSlotParameters(data, mTables, instrument);
    }
    ReservedParamIds& Row(uint32_t slot) { return mTables[slot]; }

    static inline bool sLoaded = false;
    Steinberg::IPtr<StartedController> mController { new StartedController("libCtrlSlots.so"), false };
    std::array<ReservedParamIds, kSlotCount> mTables;
};

} // namespace

TEST_F(SlotParameters, TheProductDescriptionBecomesSlotZerosHostAndInternalParameters)
{
    ASSERT_TRUE(sLoaded);
    const ParameterDescriptors& d = InstrumentParamDescArray::GetInstance()->GetDescriptors(kTarsynInstrumentId);
    ASSERT_TRUE(Create(0, kTarsynInstrumentId));

    ASSERT_GT(d.VstCount(), 0u);
    ASSERT_EQ(mController->getParameterCount(), static_cast<int32_t>(d.VstCount()));
    for (uint32_t k = 0; k < d.VstCount(); ++k)
    {
        Steinberg::Vst::ParameterInfo info {};
        ASSERT_EQ(mController->getParameterInfo(static_cast<int32_t>(k), info), Steinberg::kResultOk);
        EXPECT_EQ(info.id, k);
        EXPECT_EQ(mController->GetParamInterface(k)->GetName(), d.VstDescriptors()[k].mName);
    }
    SlotRecord& slot = mController->GetSlotRecord(kLiveRecords, 0);
    EXPECT_EQ(slot.mInstrumentId, static_cast<uint32_t>(kTarsynInstrumentId));
    ASSERT_EQ(slot.mInternalParameters.size(), d.InternalCount());
    for (uint32_t k = 0; k < d.InternalCount(); ++k)
    {
        const BaseParameter& p = *slot.mInternalParameters[k];
        EXPECT_EQ(p.GetId(), k | kInternalParamFlag);
        EXPECT_TRUE(p.GetValue() == d.InternalDescriptors()[k].mDefaultValue) << p.GetName();
    }

    // Every reserved entry found names a parameter of that name; the description declares the
    // MPE switch and the slot activity among them.
    const auto checkRow = [this](const auto& row, const auto& names, const char* table) {
        for (std::size_t i = 0; i < names.size(); ++i)
        {
            if (row[i] != kMissing)
            {
                EXPECT_EQ(mController->GetParamInterface(row[i])->GetName(), names[i]) << table << " " << i;
            }
        }
    };
    checkRow(Row(0).mMandatory, kMandatoryParamNames, "mandatory");
    checkRow(Row(0).mVst, kReservedVstParamNames, "vst");
    checkRow(Row(0).mInternal, kReservedInternalParamNames, "internal");
    EXPECT_NE(Row(0).mMandatory[44], kMissing) << "MPE_Enabled";
    EXPECT_NE(Row(0).mInternal[5], kMissing) << "MIDI Channel";

    // The same instrument again keeps the very same parameters.
    const BaseParameter* first = slot.mInternalParameters.front().get();
    ASSERT_TRUE(Create(0, kTarsynInstrumentId));
    EXPECT_EQ(slot.mInternalParameters.front().get(), first);

    // No instrument: nothing left, every reserved entry and controller row cleared.
    ASSERT_TRUE(Create(0, 0));
    EXPECT_EQ(mController->getParameterCount(), 0);
    EXPECT_TRUE(slot.mInternalParameters.empty());
    EXPECT_EQ(slot.mInstrumentId, 0u);
    for (uint32_t id : Row(0).mMandatory) EXPECT_EQ(id, kMissing);
    for (uint32_t id : Row(0).mInternal) EXPECT_EQ(id, kMissing);
    for (const MidiControllerParamList& list : Row(0).mMidiControllers)
        for (const MidiControllerParamEntry& entry : list.mEntries) EXPECT_FALSE(entry.mAssigned);
}

TEST_F(SlotParameters, OtherSlotsKeepTheirParametersToThemselvesUnderTheirOwnIds)
{
    ASSERT_TRUE(Create(2, kSmallInstrument));
    SlotRecord& slot = mController->GetSlotRecord(kLiveRecords, 2);
    EXPECT_EQ(mController->getParameterCount(), 0);
    ASSERT_EQ(slot.mVstParameters.size(), 7u);
    ASSERT_EQ(slot.mInternalParameters.size(), 3u);
    EXPECT_EQ(slot.mInternalParameters[0]->GetId(), 2000000u | kInternalParamFlag);
    EXPECT_EQ(slot.mVstParameters[3]->GetId(), 2000003u);
    EXPECT_FLOAT_EQ(slot.mVstParameters[3]->GetValue().GetFloat(), 0.3f);
    EXPECT_EQ(slot.mInternalParameters[1]->GetValue().GetSize(), 4u);
    EXPECT_FLOAT_EQ(mController->GetParamValue(2000002u | kInternalParamFlag), 1.0f);

    EXPECT_EQ(Row(2).mMandatory[2], 2000002u | kInternalParamFlag) << "SlotActive1";
    EXPECT_EQ(Row(2).mInternal[5], 2000000u | kInternalParamFlag) << "MIDI Channel";
    EXPECT_EQ(Row(2).mVst[0], 2000006u) << "MPE_PitchBend_0";
    EXPECT_EQ(Row(2).mVst[3], kMissing) << "VST_ProgramChange_0";
    // Only slot 0 has MIDI controllers.
    EXPECT_FALSE(Row(2).mMidiControllers[0].mEntries[0].mAssigned);

    // A slot's listeners go with its old instrument.
    RecordingListener listener;
    mController->AddParamListener(2000003u, &listener);
    ASSERT_TRUE(Create(2, 0));
    EXPECT_FALSE(mController->GetListenerRegistry().IsRegistered(2000003u, &listener));
    EXPECT_TRUE(slot.mVstParameters.empty());
}

TEST_F(SlotParameters, MidiControllerRowsFindOnlyTheChannelsTheInstrumentDeclares)
{
    ASSERT_TRUE(Create(0, kSmallInstrument));
    const MidiControllerParamList& pitchBend = Row(0).mMidiControllers[0];
    EXPECT_TRUE(pitchBend.mEntries[0].mAssigned);
    EXPECT_EQ(pitchBend.mEntries[0].mId, 0u);
    EXPECT_TRUE(pitchBend.mEntries[1].mAssigned);
    EXPECT_EQ(pitchBend.mEntries[1].mId, 1u);
    for (std::size_t channel = 2; channel <= 16; ++channel) EXPECT_FALSE(pitchBend.mEntries[channel].mAssigned);
    for (std::size_t c = 1; c < Row(0).mMidiControllers.size(); ++c)
        EXPECT_FALSE(Row(0).mMidiControllers[c].mEntries[0].mAssigned) << kMidiControllerParamNames[c];

    mController->GetReservedIds(kLiveRecords, 0) = Row(0);
    EXPECT_TRUE(mController->IsMidiControllerParam(1));
    EXPECT_FALSE(mController->IsMidiControllerParam(2));
    EXPECT_FALSE(mController->IsMidiControllerParam(4000001u));
}

TEST(MidiControllerParamListFind, MatchesOnlyAssignedEntriesById)
{
    MidiControllerParamList list;
    list.mEntries[0] = { 7, false };
    list.mEntries[1] = { 9, true };
    list.mEntries[2] = { 7, true };
    EXPECT_EQ(list.Find(7, true), std::optional<std::size_t>(2));
    EXPECT_EQ(list.Find(9, true), std::optional<std::size_t>(1));
    EXPECT_EQ(list.Find(8, true), std::nullopt);
    EXPECT_EQ(list.Find(9, false), std::optional<std::size_t>(0));
    for (MidiControllerParamEntry& entry : list.mEntries) entry.mAssigned = true;
    EXPECT_EQ(list.Find(0, false), std::nullopt);
}

TEST_F(SlotParameters, DescriptorsAndSlotQueriesFollowTheSlotsInstruments)
{
    ASSERT_TRUE(Create(1, kSmallInstrument));
    mController->GetSlotRecord(kLiveRecords, 1).mInstrumentId = kSmallInstrument;
    EXPECT_TRUE(mController->IsSlotLoaded(1));
    EXPECT_FALSE(mController->IsSlotLoaded(2));
    EXPECT_EQ(mController->GetSlotInstrumentId(1), kSmallInstrument);

    EXPECT_EQ(mController->GetParamDescriptor(1000005u).mName, "Knob5");
    EXPECT_EQ(mController->GetParamDescriptor(1000001u | kInternalParamFlag).mName, "Blob");
    const ParamDescriptor& fallback = InstrumentParamDescArray::GetInstance()->GetDescriptor(0, 0);
    EXPECT_EQ(&mController->GetParamDescriptor(4000000u), &fallback);
    EXPECT_EQ(&mController->GetParamDescriptor(4000123u | kInternalParamFlag), &fallback);
}

TEST_F(SlotParameters, SwappingASlotsTablesLeavesTheOtherSlotsAlone)
{
    mController->GetReservedIds(kLiveRecords, 1).mMandatory[0] = 11;
    mController->GetReservedIds(kLoadingRecords, 1).mMandatory[0] = 22;
    mController->GetReservedIds(kLiveRecords, 2).mMandatory[0] = 33;
    mController->GetReservedIds(kLoadingRecords, 1).mMidiControllers[3].mEntries[4] = { 5, true };

    mController->SwapSlotParamTables(1, false);
    EXPECT_EQ(mController->GetReservedIds(kLiveRecords, 1).mMandatory[0], 11u);
    mController->SwapSlotParamTables(1, true);
    EXPECT_EQ(mController->GetReservedIds(kLiveRecords, 1).mMandatory[0], 22u);
    EXPECT_EQ(mController->GetReservedIds(kLoadingRecords, 1).mMandatory[0], 11u);
    EXPECT_TRUE(mController->GetReservedIds(kLiveRecords, 1).mMidiControllers[3].mEntries[4].mAssigned);
    EXPECT_EQ(mController->GetReservedIds(kLiveRecords, 2).mMandatory[0], 33u);
}

TEST_F(SlotParameters, OnlyTheSixteenChannelsOfTheEventInputHaveUnits)
{
    using namespace Steinberg::Vst;
    struct Case
    {
        MediaType type;
        BusDirection dir;
        int32_t bus;
        int32_t channel;
        Steinberg::tresult result;
        UnitID unit;
    };
    const Case cases[] = {
        { kEvent, kInput, 0, 0, Steinberg::kResultOk, 1 },   { kEvent, kInput, 0, 15, Steinberg::kResultOk, 16 },
        { kEvent, kInput, 0, 16, Steinberg::kResultFalse, -9 }, { kEvent, kInput, 0, -1, Steinberg::kResultFalse, -9 },
        { kEvent, kInput, 1, 0, Steinberg::kResultFalse, -9 },  { kEvent, kOutput, 0, 0, Steinberg::kResultFalse, -9 },
        { kAudio, kInput, 0, 0, Steinberg::kResultFalse, -9 },
    };
    for (const Case& c : cases)
    {
        UnitID unit = -9;
        EXPECT_EQ(mController->getUnitByBus(c.type, c.dir, c.bus, c.channel, unit), c.result) << c.channel;
        EXPECT_EQ(unit, c.unit) << c.channel;
    }
}

TEST_F(SlotParameters, TheShippedDescriptionGivesOneNksTreeOfItsHostParameters)
{
    ASSERT_TRUE(sLoaded);
    ASSERT_TRUE(Create(0, kTarsynInstrumentId));
    const std::vector<ParamSection> tree = mController->BuildParamSectionTree();
    ASSERT_FALSE(tree.empty());
    EXPECT_EQ(tree.front().mName, "Master");
    ASSERT_FALSE(tree.front().mGroups.empty());
    EXPECT_EQ(tree.front().mGroups.front().mName, "Main");

    // Every host parameter the pages may show is listed once, in ascending order within a group;
    // the MIDI controller helpers never are.
    const ParameterDescriptors& d = InstrumentParamDescArray::GetInstance()->GetDescriptors(kTarsynInstrumentId);
    std::set<int32_t> listed;
    for (const ParamSection& section : tree)
    {
        for (const ParamGroup& group : section.mGroups)
        {
            for (size_t k = 0; k < group.mParams.size(); ++k)
            {
                const ParamEntry& entry = group.mParams[k];
                EXPECT_TRUE(listed.insert(entry.mIndex).second) << entry.mIndex;
                if (k > 0)
                {
                    EXPECT_LT(group.mParams[k - 1].mIndex, entry.mIndex);
                }
                EXPECT_FALSE(entry.mName.empty());
            }
        }
    }
    std::set<int32_t> shown;
    size_t helpers = 0;
    for (uint32_t k = 0; k < d.VstCount(); ++k)
    {
        const ParamDescriptor& descriptor = d.VstDescriptors()[k];
        helpers += descriptor.mVst3Flags == HostFlags::kMidiCCHelper ? 1 : 0;
        if (descriptor.mVst3Flags != HostFlags::kMidiCCHelper && (descriptor.mFlags & 3u) != 0)
            shown.insert(static_cast<int32_t>(k));
    }
    // The 2,080 MIDI controller helpers at least.
    EXPECT_GE(helpers, 2080u);
    EXPECT_EQ(listed, shown);
}
