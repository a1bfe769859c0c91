// The slot queries and slot operations of a controller of the shipped description, with the
// product's instrument in slot 0 and, where a test puts it there, in slot 1: what each thread
// is answered, the parameter access handed to the rest of the program, and the stored values
// a slot takes over.

#include "ControllerTestSupport.h"

#include "basictools/logging/LoggingUsers.h"
#include "basictools/xml_tools/xml_tools.h"
#include "duzezeroduzoze/src/Preset/PresetVersionConverter.h"
#include "wrapperlib/src/Params/PresetLoaderThread.h"
#include "wrapperlib/src/actions/PolyLimiter.h"
#include "wrapperlib/src/VST3/IParametersModifier.h"
#include "support/LogCapture.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Orvessa;
using namespace Orvessa::WrapperLib;
using namespace Orvessa::WrapperLib::InternalParamIds;
using namespace Steinberg;
using ControllerTest::StartedController;

namespace {

// An instrument for slots the product description does not fill: internal 0..2 "SlotActive1" to
// "SlotActive3", 3 "Blob" (4 bytes, kept in the preferences), 4 "Wide" (2 bytes, any size kept),
// 5 "Private" (4 bytes, not kept); host-visible 0 "Knob" (kept) and 1 "Plain" (not kept).
constexpr uint32_t kTinyInstrument = 9017;

void AddTinyInstrument()
{
    ParameterDescriptors& d = InstrumentParamDescArray::GetInstance()->AddInstrument(kTinyInstrument);
    const auto add = [&d](bool internal, const std::string& name, ParamValue value, uint64_t flags) {
        ParamDescriptor descriptor;
        descriptor.mName = name;
        descriptor.mDefaultValue = std::move(value);
        descriptor.mFlags = flags;
        const uint32_t index = internal ? d.InternalCount() : d.VstCount();
        d.AddDescriptor(internal ? ParameterDescriptors::kInternal : ParameterDescriptors::kVst, std::move(descriptor),
                        MakeParamId(0, index, internal));
    };
    const auto bytes = [](std::size_t size) {
        ParamValue value;
        const std::string zeros(size, '\0');
        value.SetData(zeros.data(), zeros.size());
        return value;
    };
    using namespace ParamFlags;
    for (const char* name : { "SlotActive1", "SlotActive2", "SlotActive3" })
        add(true, name, ParamValue(1.0f), kDefault);
    add(true, "Blob", bytes(4), kSavedInPrefFile);
    add(true, "Wide", bytes(2), kSavedInPrefFile | kVariableSize);
    add(true, "Private", bytes(4), kDefault);
    add(false, "Knob", ParamValue(0.25f), kSavedInPrefFile);
    add(false, "Plain", ParamValue(0.25f), kDefault);
}

class RecordingLimiter : public PolyLimiter
{
public:
    void Update(uint32_t instrumentId, bool bothSlotsPlay) override { mUpdates.emplace_back(instrumentId, bothSlotsPlay); }
    std::vector<std::pair<uint32_t, bool>> mUpdates;
};

// A controller whose engine manager and action factory only record what they are asked.
class RecordingController : public StartedController
{
public:
    using StartedController::StartedController;
    struct Bind
    {
        uint32_t slot;
        uint32_t dataSlot;
        bool allowed;
        int32_t flags;
    };
    bool HasEngineManager() const override { return mHasEngine; }
    bool BindSlotEngine(uint32_t slot, bool allowed, SlotData& data, int32_t flags) override
    {
        mBinds.push_back({ slot, data.mSlotId, allowed, flags });
        return slot != mFailingSlot;
    }
    void OnSlotParametersBound(uint32_t slot) override { mBound.push_back(slot); }
    void BuildActionsNode(const XmlNode& root, SlotData& data, const SActionsContext& context) override
    {
        mBuilt.push_back({ std::string(root.name(), root.name_size()), data.mSlotId, context });
    }

    bool mHasEngine = false;
    uint32_t mFailingSlot = 99;
    std::vector<Bind> mBinds;
    std::vector<uint32_t> mBound;
    struct Built
    {
        std::string root;
        uint32_t slot;
        SActionsContext context;
    };
    std::vector<Built> mBuilt;
};

class ControllerSlots : public ControllerTest::ShippedDescriptionSuite
{
protected:
    ControllerSlots() : ShippedDescriptionSuite("SlotsProduct") { AcquireLogging(); }
    ~ControllerSlots() override { ReleaseLogging(); }

    static void SetUpTestSuite()
    {
        ShippedDescriptionSuite::SetUpTestSuite();
        InstrumentParamDescArray::GetInstance()->RemoveInstrument(kTinyInstrument);
        AddTinyInstrument();
    }
    static void TearDownTestSuite()
    {
        InstrumentParamDescArray::GetInstance()->RemoveInstrument(kTinyInstrument);
        ShippedDescriptionSuite::TearDownTestSuite();
    }

    IPtr<RecordingController> Start()
    {
        IPtr<RecordingController> controller(new RecordingController("/opt/plugins/libSlotsProduct.so"), false);
        controller->SetParamXmlPath(std::string(TARSYN_RESOURCES_DIR) + "/Tarsyn V4.xml");
        EXPECT_EQ(controller->initialize(&mHost), kResultOk) << ::testing::PrintToString(mLog.Texts("error"));
        return controller;
    }
    static uint32_t Id(const char* name) { return GetParamIdByName(kTarsynInstrumentId, name).value(); }
    // Runs `work` on a thread marked as the preset loader's worker.
    static void OnLoaderThread(const std::function<void()>& work)
    {
        std::thread worker([&work] {
            MarkPresetLoaderThread();
            work();
        });
        worker.join();
    }

    Vst::HostApplication mHost;
    TestSupport::LogCapture mLog { { "init", "description", "audio_engine", "internal" } };
};

} // namespace

TEST_F(ControllerSlots, SlotQueriesAnswerWhatPlaysExceptToTheWorkerBuildingAMultiPreset)
{
    auto controller = Start();
    controller->LoadSlot(1, kTarsynInstrumentId);
    // The multi preset being built holds the instrument in slot 2 instead.
    controller->GetSlotRecord(kLoadingRecords, 2).mInstrumentId = kTarsynInstrumentId;
    IParametersModifier& face = *controller;

    struct Case
    {
        uint32_t slot;
        bool live;
        bool multi;
    };
    const Case cases[] = { { 0, true, true }, { 1, true, false }, { 2, false, true }, { 3, false, false } };
    const auto check = [&](bool multi) {
        EXPECT_EQ(face.GetPresetLoadMode(), multi ? 1 : 0);
        const ERecordSet set = multi ? kLoadingRecords : kLiveRecords;
        for (const Case& c : cases)
        {
            const bool loaded = multi ? c.multi : c.live;
            EXPECT_EQ(face.IsSlotLoaded(c.slot), loaded) << c.slot << " multi " << multi;
            EXPECT_EQ(controller->IsSlotLoaded(c.slot), loaded) << c.slot;
            EXPECT_EQ(face.GetSlotInstrumentId(c.slot), loaded ? kTarsynInstrumentId : 0u) << c.slot;
            const std::optional<ParamSlotInfo> info = controller->GetParamSlotInfo(c.slot);
            ASSERT_EQ(info.has_value(), c.slot < 3) << c.slot;
            if (!info)
                continue;
            EXPECT_EQ(info->mSlot, &controller->GetSlotRecord(set, c.slot));
            EXPECT_EQ(info->mHostParameters, &controller->GetHostParameters(set));
            EXPECT_EQ(info->mDescriptors, InstrumentParamDescArray::GetInstance());
            EXPECT_EQ(info->mSlotId, c.slot);
            EXPECT_EQ(info->mMulti, multi);
        }
    };

    check(false);
    controller->BeginLoadStep(0, 1);
    // Only the marked worker sees the multi preset, even while one is being built.
    check(false);
    OnLoaderThread([&] { check(true); });
    controller->EndLoadStep();
    OnLoaderThread([&] { check(false); });
}

TEST_F(ControllerSlots, SlotInformationReachesParametersOfTheFirstAndASecondSlotUnderTheirOwnIds)
{
    auto controller = Start();
    controller->LoadSlot(1, kTarsynInstrumentId);
    const ParameterDescriptors& d = InstrumentParamDescArray::GetInstance()->GetDescriptors(kTarsynInstrumentId);
    const uint32_t cutoff = Id("VCF1_LpfCutoffFreq");
    const uint32_t channel = Id("MIDI Channel");

    for (uint32_t slot : { 0u, 1u })
    {
        const ParamSlotInfo info = controller->GetParamSlotInfo(slot).value();
        ASSERT_EQ(info.mSlot->mInternalParameters.size(), d.InternalCount());
        const BaseParameter& internal = *info.mSlot->mInternalParameters[IndexInSlot(channel)];
        EXPECT_EQ(internal.GetId(), slot * 1000000u + IndexInSlot(channel) + kInternalParamFlag);
        EXPECT_EQ(internal.GetName(), "MIDI Channel");
        const BaseParameter* host = slot == 0
            ? dynamic_cast<const BaseParameter*>(info.mHostParameters->getParameter(cutoff))
            : info.mSlot->mVstParameters[cutoff].get();
        ASSERT_NE(host, nullptr) << slot;
        EXPECT_EQ(host->GetId(), slot * 1000000u + cutoff);
        EXPECT_EQ(controller->GetParamDescriptor(host->GetId()).mName, "VCF1_LpfCutoffFreq");
    }
    // Slot 1's parameters stay out of the host's sight.
    EXPECT_EQ(controller->getParameterCount(), static_cast<int32>(d.VstCount()));
}

TEST_F(ControllerSlots, TheParameterAccessFaceReadsAndWritesTheControllersParameters)
{
    auto controller = Start();
    auto other = Start();
    IParametersModifier& face = *controller;
    const uint32_t cutoff = Id("VCF1_LpfCutoffFreq");
    const uint32_t name = Id("MidiControllerName");

    face.SetParamValue(cutoff, 0.3125f);
    EXPECT_FLOAT_EQ(face.GetParamValue(cutoff), 0.3125f);
    EXPECT_EQ(face.GetParamValueByName("VCF1_LpfCutoffFreq"), std::optional<float>(0.3125f));
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(cutoff), 0.3125);
    EXPECT_EQ(face.GetParamValueByName("No Such Parameter"), std::nullopt);
    EXPECT_EQ(face.GetParamValueByName("MidiControllerName"), std::nullopt);

    // Data: found only for data parameters of a slot that exists; never touched after start-up.
    struct Case
    {
        uint32_t id;
        bool found;
    };
    const Case cases[] = { { name, true }, { Id("MIDI Channel"), false }, { cutoff, false },
                           { 5000000u | kInternalParamFlag, false }, { kNoParamId, false } };
    for (const Case& c : cases)
    {
        size_t size = 99;
        const void* data = &size;
        bool touched = true;
        EXPECT_EQ(face.GetParamData(c.id, size, data, touched), c.found) << c.id;
        EXPECT_EQ(size, c.found ? 32u : 0u) << c.id;
        EXPECT_EQ(data != nullptr, c.found) << c.id;
        EXPECT_FALSE(touched) << c.id;
        size_t plainSize = 99;
        const void* plainData = nullptr;
        EXPECT_EQ(face.GetParamData(c.id, plainSize, plainData), c.found) << c.id;
        EXPECT_EQ(plainSize, size) << c.id;
    }

    // One converter for the whole process, whichever face is asked.
    DuzeZeroduzOze::VersionnedPresetConverter& converter = DuzeZeroduzOze::ProcessPresetConverter();
    EXPECT_EQ(&face.GetPresetConverter(), &converter);
    EXPECT_EQ(&static_cast<IParametersModifier&>(*other).GetPresetConverter(), &converter);
    EXPECT_EQ(&static_cast<DuzeZeroduzOze::IPresetParamHost&>(*controller).GetPresetConverter(), &converter);
}

TEST_F(ControllerSlots, SlotGuiFlagsAndTheSlotExchangeAnswerPerSlot)
{
    auto controller = Start();
    IParametersModifier& face = *controller;
    for (uint32_t index = 0; index < 5; ++index) EXPECT_FALSE(face.IsSlotGuiVisible(index)) << index;
    controller->SetSlotGuiFlag(1, true);
    controller->SetSlotGuiFlag(3, true);
    controller->SetSlotGuiFlag(7, true);
    for (uint32_t index = 0; index < 8; ++index)
        EXPECT_EQ(face.IsSlotGuiVisible(index), index == 1 || index == 3) << index;

    // The exchange moves slot 1's reserved rows to the loading tables and back.
    controller->LoadSlot(1, kTarsynInstrumentId);
    const ReservedParamIds live = controller->GetReservedIds(kLiveRecords, 1);
    const ReservedParamIds slot0 = controller->GetReservedIds(kLiveRecords, 0);
    ASSERT_EQ(live.mMandatory[44], 1000000u + Id("MPE_Enabled"));
    face.ExchangeSlot(1, false);
    EXPECT_EQ(controller->GetReservedIds(kLiveRecords, 1).mMandatory, live.mMandatory);
    face.ExchangeSlot(1, true);
    EXPECT_EQ(controller->GetReservedIds(kLoadingRecords, 1).mMandatory, live.mMandatory);
    EXPECT_EQ(controller->GetReservedIds(kLiveRecords, 1).mMandatory[44], kNoParamId);
    EXPECT_EQ(controller->GetReservedIds(kLiveRecords, 0).mMandatory, slot0.mMandatory);
    face.ExchangeSlot(1, true);
    EXPECT_EQ(controller->GetReservedIds(kLiveRecords, 1).mInternal, live.mInternal);
    face.ExchangeSlot(3, true);
    EXPECT_EQ(controller->GetReservedIds(kLiveRecords, 1).mVst, live.mVst);
}

TEST_F(ControllerSlots, StoredPreferenceValuesReachOnlyTheParametersKeptInPreferences)
{
    auto controller = Start();
    const uint32_t channel = Id("MIDI Channel");
    const uint32_t takeOver = Id("MIDITakeOverMode");
    const uint32_t cutoff = Id("VCF1_LpfCutoffFreq");
    const float cutoffBefore = controller->GetParamValue(cutoff);

    // The input channel is the item the stored value falls on, among "All" and the 16 channels.
    struct Case
    {
        float stored;
        int32_t filter;
    };
    for (const Case& c : { Case { 0.5f, 8 }, Case { 1.0f, 16 }, Case { 0.99f, 16 }, Case { 0.0f, 0 } })
    {
        Preferences& preferences = controller->GetSlotRecord(kLiveRecords, 0).mPreferences;
        preferences.mParamValues = { { "MIDI Channel", c.stored }, { "MIDITakeOverMode", 0.0f },
                                     { "VCF1_LpfCutoffFreq", 0.875f }, { "No Such Parameter", 1.0f } };
        controller->ApplySlotValueLists(0);
        EXPECT_FLOAT_EQ(controller->GetParamValue(channel), c.stored);
        EXPECT_EQ(controller->GetMidiChannelFilter(), c.filter) << c.stored;
    }
    EXPECT_FLOAT_EQ(controller->GetParamValue(takeOver), 0.0f);
    EXPECT_TRUE(controller->GetParamObject(channel)->IsTouched());
    // Not kept in preferences: left as it was, untouched.
    EXPECT_FLOAT_EQ(controller->GetParamValue(cutoff), cutoffBefore);
    EXPECT_FALSE(controller->GetParamObject(cutoff)->IsTouched());

    // A second slot takes its own values; an empty slot takes none.
    controller->LoadSlot(1, kTarsynInstrumentId);
    controller->GetSlotRecord(kLiveRecords, 1).mPreferences.mParamValues = { { "MIDI Channel", 0.25f } };
    controller->GetSlotRecord(kLiveRecords, 2).mPreferences.mParamValues = { { "MIDI Channel", 0.25f } };
    controller->ApplySlotValueLists(1);
    controller->ApplySlotValueLists(2);
    controller->ApplySlotValueLists(3);
    EXPECT_FLOAT_EQ(controller->GetParamValue(channel + 1000000u), 0.25f);
    EXPECT_TRUE(controller->GetParamObject(channel + 1000000u)->IsTouched());
    EXPECT_EQ(controller->GetMidiChannelFilter(), 0) << "slot 1's channel is not the input's";
    EXPECT_FALSE(controller->IsSlotLoaded(2));
}

TEST_F(ControllerSlots, StoredDataReachesAParameterOnlyWhenItFits)
{
    auto controller = Start();
    controller->LoadSlot(1, kTinyInstrument);
    const auto id = [](uint32_t index, bool internal) { return MakeParamId(1, index, internal); };
    controller->GetSlotRecord(kLiveRecords, 1).mPreferences.mParamValues = { { "Knob", 0.75f }, { "Plain", 0.75f },
                                                                             { "Blob", 0.5f } };
    controller->GetSlotRecord(kLiveRecords, 1).mPreferences.mParamData = {
        { "Blob", "abcd" }, { "Wide", std::string(40, 'w') }, { "Private", "abcd" }, { "Knob", "abcd" }
    };
    controller->ApplySlotValueLists(1);

    struct Case
    {
        const char* name;
        uint32_t id;
        std::string bytes;
    };
    const Case cases[] = { { "Blob", id(3, true), "abcd" },
                           { "Wide", id(4, true), std::string(40, 'w') },
                           { "Private", id(5, true), std::string(4, '\0') } };
    for (const Case& c : cases)
    {
        size_t size = 0;
        const void* data = nullptr;
        bool touched = false;
        ASSERT_TRUE(controller->GetParamData(c.id, size, data, touched)) << c.name;
        EXPECT_EQ(std::string(static_cast<const char*>(data), size), c.bytes) << c.name;
        EXPECT_EQ(touched, c.bytes != std::string(4, '\0')) << c.name;
    }
    EXPECT_FLOAT_EQ(controller->GetParamValue(id(0, false)), 0.75f);
    EXPECT_FLOAT_EQ(controller->GetParamValue(id(1, false)), 0.25f);

    // Five bytes do not fit a four-byte parameter that is not of variable size.
    controller->GetSlotRecord(kLiveRecords, 1).mPreferences.mParamData = { { "Blob", "vwxyz" } };
    controller->ApplySlotValueLists(1);
    size_t size = 0;
    const void* data = nullptr;
    ASSERT_TRUE(controller->GetParamData(id(3, true), size, data));
    EXPECT_EQ(std::string(static_cast<const char*>(data), size), "abcd");
}

TEST_F(ControllerSlots, ASlotIsSwitchedOffAndOnThroughItsOwnSwitch)
{
    auto controller = Start();
    controller->LoadSlot(0, kTinyInstrument);
    mLog.Clear();
    const auto value = [&](uint32_t index) { return controller->GetParamValue(MakeParamId(0, index, true)); };

    controller->SetSlotActive(2, false);
    EXPECT_FLOAT_EQ(value(0), 1.0f);
    EXPECT_FLOAT_EQ(value(1), 0.0f);
    EXPECT_FLOAT_EQ(value(2), 1.0f);
    controller->SetSlotActive(3, false);
    controller->SetSlotActive(2, true);
    EXPECT_FLOAT_EQ(value(1), 1.0f);
    EXPECT_FLOAT_EQ(value(2), 0.0f);
    const std::vector<std::string> notices = mLog.Texts("notice");
    EXPECT_EQ(std::count_if(notices.begin(), notices.end(),
                            [](const std::string& text) {
                                return text.find("[Controller] set param SlotActive to 0 on slot 3") != std::string::npos;
                            }),
              1)
        << ::testing::PrintToString(notices);

    // Slot numbers outside 1 to 3 switch nothing; neither does an instrument without switches.
    mLog.Clear();
    controller->SetSlotActive(0, false);
    controller->SetSlotActive(4, false);
    EXPECT_FLOAT_EQ(value(0), 1.0f);
    EXPECT_FLOAT_EQ(value(1), 1.0f);
    EXPECT_FLOAT_EQ(value(2), 0.0f);
    EXPECT_TRUE(mLog.Texts("notice").empty());
    controller->LoadSlot(0, kTarsynInstrumentId);
    mLog.Clear();
    controller->SetSlotActive(1, false);
    EXPECT_TRUE(mLog.Texts("notice").empty());
}

TEST_F(ControllerSlots, BindingVisitsTheLoadedSlotsAndTellsEachSlotsLimiter)
{
    auto controller = Start();
    SlotData slot0 = controller->GetSlotData(0);
    // Without an engine manager nothing is bound.
    EXPECT_TRUE(controller->BindSlotParameters(slot0, 5));
    EXPECT_TRUE(controller->mBinds.empty());
    EXPECT_TRUE(controller->mBound.empty());

    controller->mHasEngine = true;
    controller->LoadSlot(2, kTinyInstrument);
    auto* limiter0 = new RecordingLimiter;
    auto* limiter2 = new RecordingLimiter;
    controller->GetSlotRecord(kLiveRecords, 0).mPolyLimiter.reset(limiter0);
    controller->GetSlotRecord(kLiveRecords, 2).mPolyLimiter.reset(limiter2);
    IParametersModifier& face = *controller;
    EXPECT_EQ(face.GetSlotObject(0), limiter0);
    EXPECT_EQ(face.GetSlotObject(1), nullptr);
    EXPECT_EQ(face.GetSlotObject(2), limiter2);
    EXPECT_EQ(face.GetSlotObject(3), nullptr);

    // Slot 0 binds every loaded slot, each with its own slot data; one failure fails the whole.
    controller->mFailingSlot = 0;
    EXPECT_FALSE(controller->BindSlotParameters(slot0, 5));
    ASSERT_EQ(controller->mBinds.size(), 2u);
    EXPECT_EQ(controller->mBinds[0].slot, 0u);
    EXPECT_EQ(controller->mBinds[1].slot, 2u);
    EXPECT_EQ(controller->mBinds[1].dataSlot, 2u);
    EXPECT_TRUE(controller->mBinds[1].allowed);
    EXPECT_EQ(controller->mBinds[1].flags, 5);
    EXPECT_EQ(controller->mBound, (std::vector<uint32_t> { 0, 1, 2 }));
    EXPECT_EQ(limiter0->mUpdates, (std::vector<std::pair<uint32_t, bool>> { { kTarsynInstrumentId, false } }));
    EXPECT_EQ(limiter2->mUpdates, (std::vector<std::pair<uint32_t, bool>> { { kTinyInstrument, false } }));

    // A second slot binds only itself, and only when it holds an instrument.
    controller->LoadSlot(1, kTinyInstrument);
    controller->mBinds.clear();
    controller->mBound.clear();
    SlotData slot1 = controller->GetSlotData(1);
    EXPECT_TRUE(controller->BindSlotParameters(slot1, 0));
    ASSERT_EQ(controller->mBinds.size(), 1u);
    EXPECT_EQ(controller->mBinds[0].slot, 1u);
    EXPECT_EQ(controller->mBound, (std::vector<uint32_t> { 1 }));
    EXPECT_EQ(limiter2->mUpdates.back(), std::make_pair(kTinyInstrument, true)) << "slots 1 and 2 both play";
    controller->LoadSlot(1, 0);
    controller->mBinds.clear();
    EXPECT_TRUE(controller->BindSlotParameters(slot1, 0));
    EXPECT_TRUE(controller->mBinds.empty());
}

TEST_F(ControllerSlots, EachSlotReadsItsOwnActionsFileAndAMalformedOneIsLoggedAndThrown)
{
    mRoot.Write("data/TinyOne_actions.xml", "<rootnode syntax_version=\"2\"><swap/></rootnode>");
    mRoot.Write("data/Zero_actions.xml", "<rootnode syntax_version=\"0\"/>");
    mRoot.Write("data/NoRoot_actions.xml", "<other/>");
    mRoot.Write("data/Broken_actions.xml", "<rootnode");
    auto controller = Start();
    // Start-up builds the product's own actions for slot 0.
    ASSERT_EQ(controller->mBuilt.size(), 1u);
    EXPECT_EQ(controller->mBuilt[0].slot, 0u);
    controller->mBuilt.clear();
    controller->LoadSlot(1, kTarsynInstrumentId);

    SlotData slot0 = controller->GetSlotData(0);
    controller->CreateAndAddAllParamActions(slot0, "ignored for slot 0");
    SlotData slot1 = controller->GetSlotData(1);
    controller->CreateAndAddAllParamActions(slot1, "Missing");
    controller->CreateAndAddAllParamActions(slot1, "TinyOne");
    ASSERT_EQ(controller->mBuilt.size(), 2u);
    EXPECT_EQ(controller->mBuilt[0].root, "rootnode");
    EXPECT_EQ(controller->mBuilt[0].slot, 0u);
    EXPECT_EQ(controller->mBuilt[0].context.mSyntaxVersion, 0);
    EXPECT_EQ(controller->mBuilt[0].context.mFolder, mRoot / "data");
    const RecordingController::SActionsContext& tiny = controller->mBuilt[1].context;
    EXPECT_EQ(tiny.mSlot, 1u);
    EXPECT_EQ(tiny.mSyntaxVersion, 2);
    EXPECT_EQ(tiny.mResolveName("MIDI Channel"), std::optional<uint32_t>(Id("MIDI Channel") + 1000000u));
    EXPECT_EQ(tiny.mResolveName("VCF1_LpfCutoffFreq"), std::optional<uint32_t>(Id("VCF1_LpfCutoffFreq") + 1000000u));
    EXPECT_EQ(tiny.mResolveName("No Such Parameter"), std::nullopt);

    for (const char* name : { "Zero", "NoRoot", "Broken" })
    {
        mLog.Clear();
        EXPECT_ANY_THROW(controller->CreateAndAddAllParamActions(slot1, name)) << name;
        const std::vector<std::string> errors = mLog.Texts("error");
        ASSERT_FALSE(errors.empty()) << name;
        EXPECT_EQ(errors.back().rfind("[XML] Error on parse file " + std::string(name) + "_actions.xml", 0), 0u)
            << errors.back();
    }
    EXPECT_EQ(controller->mBuilt.size(), 2u);
}
