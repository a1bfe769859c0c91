// Keyboards with key lights and the maker's stand-alone host, on a controller initialised from
// the product's description with the keyboard, colour, split and tempo parameters it leaves out:
// the NKS key messages each change sends, what the stand-alone host hears when it attaches and
// what its messages change.

#include "ControllerTestSupport.h"

#include "basictools/logging/LoggingUsers.h"
#include "support/LogCapture.h"
#include "platform/nks/NKSHostExtension.h"
#include "wrapperlib/src/VST3/OutputMidiManager.h"
#include "wrapperlib/src/VST3/RemoteController.h"
#include "wrapperlib/src/VST3/ReservedParamNames.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Orvessa;
using namespace Orvessa::WrapperLib;
using namespace Steinberg;

namespace KeyLightsTest {

class LightsController : public ControllerTest::StartedController
{
public:
    using StartedController::StartedController;
    struct SMessage
    {
        int32_t code;
        uint8_t first;
        uint8_t second;
    };
    std::vector<SMessage> mNks;
    bool mUiBuilder = false;
    // Messages go on to the controller's NKS host notifier as well.
    bool mPassOn = false;

    // Colour messages as runs "colour:first-last", in the order sent.
    std::string ColourRuns() const
    {
        std::string runs;
        for (std::size_t i = 0; i < mNks.size();)
        {
            std::size_t end = i;
            while (end + 1 < mNks.size() && mNks[end + 1].code == mNks[i].code && mNks[end + 1].second == mNks[i].second
                   && mNks[end + 1].first == mNks[end].first + 1)
                ++end;
            runs += (runs.empty() ? "" : " ") + std::string(mNks[i].code == 20 ? "" : "code " + std::to_string(mNks[i].code) + " ")
                + std::to_string(mNks[i].second) + ":" + std::to_string(mNks[i].first) + "-" + std::to_string(mNks[end].first);
            i = end + 1;
        }
        return runs;
    }

protected:
    bool SendNKSHostMessage(int32_t code, const uint8_t* bytes, int32_t count) override
    {
        EXPECT_EQ(count, 2);
        mNks.push_back({ code, bytes[0], bytes[1] });
        return mPassOn ? StartedController::SendNKSHostMessage(code, bytes, count) : true;
    }
    bool HasSlotZeroUIBuilder() const override { return mUiBuilder; }
};

// Each message as "number:payload" with the payload read as its number says.
class RecordingHost : public DuzeZeroduzOze::IStandaloneHostListener
{
public:
    void OnStandaloneMessage(int32_t number, const void* payload) override
    {
        std::string text = std::to_string(number) + ":";
        const auto* bytes = static_cast<const uint8_t*>(payload);
        if (payload == nullptr)
            text += "none";
        else if (number == 1 || number == 2 || number == 5 || number == 6)
            text += static_cast<const char*>(payload);
        else if (number == 4 || number == 14)
            text += std::to_string(bytes[0]);
        else if (number == 8)
            text += std::to_string(bytes[0]) + "," + std::to_string(bytes[1]);
        else if (number == 16)
        {
            const auto* list = static_cast<const DuzeZeroduzOze::SStandaloneList*>(payload);
            text += std::to_string(list->mCount);
            for (uint64_t i = 0; i < list->mCount; ++i)
                text += " " + std::to_string(static_cast<const int32_t*>(list->mFirst)[i]);
        }
        else if (number == 17 || number == 18)
        {
            int32_t rate = 0;
            std::memcpy(&rate, payload, 4);
            text += std::to_string(rate);
        }
        mMessages.push_back(text);
    }
    std::vector<std::string> mMessages;
};

// The NKS host's extension: each vendor message as "index:byte,byte".
class RecordingNksHost : public nks::INKSHostExtension
{
public:
    Steinberg::int32 PLUGIN_API VendorSpecific(Steinberg::int32 index, Steinberg::int32 size, void* payload) override
    {
        const auto* bytes = static_cast<const uint8_t*>(payload);
        mMessages.push_back(std::to_string(index & 0xFFFF) + ":" + std::to_string(bytes[0])
                            + (size > 1 ? "," + std::to_string(bytes[1]) : ""));
        return 1;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void**) override { return Steinberg::kNoInterface; }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    std::vector<std::string> mMessages;
};

std::string Numbered(const std::string& stem, const std::string& attributes)
{
    std::string params;
    for (int i = 1; i <= 128; ++i)
        params += "<param name=\"" + stem + std::to_string(i) + "\" " + attributes + "/>";
    return params;
}

class KeyLights : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        AcquireLogging();
        ForgetDescription();
        sRoot = new TestSupport::TempFolder();
        std::ifstream in(std::string(TARSYN_RESOURCES_DIR) + "/Tarsyn V4.xml", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::string document = text.str();
        const std::string internal = "<internal>";
        document.insert(document.find(internal) + internal.size(),
                        Numbered("KeyboardNote", "defaultvalnorm=\"0\"") + Numbered("NoteColor", "defaultvalnorm=\"0\"")
                            + "<param name=\"FirstPlayableNote\" default_item=\"3\"><item from=\"0\" to=\"20\"/></param>"
                              "<param name=\"Split Mode\" defaultvalnorm=\"0\"/><param name=\"Split Point\" defaultvalnorm=\"0.5\"/>"
                              "<param name=\"Bass On/Off\" defaultvalnorm=\"0\"/><param name=\"Grey Keys\" defaultvalnorm=\"0\"/>"
                              "<param name=\"MIDI Mode\" defaultvalnorm=\"0\"/><param name=\"Lower Split\" defaultvalnorm=\"0\"/>"
                              "<param name=\"Upper Split\" defaultvalnorm=\"0\"/>"
                              "<param name=\"StandaloneTempo\" mapping-min=\"20\" mapping-max=\"300\" defaultvalnorm=\"0\"/>"
                              "<param name=\"StandaloneTempoExternalSync\" defaultvalnorm=\"0\"/>"
                              "<param name=\"MIDI Controller Lock\" defaultvalnorm=\"0\"/>\n");
        sRoot->Write("data/KeyLightsTarsyn.xml", document);
        sRoot->Write("data/KeyLightsTarsyn_gui.xml", "<rootnode/>");
        Resources::GetInstance()->AddNewResourcesPath(*sRoot / "data");
    }
    static void TearDownTestSuite()
    {
        ForgetDescription();
        delete sRoot;
        sRoot = nullptr;
        ReleaseLogging();
    }

    static void ForgetDescription()
    {
        ProcessorDescriptors::GetInstance()->Clear();
        InstrumentParamDescArray::GetInstance()->RemoveInstrument(kTarsynInstrumentId);
    }

    KeyLights()
    {
        EXPECT_EQ(mController->initialize(&mHost), kResultOk) << ::testing::PrintToString(mLog.Texts("error"));
        mController->mNks.clear();
    }
    ~KeyLights() override { mController->terminate(); }

    uint32_t Mandatory(const char* name)
    {
        const std::optional<uint32_t> id = mController->GetMandatoryParamId(ReservedRow(kMandatoryParamNames, name), 0);
        EXPECT_TRUE(id.has_value()) << name;
        return id.value_or(kNoParamId);
    }
    uint32_t Internal(const char* name)
    {
        return *mController->GetReservedInternalParamId(ReservedRow(kReservedInternalParamNames, name), 0);
    }
    void Set(uint32_t id, float value, int32_t source = 2)
    {
        ParamValue v(value);
        mController->PushParamValue(source, id, v);
    }
    float Value(uint32_t id) { return mController->GetParamObject(id)->GetValue().GetFloat(); }
    // The runs one change sends, what earlier changes sent forgotten.
    std::string RunsOf(const char* name, float value)
    {
        mController->mNks.clear();
        Set(Mandatory(name), value);
        return mController->ColourRuns();
    }
    OutputMidiManager& InstallMidiOutput()
    {
        auto manager = std::make_unique<OutputMidiManager>(mController.get());
        manager->AddController({ "None", { 0, 2 }, { "Keys In", "Keys Aux" }, { "Keys Out" } });
        manager->AddController({ "Corvel", { 0, 0 }, { "Corvel In" }, { "Corvel In" } });
        manager->SelectController("None");
        OutputMidiManager& installed = *manager;
        mController->SetOutputMidiManager(std::move(manager));
        return installed;
    }

    static inline TestSupport::TempFolder* sRoot = nullptr;
    TestSupport::LogCapture mLog;
    Vst::HostApplication mHost;
    IPtr<LightsController> mController { new LightsController("/opt/plugins/libKeyLightsTarsyn.so"), false };
};

} // namespace KeyLightsTest

using KeyLightsTest::KeyLights;

TEST_F(KeyLights, EachChangeColoursTheKeysItDecides)
{
    // Values that other cases rely on are set first; each case then moves one parameter.
    Set(Mandatory("Lower Split"), 0.4f); // round(0.4 × 129) − 1 = 51
    Set(Mandatory("Upper Split"), 0.6f); // round(0.6 × 129) − 1 = 76
    Set(Mandatory("Split Mode"), 1.0f);
    struct Case
    {
        const char* name;
        float value;
        const char* runs;
    };
    const Case cases[] = {
        { "Split Point", 0.5f, "1:0-64 6:64-127" },
        // The top split would name note 128: no such key is sent.
        { "Split Point", 1.0f, "1:0-127" },
        { "Split Mode", 0.0f, "16:0-127" },
        { "Bass On/Off", 1.0f, "17:0-20 1:21-47 6:48-108 17:109-127" },
        { "Grey Keys", 1.0f, "17:0-20 1:21-59 6:60-108 17:109-127" },
        { "Bass On/Off", 0.0f, "17:0-20 16:21-108 17:109-127" },
        { "MIDI Mode", 0.5f, "17:0-127 10:36-48" },
        { "MIDI Mode", 0.75f, "17:0-127 1:36-84" },
        { "MIDI Mode", 1.0f, "17:0-127 6:36-84" },
        { "MIDI Mode", 0.25f, "17:0-127 10:36-48 1:51-75 6:76-84" },
        // In mode 1 the split bounds colour too; in the others only the mode does.
        { "Lower Split", 0.3f, "17:0-127 10:36-37 1:38-75 6:76-84" },
        { "MIDI Mode", 0.5f, "17:0-127 10:36-48" },
        { "Upper Split", 0.9f, "" },
        { "StandaloneTempoExternalSync", 1.0f, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunsOf(c.name, c.value), c.runs) << c.name << " " << c.value;

    // A note colour sends its own key only, the value cut to a whole colour code.
    mController->mNks.clear();
    Set(Mandatory("NoteColor1") + 4, 7.9f);
    EXPECT_EQ(mController->ColourRuns(), "7:4-4");
}

TEST_F(KeyLights, AllColoursAtOnceOnlyMarkTheUnplayableKeysWhenThereAreAny)
{
    // "FirstPlayableNote" is at its item 3.
    mController->UpdateKeyColours(BaseController::kAllKeyColours);
    EXPECT_EQ(mController->ColourRuns(), "17:0-2");
    mController->mNks.clear();
    Set(Mandatory("FirstPlayableNote"), 0.0f);
    EXPECT_EQ(mController->ColourRuns(), "");
}

TEST_F(KeyLights, KeysHeldByTheEngineReachTheConsolesNoteSetAndEveryKeyReachesTheKeyboard)
{
    const uint32_t first = Mandatory("KeyboardNote1");
    // Before the console exists, only the keyboard hears.
    Set(first + 10, 1.0f, 3);
    const char start[] = "console";
    mController->OnStandaloneHostMessage(2, start, sizeof(start));
    ASSERT_NE(mController->GetRemoteConsole(), nullptr);
    EXPECT_EQ(mController->GetRemoteConsole()->GetServerName(), "Tarsyn V4.control");
    EXPECT_TRUE(mController->GetRemoteConsole()->GetPlayedNotes().none());

    Set(first + 60, 1.0f, 3);
    Set(first + 62, 1.0f, 2);
    Set(first + 127, 0.5f, 3);
    Set(first + 127, 0.0f, 3);
    EXPECT_EQ(mController->ColourRuns(), "code 19 1:10-10 code 19 1:60-60 code 19 1:62-62 code 19 1:127-127 code 19 0:127-127");
    const std::bitset<128>& played = mController->GetRemoteConsole()->GetPlayedNotes();
    EXPECT_TRUE(played.test(60));
    EXPECT_EQ(played.count(), 1u);

    // A new console starts with no notes.
    mController->OnStandaloneHostMessage(2, nullptr, 0);
    EXPECT_TRUE(mController->GetRemoteConsole()->GetPlayedNotes().none());
}

TEST_F(KeyLights, AnAttachingHostHearsWhatWaitedThenTheMidiSettingsAndTheRates)
{
    OutputMidiManager& midi = InstallMidiOutput();
    SStandaloneMidiSettings& settings = midi.StandaloneSettings();
    settings.mExcludedMidiInputs = { "Loop In", "Bus In" };
    settings.mExcludedMidiOutputs = { "Loop Out" };
    settings.mEnableMidiOutput = true;
    settings.mOpenAllOutputs = true;
    settings.mMidiOutputs = { "never sent" };
    // "GlobalInputMidiChannel" has the items "All", 1 .. 16: item 3 is channel 3.
    Set(Internal("GlobalInputMidiChannel"), 3.5f / 17.0f);
    mController->SendNumbers({ 7, -1 });

    KeyLightsTest::RecordingHost host;
    mController->SetListener(&host);
    EXPECT_EQ(host.mMessages, (std::vector<std::string> { "14:3", "5:Loop In", "5:Bus In", "6:Loop Out", "4:1",
                                  "8:0,1", "1:Keys In", "1:Keys Out", "16:2 7 -1", "17:44100", "18:384000" }));

    // A list of inputs is sent as it stands, empty names included; outputs when not all open.
    host.mMessages.clear();
    settings = {};
    settings.mMidiInputs = { "A", "" };
    settings.mMidiOutputs = { "B" };
    mController->ClearListener();
    mController->SetListener(&host);
    EXPECT_EQ(host.mMessages, (std::vector<std::string> { "1:A", "1:none", "2:B", "17:44100", "18:384000" }));
}

TEST_F(KeyLights, TheHostsDevicesAndTempoChangeWhatTheyName)
{
    OutputMidiManager& midi = InstallMidiOutput();
    const uint32_t controller = Internal("MIDI Controller");
    const auto text = [](const char* t) { return std::make_pair(static_cast<const void*>(t), std::strlen(t) + 1); };

    // A device of no controller, and a controller the parameter has no item for, change nothing.
    for (const char* device : { "Unknown In", "", "Corvel In" })
    {
        const auto [data, size] = text(device);
        mController->OnStandaloneHostMessage(0, data, size);
        EXPECT_FLOAT_EQ(Value(controller), 0.5f) << device;
    }
    // "None" is the parameter's only item.
    midi.SelectController("Corvel");
    const auto [keys, keysSize] = text("Keys Aux");
    mController->OnStandaloneHostMessage(0, keys, keysSize);
    EXPECT_FLOAT_EQ(Value(controller), 0.0f);
    EXPECT_EQ(midi.GetCurrentControllerName(), "None");
    EXPECT_EQ(midi.GetInputPortName(), "Keys Aux");

    // The output device the host opened; a name with no end is read only as far as it was given.
    const char unterminated[4] = { 'O', 'u', 't', '2' };
    mController->OnStandaloneHostMessage(1, unterminated, sizeof(unterminated));
    EXPECT_EQ(midi.GetOutputPortName(), "Out2");

    // Tempo 160 in 20 .. 300 is half way; 400 is clamped to the top.
    const uint32_t tempo = Mandatory("StandaloneTempo");
    const uint32_t sync = Mandatory("StandaloneTempoExternalSync");
    struct Case
    {
        float bpm;
        uint8_t sync;
        float tempo;
        float synced;
    };
    for (const Case& c : { Case { 160.0f, 1, 0.5f, 1.0f }, Case { 5.0f, 0, 0.0f, 0.0f }, Case { 400.0f, 0, 1.0f, 0.0f } })
    {
        uint8_t payload[5];
        std::memcpy(payload, &c.bpm, 4);
        payload[4] = c.sync;
        mController->OnStandaloneHostMessage(3, payload, sizeof(payload));
        EXPECT_FLOAT_EQ(Value(tempo), c.tempo) << c.bpm;
        EXPECT_FLOAT_EQ(Value(sync), c.synced) << c.bpm;
    }
    // A message too short to hold both is refused.
    const float bpm = 160.0f;
    mController->OnStandaloneHostMessage(3, &bpm, sizeof(bpm));
    EXPECT_FLOAT_EQ(Value(tempo), 1.0f);
    const std::vector<std::string> errors = mLog.Texts("error");
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Stand-alone tempo message of 4 bytes ignored"), errors.end());
}

TEST_F(KeyLights, TheHardwarePortOpensOnlyWhereItMayAndReportsItsState)
{
    OutputMidiManager& midi = InstallMidiOutput();
    // The current controller "None" has the port capability; "Corvel" has not.
    struct Case
    {
        const char* current;
        bool alreadyOpen;
        bool uiBuilder;
        bool openNow;
        bool queued;
    };
    const Case cases[] = {
        { "None", false, true, true, false },
        { "None", false, false, false, true },
        { "None", true, true, false, false },
        { "Corvel", false, true, false, false },
    };
    for (const Case& c : cases)
    {
        const std::string port = "Port " + std::to_string(&c - cases);
        midi.SelectController(c.current);
        mController->mUiBuilder = c.uiBuilder;
        if (c.alreadyOpen)
            midi.OpenControllerPort(port);
        mController->SyncControllerPort(port);
        EXPECT_EQ(midi.IsControllerPortOpen(port), c.openNow || c.alreadyOpen) << port;
        mController->RunPendingEditorTasks();
        EXPECT_EQ(midi.IsControllerPortOpen(port), c.openNow || c.queued || c.alreadyOpen) << port;
    }

    // The port's state reaches the controller; a soft-connect answer counts only when good.
    auto port = std::make_unique<MidiOutputPort>();
    port->mSoftConnectToken = 0.25f;
    MidiOutputPort& output = *port;
    midi.SetOutputPort(std::move(port));
    output.mOpen = true;
    mController->OnSoftConnectAnswer(midi, 0.5f);
    EXPECT_EQ(mController->GetHardwareConnectionState(), 0);
    mController->OnSoftConnectAnswer(midi, 0.25f);
    EXPECT_EQ(mController->GetHardwareConnectionState(), 2);
    output.mOpen = false;
    mController->UpdateMidiPortStatus(midi);
    EXPECT_EQ(mController->GetHardwareConnectionState(), 0);

    // Unlocking the controller releases the port a little later, on the message thread; the port
    // stays the manager's.
    Set(Mandatory("MIDI Controller Lock"), 1.0f, 0);
    Set(Mandatory("MIDI Controller Lock"), 0.0f, 0);
    EXPECT_EQ(output.mReleases, 0);
    juce::MessageManager* messages = juce::MessageManager::getInstance();
    juce::Timer::callAfterDelay(200, [messages] { messages->stopDispatchLoop(); });
    messages->runDispatchLoop();
    EXPECT_EQ(midi.GetOutputPort(), &output);
    EXPECT_EQ(output.mReleases, 1);
}

TEST_F(KeyLights, KeyMessagesReachTheNksHostThroughItsNotifier)
{
    KeyLightsTest::RecordingNksHost host;
    mController->GetNKSHostNotifier().SetVst3HostExtension(&host);
    mController->mPassOn = true;
    Set(Mandatory("KeyboardNote1") + 64, 1.0f, 2);
    Set(Mandatory("NoteColor1") + 3, 6.0f);
    mController->GetNKSHostNotifier().SetVst3HostExtension(nullptr);
    EXPECT_EQ(host.mMessages, (std::vector<std::string> { "19:64,1", "20:3,6" }));
}
