// MIDI input on a controller initialised from the product's own description: host values,
// MIDI controllers through the helper parameters, RPN/NRPN, bank select and program change,
// MIDI-learned assignments, learning itself, the host's MIDI mapping query and the reactions to
// the reserved parameters, as the host and the preset browser see them.

#include "ControllerTestSupport.h"
#include "RecordingComponentHandler.h"

#include "basictools/logging/LoggingUsers.h"
#include "basictools/resources/Resources.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"
#include "wrapperlib/src/VST3/ControllerPresetHooks.h"
#include "wrapperlib/src/VST3/ReservedParamNames.h"

#include "pluginterfaces/vst/ivstmessage.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace Orvessa;
using namespace Orvessa::WrapperLib;
using namespace Steinberg;
using ControllerTest::RecordingComponentHandler;
using ControllerTest::RecordingListener;
using ControllerTest::StartedController;

namespace {

class RecordingPresetHooks : public IControllerPresetHooks
{
public:
    bool IsPresetLoading() const override { return mLoading; }
    bool HasBrowserController() const override { return mBrowser; }
    void OnMidiActivity(uint32_t id) override { mEvents.push_back("activity " + std::to_string(id)); }
    void SelectPreset(int32_t index) override { mEvents.push_back("preset " + std::to_string(index)); }
    void SelectSong(int32_t index) override { mEvents.push_back("song " + std::to_string(index)); }
    void SelectPlaylist(int32_t index) override { mEvents.push_back("playlist " + std::to_string(index)); }
    void SetStartPage(int32_t page) override { mEvents.push_back("start page " + std::to_string(page)); }
    void RecordUsage(const std::string& category, const std::string& event, int32_t count) override
    {
        mEvents.push_back("usage " + category + "/" + event + "/" + std::to_string(count));
    }
    // Only what selects something: activity and usage are checked where they matter.
    std::vector<std::string> Selections() const
    {
        std::vector<std::string> out;
        for (const std::string& e : mEvents)
            if (e.rfind("activity", 0) != 0 && e.rfind("usage", 0) != 0)
                out.push_back(e);
        return out;
    }
    bool mLoading = false;
    bool mBrowser = true;
    std::vector<std::string> mEvents;
};

bool HasLine(const std::vector<std::string>& texts, const std::string& part)
{
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

// The product's description, under a name and folder of this suite's own, so that it is read
// once here whatever other suites of the program have read; with two reserved parameters the
// product does not declare, whose reactions are tested here.
class ControllerMidi : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        AcquireLogging();
        ProcessorDescriptors::GetInstance()->Clear();
        InstrumentParamDescArray::GetInstance()->RemoveInstrument(kTarsynInstrumentId);
        sRoot = new TestSupport::TempFolder();
        std::ifstream in(std::string(TARSYN_RESOURCES_DIR) + "/Tarsyn V4.xml", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::string document = text.str();
        const std::string vst = "<vst>";
        document.insert(document.find(vst) + vst.size(), "<param name=\"LatencyUpdated\"/><param name=\"MultiCore\"/>\n");
        sRoot->Write("data/MidiInputTarsyn.xml", document);
        sRoot->Write("data/MidiInputTarsyn_gui.xml", "<rootnode/>");
        Resources::GetInstance()->AddNewResourcesPath(*sRoot / "data");
    }
    static void TearDownTestSuite()
    {
        ProcessorDescriptors::GetInstance()->Clear();
        InstrumentParamDescArray::GetInstance()->RemoveInstrument(kTarsynInstrumentId);
        delete sRoot;
        sRoot = nullptr;
        ReleaseLogging();
    }

    ControllerMidi()
    {
        EXPECT_EQ(mController->initialize(&mHost), kResultOk) << ::testing::PrintToString(mLog.Texts("error"));
        mController->setComponentHandler(&mHandler);
        mHelper = mController->GetFirstMidiHelperId();
    }
    ~ControllerMidi() override
    {
        mController->SetPresetHooks(nullptr);
        mController->terminate();
    }

    static uint32_t Id(const std::string& name)
    {
        const std::optional<uint32_t> id = GetParamIdByName(kTarsynInstrumentId, name);
        EXPECT_TRUE(id.has_value()) << name;
        return id.value_or(kNoParamId);
    }
    float Value(uint32_t id) { return mController->GetParamObject(id)->GetValue().GetFloat(); }
    uint32_t HelperOf(uint32_t controller, uint32_t channel) const { return mHelper + channel * 130 + controller; }
    tresult Cc(uint32_t controller, uint32_t channel, double value)
    {
        return mController->setParamNormalized(HelperOf(controller, channel), value);
    }
    // A reserved parameter changed as the editor would.
    void Set(uint32_t id, float value, int32_t source = 2)
    {
        ParamValue v(value);
        mController->PushParamValue(source, id, v);
    }
    uint32_t Internal(const char* name)
    {
        return *mController->GetReservedInternalParamId(ReservedRow(kReservedInternalParamNames, name), 0);
    }
    uint32_t Mandatory(const char* name)
    {
        return *mController->GetMandatoryParamId(ReservedRow(kMandatoryParamNames, name), 0);
    }
    // "MIDI Channel" at channel n (0: all): its 17 items are "All", 1 .. 16.
    void FilterChannel(int n) { Set(Internal("MIDI Channel"), (static_cast<float>(n) + 0.5f) / 17.0f); }
    std::vector<std::string> Restarts() const
    {
        std::vector<std::string> out;
        for (const std::string& e : mHandler.mEvents)
            if (e.rfind("restart", 0) == 0)
                out.push_back(e);
        return out;
    }

    static inline TestSupport::TempFolder* sRoot = nullptr;
    TestSupport::LogCapture mLog { { "midi", "parameters" } };
    Vst::HostApplication mHost;
    RecordingComponentHandler mHandler;
    IPtr<StartedController> mController { new StartedController("/opt/plugins/libMidiInputTarsyn.so"), false };
    uint32_t mHelper = kNoParamId;
};

} // namespace

TEST_F(ControllerMidi, HostValuesOutsideTheRangeOrAlreadyThereChangeNothing)
{
    const uint32_t cutoff = Id("Wah_Cutoff");
    RecordingListener listener;
    mController->AddParamListener(cutoff, &listener);

    struct Case
    {
        const char* label;
        double value;
        tresult result;
        float after;
        size_t notified;
        const char* logged;
    };
    const Case cases[] = {
        { "the reset value", -1.0, kResultOk, 0.0f, 0, "" },
        { "above the range", 1.5, kResultFalse, 0.0f, 0, "" },
        { "below the range", -0.5, kResultFalse, 0.0f, 0, "" },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), kResultFalse, 0.0f, 0, "" },
        { "a new value", 0.25, kResultOk, 0.25f, 1, "Controller::setParamNormalized(cc:" },
        { "the same again", 0.25, kResultOk, 0.25f, 1, "] IGNORED (equal value) 0.25" },
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.label);
        EXPECT_EQ(mController->setParamNormalized(cutoff, test.value), test.result);
        EXPECT_FLOAT_EQ(Value(cutoff), test.after);
        EXPECT_DOUBLE_EQ(mController->getParamNormalized(cutoff), test.after);
        EXPECT_EQ(listener.mChanges.size(), test.notified);
        if (*test.logged != 0)
        {
            EXPECT_TRUE(HasLine(mLog.Texts("info"), test.logged)) << test.logged;
        }
    }
    EXPECT_EQ(listener.mChanges.back().origin, 0u);
    // Host automation is not echoed back to the host.
    EXPECT_TRUE(mHandler.mEvents.empty()) << ::testing::PrintToString(mHandler.mEvents);
    EXPECT_DOUBLE_EQ(mController->getParamNormalized(kInternalParamFlag | 1), 0.0);
    EXPECT_DOUBLE_EQ(mController->getParamNormalized(999999), 0.0);
}

TEST_F(ControllerMidi, AutomationOfTheParameterBeingDraggedWaitsForTheGestureToEnd)
{
    const uint32_t cutoff = Id("Wah_Cutoff");
    mController->BeginEdit(10, cutoff);
    EXPECT_EQ(mController->setParamNormalized(cutoff, 0.6), kResultOk);
    EXPECT_FLOAT_EQ(Value(cutoff), 0.0f);
    EXPECT_TRUE(HasLine(mLog.Texts("info"), "] IGNORED (param under edition) 0.6"));
    mController->EndEdit(10, cutoff);
    EXPECT_EQ(mController->setParamNormalized(cutoff, 0.6), kResultOk);
    EXPECT_FLOAT_EQ(Value(cutoff), 0.6f);
}

TEST_F(ControllerMidi, WhileAPresetLoadsEveryHostValueIsRefusedWithOneLine)
{
    RecordingPresetHooks hooks;
    hooks.mLoading = true;
    mController->SetPresetHooks(&hooks);
    const uint32_t cutoff = Id("Wah_Cutoff");
    EXPECT_EQ(mController->setParamNormalized(cutoff, 0.5), kResultFalse);
    EXPECT_EQ(Cc(7, 0, 0.5), kResultFalse);
    EXPECT_FLOAT_EQ(Value(cutoff), 0.0f);
    const std::vector<std::string> lines = mLog.Texts("info");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Preset is loading : do not process host event."), 2);
    EXPECT_FALSE(HasLine(lines, "Controller::setParamNormalized"));
}

TEST_F(ControllerMidi, TheHostIsToldWhichParameterEachControllerDrives)
{
    ASSERT_NE(mHelper, kNoParamId);
    const uint32_t modWheel = Id("VST3_CtrlModWheel");
    const uint32_t pitchBend = Id("VST3_PitchBend");
    struct Case
    {
        const char* label;
        int32 bus;
        int16 channel;
        int16 controller;
        tresult result;
        uint32_t id;
    };
    const Case cases[] = {
        { "channel 16 does not exist", 0, 16, 1, kResultFalse, 0 },
        { "a negative channel", 0, -1, 1, kResultFalse, 0 },
        { "controller 130 does not exist", 0, 0, 130, kResultFalse, 0 },
        { "volume on channel 2 is a helper", 0, 2, 7, kResultOk, mHelper + 267 },
        { "the last helper", 0, 15, 127, kResultOk, mHelper + 15 * 130 + 127 },
        { "the mod wheel has its own parameter", 0, 4, 1, kResultOk, modWheel },
        { "pitch bend has its own parameter", 0, 0, 129, kResultOk, pitchBend },
        { "another bus skips the instrument's map", 1, 0, 1, kResultOk, mHelper + 1 },
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.label);
        Vst::ParamID id = 0;
        EXPECT_EQ(mController->getMidiControllerAssignment(test.bus, test.channel, test.controller, id), test.result);
        if (test.result == kResultOk)
        {
            EXPECT_EQ(id, test.id);
        }
    }
    EXPECT_TRUE(HasLine(mLog.Texts("debug"), "get midi assignment : cc 7, chan 2, tag " + std::to_string(mHelper + 267)));
}

TEST_F(ControllerMidi, TheMappingFollowsTheChannelFilterAndTheMpeZone)
{
    Vst::ParamID id = 0;
    FilterChannel(3);
    EXPECT_EQ(mController->GetMidiChannelFilter(), 3);
    EXPECT_EQ(mController->getMidiControllerAssignment(0, 0, 7, id), kResultFalse);
    EXPECT_EQ(mController->getMidiControllerAssignment(0, 2, 7, id), kResultOk);
    EXPECT_EQ(id, mHelper + 2 * 130 + 7);

    // MPE, lower zone of 15 members: the filter no longer gates, the per-channel map answers.
    Set(Mandatory("MPE_Enabled"), 1.0f);
    ASSERT_TRUE(mController->GetMpeSettings().mEnabled);
    ASSERT_EQ(mController->GetMpeSettings().mNoteChannels, 15);
    EXPECT_EQ(mController->getMidiControllerAssignment(0, 3, 129, id), kResultOk);
    EXPECT_EQ(id, Id("MPE_PitchBend_3"));
    EXPECT_EQ(mController->getMidiControllerAssignment(0, 5, 128, id), kResultOk);
    EXPECT_EQ(id, Id("MPE_Aftertouch_5"));
    // The slide controller is 74 in the map, whatever number it is set to.
    EXPECT_EQ(mController->getMidiControllerAssignment(0, 2, 74, id), kResultOk);
    EXPECT_EQ(id, Id("MPE_Brightness_2"));
    // The master channel answers with the instrument's global parameters.
    EXPECT_EQ(mController->getMidiControllerAssignment(0, 0, 129, id), kResultOk);
    EXPECT_EQ(id, Id("VST3_PitchBend"));
    EXPECT_EQ(mController->getMidiControllerAssignment(0, 0, 74, id), kResultOk);
    EXPECT_EQ(id, Id("MPE_GlobalBrightness"));
}

TEST_F(ControllerMidi, HelperIdsDecodeIntoChannelAndControllerAndEndWhereTheyShould)
{
    // An assignment per case: the helper's decoded (controller, channel) must find it.
    const uint32_t cutoff = Id("Wah_Cutoff");
    struct Case
    {
        uint32_t offset;
        uint32_t controller;
        uint32_t channel;
    };
    for (const Case& test : { Case { 2079, 129, 15 }, Case { 131, 1, 1 }, Case { 267, 7, 2 } })
    {
        SCOPED_TRACE(test.offset);
        auto& assignments = mController->GetMidiConfigs().Config(MidiConfigManager::kCurrent).mAssignments;
        assignments.clear();
        SMidiAssignment assignment;
        assignment.mParamId = cutoff;
        assignments[test.controller + test.channel * 130] = assignment;
        const float target = 0.0625f * static_cast<float>(test.channel + 1);
        EXPECT_EQ(mController->setParamNormalized(mHelper + test.offset, target), kResultOk);
        EXPECT_FLOAT_EQ(Value(cutoff), target);
        EXPECT_FLOAT_EQ(Value(mHelper + test.offset), target);
    }
    // Just past the helpers is no helper: it would decode as controller 0 of a 17th channel.
    mController->setParamNormalized(mHelper + 2080, 0.0);
    EXPECT_FALSE(HasLine(mLog.Texts(), "midi cc 0 chan 16"));
}

TEST_F(ControllerMidi, RpnAndNrpnSequencesCompleteOnlyWhenWhole)
{
    const uint32_t rpnTarget = Id("Wah_Cutoff");
    const uint32_t nrpnTarget = Id("Arp_KbTrackingAmount");
    SMidiConfig& fallback = mController->GetMidiConfigs().Config(MidiConfigManager::kFallback);
    fallback.mRpn[MidiConfigManager::RpnKey(0, 0)] = rpnTarget;
    fallback.mNrpn[MidiConfigManager::RpnKey(130, 0)] = nrpnTarget;

    struct Step
    {
        uint32_t controller;
        uint32_t value;
        uint32_t channel;
        tresult result;
    };
    struct Case
    {
        const char* label;
        std::vector<Step> steps;
        uint32_t target;
        // The value after the last step; negative: untouched.
        float after;
    };
    const float rpn256 = 256.0f / 16383.0f;
    const std::vector<Case> cases = {
        { "RPN 0 = 256 in order", { { 101, 0, 0, kResultOk }, { 100, 0, 0, kResultOk }, { 6, 2, 0, kResultOk },
                                      { 38, 0, 0, kResultOk } },
          rpnTarget, rpn256 },
        { "three of four bytes", { { 101, 0, 0, kResultOk }, { 100, 0, 0, kResultOk }, { 6, 2, 0, kResultOk } },
          rpnTarget, -1.0f },
        { "a parameter byte in between restarts the data",
          { { 101, 0, 0, kResultOk }, { 100, 0, 0, kResultOk }, { 6, 2, 0, kResultOk }, { 100, 0, 0, kResultOk },
            { 38, 0, 0, kResultOk } },
          rpnTarget, -1.0f },
        { "...and the message completes once both data bytes came again",
          { { 101, 0, 0, kResultOk }, { 100, 0, 0, kResultOk }, { 6, 2, 0, kResultOk }, { 100, 0, 0, kResultOk },
            { 38, 0, 0, kResultOk }, { 6, 2, 0, kResultOk } },
          rpnTarget, rpn256 },
        { "data before the parameter number", { { 6, 2, 0, kResultOk }, { 38, 0, 0, kResultOk },
                                                { 101, 0, 0, kResultOk }, { 100, 0, 0, kResultOk } },
          rpnTarget, -1.0f },
        { "a completed message needs a new number", { { 101, 0, 0, kResultOk }, { 100, 0, 0, kResultOk },
                                                      { 6, 2, 0, kResultOk }, { 38, 0, 0, kResultOk },
                                                      { 6, 127, 0, kResultOk }, { 38, 127, 0, kResultOk } },
          rpnTarget, rpn256 },
        { "a message finished on another channel is that channel's",
          { { 101, 0, 0, kResultOk }, { 100, 0, 0, kResultOk }, { 6, 2, 1, kResultOk }, { 38, 0, 1, kResultFalse } },
          rpnTarget, -1.0f },
        { "NRPN 130 at full scale", { { 99, 1, 0, kResultOk }, { 98, 2, 0, kResultOk }, { 6, 127, 0, kResultOk },
                                      { 38, 127, 0, kResultOk } },
          nrpnTarget, 1.0f },
        { "an RPN byte drops half an NRPN number", { { 99, 1, 0, kResultOk }, { 100, 2, 0, kResultOk },
                                                     { 6, 127, 0, kResultOk }, { 38, 127, 0, kResultOk } },
          nrpnTarget, -1.0f },
        { "an unmapped RPN", { { 101, 0, 0, kResultOk }, { 100, 5, 0, kResultOk }, { 6, 1, 0, kResultOk },
                               { 38, 1, 0, kResultFalse } },
          rpnTarget, -1.0f },
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.label);
        ASSERT_EQ(mController->setParamNormalized(test.target, 0.75), kResultOk);
        for (size_t i = 0; i < test.steps.size(); ++i)
        {
            const Step& step = test.steps[i];
            EXPECT_EQ(Cc(step.controller, step.channel, step.value / 127.0), step.result) << "step " << i;
        }
        EXPECT_FLOAT_EQ(Value(test.target), test.after < 0.0f ? 0.75f : test.after);
        // Whatever was left half-way must not complete the next case.
        for (const uint32_t controller : { 101u, 100u, 6u, 38u })
            Cc(controller, 15, 1.0);
    }
    EXPECT_TRUE(HasLine(mLog.Texts("notice"), "midi NRPN 130 val 1"));
}

TEST_F(ControllerMidi, SignedRpnValuesFollowTheTargetsRange)
{
    // A bipolar −1 .. 1 target: 14-bit two's complement data lands where its sign says.
    const uint32_t bend = Id("MPE_PitchBend_0");
    mController->GetMidiConfigs().Config(MidiConfigManager::kFallback).mRpn[MidiConfigManager::RpnKey(0, 0)] = bend;
    mController->SetOutputMidiController("Generic MIDI Controller", 0);
    const struct
    {
        uint32_t msb;
        uint32_t lsb;
        float normalised;
    } cases[] = { { 0, 0, 0.5f }, { 32, 0, 0.75f }, { 96, 0, 0.25f }, { 64, 0, 0.0f }, { 63, 127, 1.0f } };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.msb * 128 + test.lsb);
        for (const auto& [controller, value] : { std::pair { 101u, 0u }, { 100u, 0u }, { 6u, test.msb }, { 38u, test.lsb } })
            Cc(controller, 0, value / 127.0);
        EXPECT_NEAR(Value(bend), test.normalised, 1e-4f);
    }
}

TEST_F(ControllerMidi, BankSelectAndProgramChangePickFromTheBrowserOnTheFilteredChannel)
{
    RecordingPresetHooks hooks;
    mController->SetPresetHooks(&hooks);
    const uint32_t program0 = *mController->GetReservedVstParamId(ReservedRow(kReservedVstParamNames, "VST_ProgramChange_0"), 0);
    FilterChannel(3);
    struct Case
    {
        const char* label;
        uint32_t id;
        double value;
        std::vector<std::string> selected;
    };
    const std::vector<Case> cases = {
        { "bank MSB on a filtered-out channel", HelperOf(0, 0), 5 / 127.0, {} },
        { "bank MSB on channel 3", HelperOf(0, 2), 5 / 127.0, { "playlist 5" } },
        { "bank LSB on channel 3", HelperOf(32, 2), 9 / 127.0, { "song 9" } },
        { "program change 0.5 on channel 3", program0 + 2, 0.5, { "preset 64" } },
        { "program change on channel 1 is an ordinary value", program0, 0.5, {} },
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.label);
        hooks.mEvents.clear();
        EXPECT_EQ(mController->setParamNormalized(test.id, test.value), kResultOk);
        EXPECT_EQ(hooks.Selections(), test.selected);
    }
    // The filtered-out program change became the parameter's value instead.
    EXPECT_FLOAT_EQ(Value(program0), 0.5f);
    EXPECT_FLOAT_EQ(Value(program0 + 2), 0.0f);

    hooks.mEvents.clear();
    FilterChannel(0);
    EXPECT_EQ(mController->setParamNormalized(program0 + 9, 1.0), kResultOk);
    EXPECT_EQ(hooks.mEvents, (std::vector<std::string> { "usage Preset/CC Program Change/1", "preset 127" }));
    EXPECT_TRUE(HasLine(mLog.Texts("notice"), "Program Change message catch to select a preset chan 9 val 1"));
    hooks.mEvents.clear();
    EXPECT_EQ(Cc(32, 4, 1 / 127.0), kResultOk);
    EXPECT_EQ(hooks.mEvents, (std::vector<std::string> { "activity " + std::to_string(HelperOf(32, 4)),
                                 "usage Preset/CC LSB/1", "song 1" }));
}

TEST_F(ControllerMidi, WithoutABrowserControllerTheHostsValueFailsAndIsLogged)
{
    const uint32_t program0 = *mController->GetReservedVstParamId(ReservedRow(kReservedVstParamNames, "VST_ProgramChange_0"), 0);
    // No hooks at all: consumed, nothing to pick from.
    mController->SetPresetHooks(nullptr);
    EXPECT_EQ(mController->setParamNormalized(program0, 0.5), kResultOk);
    EXPECT_EQ(Cc(0, 0, 0.5), kResultOk);

    RecordingPresetHooks hooks;
    hooks.mBrowser = false;
    mController->SetPresetHooks(&hooks);
    EXPECT_EQ(mController->setParamNormalized(program0, 0.25), kResultFalse);
    EXPECT_EQ(Cc(7, 0, 0.5), kResultFalse);
    const std::vector<std::string> errors = mLog.Texts("error");
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(), [](const std::string& e) {
                  return e.find("assert fail  => false") != std::string::npos
                         && e.find("The preset Browser Controller hasn't been created yet") != std::string::npos;
              }),
              2);
}

TEST_F(ControllerMidi, LearnedControllersDriveTheirTargetsAsTheirAssignmentsSay)
{
    const uint32_t cutoff = Id("Wah_Cutoff");
    RecordingListener listener;
    mController->AddParamListener(cutoff, &listener);
    struct Case
    {
        const char* label;
        SMidiAssignment assignment;
        float before;
        double value;
        // Origins the target's listeners hear, in order, and its value after.
        std::vector<uint32_t> origins;
        float after;
    };
    const auto assignment = [cutoff](float min, float max, int32_t takeover, bool relative, bool onlyIfChanged) {
        SMidiAssignment a;
        a.mParamId = cutoff;
        a.mMin = min;
        a.mMax = max;
        a.mTakeover = takeover;
        a.mRelative = relative;
        a.mOnlyIfChanged = onlyIfChanged;
        return a;
    };
    const std::vector<Case> cases = {
        { "full range", assignment(0, 127, kTakeoverNone, false, false), 0.0f, 1.0, { 6, 5 }, 1.0f },
        { "bounds scale the controller", assignment(32, 96, kTakeoverNone, false, false), 0.0f, 0.5, { 6, 5 },
          64.0f / 127.0f },
        { "no takeover, value already there", assignment(0, 127, kTakeoverNone, false, false), 0.5f, 0.5, { 5 }, 0.5f },
        { "a takeover mode always shows the control", assignment(0, 127, kTakeoverHook, false, false), 0.5f, 0.5,
          { 6, 5 }, 0.5f },
        { "only if changed, unchanged", assignment(0, 127, kTakeoverNone, false, true), 0.5f, 0.5, {}, 0.5f },
        { "relative at the centre", assignment(0, 127, kTakeoverNone, true, false), 0.5f, 64 / 127.0, { 5 }, 0.5f },
        { "relative one step up", assignment(0, 127, kTakeoverNone, true, false), 0.5f, 65 / 127.0, { 5 },
          0.5f + 1.0f / 127.0f },
        { "relative stops at the bound", assignment(0, 64, kTakeoverNone, true, false), 0.5f, 1.0, { 5 }, 64.0f / 127.0f },
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.label);
        ASSERT_EQ(mController->setParamNormalized(cutoff, test.before), kResultOk);
        mController->GetMidiConfigs().Config(MidiConfigManager::kCurrent).mAssignments[7 + 3 * 130] = test.assignment;
        listener.mChanges.clear();
        EXPECT_EQ(Cc(7, 3, test.value), kResultOk);
        std::vector<uint32_t> origins;
        for (const RecordingListener::Change& change : listener.mChanges)
            origins.push_back(change.origin);
        EXPECT_EQ(origins, test.origins);
        EXPECT_NEAR(Value(cutoff), test.after, 1e-6f);
    }

    // A fallback assignment serves when the current configuration has none.
    mController->GetMidiConfigs().Config(MidiConfigManager::kCurrent).mAssignments.clear();
    mController->GetMidiConfigs().Config(MidiConfigManager::kFallback).mAssignments[11] = assignment(0, 127, 0, false, false);
    EXPECT_EQ(Cc(11, 0, 0.25), kResultOk);
    EXPECT_FLOAT_EQ(Value(cutoff), 0.25f);
    // Nobody holds CC 12.
    EXPECT_EQ(Cc(12, 0, 0.25), kResultOk);
    EXPECT_TRUE(HasLine(mLog.Texts("info"), " Param midi " + std::to_string(HelperOf(12, 0)) + " not assigned"));
}

TEST_F(ControllerMidi, HostAutomationOfALearnedParameterResetsItsControllersHelper)
{
    const uint32_t cutoff = Id("Wah_Cutoff");
    SMidiAssignment a;
    a.mParamId = cutoff;
    mController->GetMidiConfigs().Config(MidiConfigManager::kCurrent).mAssignments[7 + 2 * 130] = a;
    ASSERT_EQ(Cc(7, 2, 0.5), kResultOk);
    RecordingListener helper;
    mController->AddParamListener(HelperOf(7, 2), &helper);
    EXPECT_EQ(mController->setParamNormalized(cutoff, 0.9), kResultOk);
    EXPECT_FLOAT_EQ(Value(cutoff), 0.9f);
    ASSERT_EQ(helper.mChanges.size(), 1u);
    EXPECT_FLOAT_EQ(helper.mChanges[0].value, -1.0f);
    EXPECT_EQ(helper.mChanges[0].origin, 0u);
    EXPECT_TRUE(HasLine(mLog.Texts("info"),
                            "setParamNormalized[2653] Unassigned param id " + std::to_string(cutoff) + " cc 7 chan 2"));
}

TEST_F(ControllerMidi, BrowseTargetsPutTheirEndlessEncoderBackToTheMiddle)
{
    const uint32_t browse = *mController->GetReservedVstParamId(ReservedRow(kReservedVstParamNames, "Browse Preset"), 0);
    SMidiAssignment a;
    a.mParamId = browse;
    mController->GetMidiConfigs().Config(MidiConfigManager::kCurrent).mAssignments[20] = a;
    EXPECT_EQ(Cc(20, 0, 1.0), kResultOk);
    EXPECT_FLOAT_EQ(Value(HelperOf(20, 0)), 0.5f);
    // The browse command takes its step and rests the knob on the middle of its 128 values.
    EXPECT_FLOAT_EQ(Value(browse), 64.0f / 127.0f);
}

namespace {

struct AssignmentRecord
{
    int32_t target;
    int32_t controller;
    int32_t channel;
    float min;
    float max;
    uint8_t mode;
    uint8_t config;
};

AssignmentRecord ReadRecord(const ParamValue& value)
{
    AssignmentRecord r {};
    EXPECT_EQ(value.GetSize(), 24u);
    const auto* bytes = static_cast<const unsigned char*>(value.GetData());
    std::memcpy(&r.target, bytes, 4);
    std::memcpy(&r.controller, bytes + 4, 4);
    std::memcpy(&r.channel, bytes + 8, 4);
    std::memcpy(&r.min, bytes + 12, 4);
    std::memcpy(&r.max, bytes + 16, 4);
    r.mode = bytes[20];
    r.config = bytes[21];
    return r;
}

// Every assignment record the editor is sent.
class RecordListener : public IParamListener
{
public:
    void OnParamChanged(uint32_t, const ParamValue& value, uint32_t) override { mRecords.push_back(ReadRecord(value)); }
    std::vector<AssignmentRecord> mRecords;
};

} // namespace

TEST_F(ControllerMidi, LearningAssignsTheMovedControllerOnceAndMovesItFromItsHolder)
{
    const uint32_t cutoff = Id("Wah_Cutoff");
    const uint32_t amount = Id("Arp_KbTrackingAmount");
    RecordListener records;
    mController->AddParamListener(mController->GetAssignmentChangedParamId(), &records);

    mController->SetLastSelectedParameterId(cutoff, false, true);
    ASSERT_TRUE(mController->IsMidiLearnActive());
    EXPECT_EQ(mController->GetSelectedParamForAssignment(), static_cast<int32_t>(cutoff));

    // While learning, the controller is captured and drives nothing.
    EXPECT_EQ(Cc(1, 0, 0.7), kResultOk);
    EXPECT_EQ(mController->GetAssignedParamId(1, 0, MidiConfigManager::kCurrent), static_cast<int32_t>(cutoff));
    EXPECT_FLOAT_EQ(Value(cutoff), 0.0f);
    EXPECT_EQ(Restarts(), (std::vector<std::string> { "restart 32" }));
    ASSERT_EQ(records.mRecords.size(), 1u);
    const AssignmentRecord assigned = records.mRecords[0];
    EXPECT_EQ(assigned.target, static_cast<int32_t>(cutoff));
    EXPECT_EQ(assigned.controller, 1);
    EXPECT_EQ(assigned.channel, 0);
    EXPECT_FLOAT_EQ(assigned.min, 0.0f);
    EXPECT_FLOAT_EQ(assigned.max, 1.0f);
    EXPECT_EQ(assigned.mode, 0);
    EXPECT_EQ(assigned.config, 0);

    // Moving it again changes nothing.
    EXPECT_EQ(Cc(1, 0, 0.8), kResultOk);
    EXPECT_EQ(Restarts().size(), 1u);
    EXPECT_EQ(records.mRecords.size(), 1u);

    // Another parameter takes the controller: its holder loses it first, without a host notice.
    mController->SetLastSelectedParameterId(amount, false, false);
    EXPECT_EQ(Cc(1, 0, 0.8), kResultOk);
    ASSERT_EQ(records.mRecords.size(), 3u);
    EXPECT_EQ(records.mRecords[1].target, static_cast<int32_t>(cutoff));
    EXPECT_EQ(records.mRecords[1].controller, -1);
    EXPECT_EQ(records.mRecords[1].channel, -1);
    EXPECT_EQ(records.mRecords[2].target, static_cast<int32_t>(amount));
    EXPECT_EQ(Restarts().size(), 2u);
    EXPECT_EQ(mController->GetAssignedParamId(1, 0, MidiConfigManager::kCurrent), static_cast<int32_t>(amount));
    EXPECT_TRUE(mController->GetMidiConfigs().Config(MidiConfigManager::kCurrent).mModified);

    // Learning off: the controller now drives its new target.
    mController->SetMidiLearnActive(false);
    EXPECT_FALSE(mController->IsMidiLearnActive());
    EXPECT_EQ(Cc(1, 0, 0.4), kResultOk);
    EXPECT_FLOAT_EQ(Value(amount), 0.4f);
    EXPECT_FLOAT_EQ(Value(cutoff), 0.0f);

    // Unselecting while learning removes the assignment; unselecting with the toggle ends learning.
    mController->SetLastSelectedParameterId(amount, false, true);
    mController->SetLastSelectedParameterId(amount, true, false);
    EXPECT_EQ(mController->GetAssignedParamId(1, 0, MidiConfigManager::kCurrent), -1);
    EXPECT_EQ(records.mRecords.back().target, static_cast<int32_t>(amount));
    EXPECT_EQ(records.mRecords.back().controller, -1);
    mController->SetLastSelectedParameterId(amount, true, true);
    EXPECT_FALSE(mController->IsMidiLearnActive());
}

TEST_F(ControllerMidi, LearningRefusesWhatCannotBeAssigned)
{
    const uint32_t learn = static_cast<uint32_t>(mController->GetMidiAssignParamId());
    ASSERT_EQ(learn, Internal("MIDI Assign"));
    mController->SetMidiLearnActive(true);
    mController->SelectParamForAssignment(static_cast<int32_t>(Id("Wah_Cutoff")), false);

    // Selecting "MIDI Assign" itself while learning deselects.
    mController->SetLastSelectedParameterId(learn, false, false);
    EXPECT_EQ(mController->MIDICCAssignmentParamChanged(), -1);
    // A parameter described as not assignable leaves the selection alone.
    mController->SelectParamForAssignment(static_cast<int32_t>(Id("Wah_Cutoff")), false);
    const uint32_t shift = *mController->GetReservedVstParamId(ReservedRow(kReservedVstParamNames, "HW Controller Shift"), 0);
    mController->SetLastSelectedParameterId(shift, false, false);
    EXPECT_EQ(mController->MIDICCAssignmentParamChanged(), static_cast<int32_t>(Id("Wah_Cutoff")));

    EXPECT_TRUE(BaseController::CheckAssignmentSpace(16, 130));
    EXPECT_FALSE(BaseController::CheckAssignmentSpace(16, 128));
    EXPECT_TRUE(BaseController::IsAfterTouchController(128));
    EXPECT_TRUE(BaseController::IsPitchBendController(129));
    EXPECT_EQ(mController->GetParamName(Id("Wah_Cutoff")), "Wah_Cutoff");

    void* face = reinterpret_cast<void*>(1);
    EXPECT_EQ(mController->queryInterface(Vst::IConnectionPoint::iid, &face), kNoInterface);
    EXPECT_EQ(face, nullptr);
    Vst::IMidiMapping* mapping = nullptr;
    ASSERT_EQ(mController->queryInterface(Vst::IMidiMapping::iid, reinterpret_cast<void**>(&mapping)), kResultOk);
    mapping->release();
}

TEST_F(ControllerMidi, ReservedParametersReactOnceAndOnlyToTheirSources)
{
    const uint32_t channel = Internal("MIDI Channel");
    const uint32_t latency = Mandatory("LatencyUpdated");

    // A source-6 change does nothing at all.
    Set(channel, 0.5f, 6);
    EXPECT_TRUE(Restarts().empty());
    // The same item twice restarts the host's mapping once.
    FilterChannel(2);
    FilterChannel(2);
    EXPECT_EQ(Restarts(), (std::vector<std::string> { "restart 32" }));
    EXPECT_EQ(mController->GetMidiChannelFilter(), 2);

    // Latency 0 → 1 → 1 → 0 → 1 is reported twice.
    mHandler.mEvents.clear();
    for (const float value : { 0.0f, 1.0f, 1.0f, 0.0f, 1.0f })
        Set(latency, value, 0);
    EXPECT_EQ(Restarts(), (std::vector<std::string> { "restart 8", "restart 8" }));

    // While learning, only the hardware controller's choice is heard.
    mHandler.mEvents.clear();
    mController->SetMidiLearnActive(true);
    FilterChannel(5);
    EXPECT_TRUE(Restarts().empty());
    EXPECT_EQ(mController->GetMidiChannelFilter(), 2);
    Set(Internal("MIDI Controller"), 0.9f, 0);
    EXPECT_EQ(mController->GetMidiConfigs().Config(MidiConfigManager::kFallback).mName, "None");
    size_t size = 0;
    const void* data = nullptr;
    ASSERT_TRUE(mController->GetParamData(Internal("MidiControllerName"), size, data));
    EXPECT_EQ(std::string(static_cast<const char*>(data)), "None");
    // Learning on and off again leaves it off, and the rest is heard again.
    mController->SetMidiLearnActive(false);
    EXPECT_FALSE(mController->IsMidiLearnActive());
    FilterChannel(5);
    EXPECT_EQ(mController->GetMidiChannelFilter(), 5);

    // Take-over mode, multi-core and MPE.
    // Its items are "None", "Hook" and "Scale".
    const uint32_t takeover = Internal("MIDITakeOverMode");
    Set(takeover, 0.9f);
    EXPECT_EQ(mController->GetTakeOverMode(), 2);
    Set(takeover, 0.0f);
    EXPECT_EQ(mController->GetTakeOverMode(), 0);
    Set(Mandatory("MultiCore"), 1.0f);
    EXPECT_TRUE(mController->IsMultiCore());
    mHandler.mEvents.clear();
    Set(Mandatory("MPE_Enabled"), 1.0f);
    Set(Mandatory("MPE_Enabled"), 1.0f);
    EXPECT_EQ(Restarts(), (std::vector<std::string> { "restart 32" }));
}

TEST_F(ControllerMidi, EncodersTurnIntoStepsAsTheirControllerSends)
{
    const uint32_t cutoff = Id("Wah_Cutoff");
    struct Case
    {
        const char* controller;
        std::vector<float> values;
        std::vector<int32_t> steps;
    };
    const float centre = 64.0f / 127.0f;
    const std::vector<Case> cases = {
        // Absolute knobs: the first value is only remembered; an equal one goes by its half.
        { "Generic 9 Knobs", { 0.3f, 0.4f, 0.2f, 0.2f, 0.7f, 0.7f }, { 0, 1, -1, -1, 1, 1 } },
        // Relative encoders around 64: the sign of the distance.
        { "Some Keyboard", { 0.0f, centre, 66.0f / 127.0f, 60.0f / 127.0f }, { 0, 0, 1, -1 } },
        // Five detents make a step, and turning back starts again.
        { "Corvel mkII", { 65.0f / 127.0f, 65.0f / 127.0f, 65.0f / 127.0f, 65.0f / 127.0f, 65.0f / 127.0f,
                           63.0f / 127.0f, 65.0f / 127.0f },
          { 0, 0, 0, 0, 1, 0, 0 } },
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.controller);
        mController->SetOutputMidiController(test.controller, 1);
        std::vector<int32_t> steps;
        for (const float value : test.values)
            steps.push_back(mController->GetEncoderSteps(cutoff, value));
        EXPECT_EQ(steps, test.steps);
    }
    // A relative encoder's parameter is put back to the middle for the next turn.
    EXPECT_FLOAT_EQ(Value(cutoff), centre);
}

TEST_F(ControllerMidi, NudgesMoveAtLeastOneItemAndLatchedButtonsToggleOnPresses)
{
    const uint32_t cutoff = Id("Wah_Cutoff");
    const uint32_t mode = Id("Arp_Mode");
    ASSERT_EQ(mController->GetParamInterface(mode)->GetNbItems(), 3u);
    mController->NudgeParameter(cutoff, 2, 0.5f);
    EXPECT_FLOAT_EQ(Value(cutoff), 2.5f / 127.0f);
    mController->NudgeParameter(cutoff, -10, 0.0f);
    EXPECT_FLOAT_EQ(Value(cutoff), 0.0f);
    const float before = Value(mode);
    mController->NudgeParameter(mode, 1, 0.0f);
    EXPECT_FLOAT_EQ(Value(mode), std::min(1.0f, before + 1.0f / 3.0f));

    // Only one keyboard, in one host, latches.
    mController->SetOutputMidiController("Nimblet", 1);
    EXPECT_FLOAT_EQ(mController->GetLatchedButtonValue(cutoff, 1.0f), 1.0f);
    mController->SetHostFamily(10);
    std::vector<float> latched;
    for (const float pressed : { 1.0f, 0.0f, 1.0f, 0.0f, 1.0f })
        latched.push_back(mController->GetLatchedButtonValue(cutoff, pressed));
    EXPECT_EQ(latched, (std::vector<float> { 1.0f, 1.0f, 0.0f, 0.0f, 1.0f }));
    // Each controller keeps its own latches.
    IPtr<StartedController> other { new StartedController("/opt/plugins/libMidiInputTarsyn.so"), false };
    other->SetOutputMidiController("Nimblet", 1);
    other->SetHostFamily(10);
    EXPECT_FLOAT_EQ(other->GetLatchedButtonValue(cutoff, 1.0f), 1.0f);
}
