// The plug-in's preset manager over the small engine host: preferences, display names, the
// hardware and host notices of a load and the sound-design mode, then its services over a
// recording controller.

#include "PresetTestSupport.h"
#include "wrapperlib/OrvessaProcessor/HostingSupport.h"

#include "duzezeroduzoze/src/Preset/AsyncPresetLoader.h"
#include "duzezeroduzoze/src/Preset/EnginePresetController.h"
#include "duzezeroduzoze/src/Preset/IPresetController.h"
#include "duzezeroduzoze/src/Preset/PresetFiles.h"
#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "duzezeroduzoze/src/Preset/PresetServices.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/PresetLoaderThread.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include <atomic>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace {

using namespace PresetTest;
using Orvessa::WrapperLib::ParamValue;
using Request = PresetLoader::PresetToLoadInfo;

class LoadingListener : public IPresetManager::IListener
{
public:
    void OnPresetLoadingEnded() override { ++mEnded; }
    int mEnded = 0;
};

class PresetManagerLoad : public WrapperTest::Hosting
{
protected:
    void SetUp() override
    {
        juce::MessageManager::getInstance();
        Start();
        mHost = std::make_unique<EnginePresetController>(*mController);
        mManager = std::make_unique<PresetManager>(mHost.get(), mPlace.Folder() / "machine");
        mHost->SetPresetManager(mManager.get());
        mManager->SetPresetBrowserController(std::make_unique<RecordingBrowser>());
    }
    void TearDown() override
    {
        mManager.reset();
        mHost.reset();
        // Step-2 jobs left by a failed test end quietly: their manager is gone.
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
    }

    Request Write(const std::string& name, float param2, int32_t mode, const std::string& version = "4.3.4.6366")
    {
        return WriteEnginePreset(mPlace.Folder().Path(), name, param2, mode, version);
    }
    float LiveValue(uint32_t id) { return mHost->FindParameter(id)->GetValue().GetFloat(); }

    ScopedPresetPlace mPlace;
    std::unique_ptr<EnginePresetController> mHost;
    std::unique_ptr<PresetManager> mManager;
};

TEST_F(PresetManagerLoad, PreferencesAndDisplayNamesComeFromTheSlot)
{
    mHost->SetActive(false);
    mHost->SetPreferencesFolder(mPlace.Folder() / "prefs");
    float number = 0.0f;
    std::string text;
    EXPECT_FALSE(mManager->GetPreferenceFloat("Zoom", number, 0));
    mManager->SetPreferenceFloat("Zoom", false, 0, 1.5f);
    mManager->SetPreferenceString("Skin", "Dark", false, 0);
    EXPECT_TRUE(mManager->GetPreferenceFloat("Zoom", number, 0));
    EXPECT_EQ(number, 1.5f);
    EXPECT_TRUE(mManager->GetPreferenceString("Skin", text, 0));
    EXPECT_EQ(text, "Dark");
    mManager->SetPreferenceFloat("Zoom", false, 1, 2.0f);
    EXPECT_FALSE(mManager->GetPreferenceFloat("Zoom", number, 1));

    // Applying puts the stored parameter values back and saves the file.
    mHost->GetSlotPreferences(0)->SetParamValue("Param2", 0.9f);
    const uint32_t before = State().setCount.load();
    mManager->SetPreferenceString("Skin", "Light", true, 0);
    EXPECT_EQ(LiveValue(2), 0.9f);
    EXPECT_EQ(EngineValues(2, before), std::vector<float> { 0.9f });
    EXPECT_TRUE(std::filesystem::exists(mPlace.Folder() / "prefs/tmp/plugin.pref.xml"));

    EXPECT_EQ(mManager->GetParamDisplayName(0, "Nothing"), "Nothing");
    EXPECT_EQ(mManager->GetParamDisplayNameFromName("Nothing"), "");
    EXPECT_EQ(mManager->GetParamDisplayNameFromName("Param2"), mController->Descriptors().VstDescriptors()[2].mDisplayName);
    const std::string param2 = mController->Descriptors().VstDescriptors()[2].mDisplayName;
    EXPECT_EQ(mManager->GetParamValueText(0, "Param2", 0.5f, Orvessa::VersionNumber(4, 3, 4)),
              (std::pair<std::string, std::string> { param2, "0.5" }));
    EXPECT_EQ(mManager->GetParamValueText(0, "Nothing", 0.5f, Orvessa::VersionNumber(4, 3, 4)),
              (std::pair<std::string, std::string> { "Nothing", "0.500000" }));
    EXPECT_TRUE(mManager->CanLoadInstrument(72));
    EXPECT_FALSE(mManager->CanLoadInstrument(0));
}

// Records what the second step tells the hardware and the host.
class RecordingHardware : public OutputHWManager
{
public:
    void SendToHardware(const std::string& name, int flag) override { mCalls.push_back("send " + name + " " + std::to_string(flag)); }
    void UpdatePresetInfo(int mode) override { mCalls.push_back("info " + std::to_string(mode)); }
    std::vector<std::string> mCalls;
};

class RecordingComponentHandler : public Steinberg::Vst::IComponentHandler
{
public:
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override
    {
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override
    {
        mRestarts.push_back(flags);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    std::vector<Steinberg::int32> mRestarts;
};

TEST_F(PresetManagerLoad, TheSecondStepTellsTheHardwareAndTheHostButARestoreDoesNotRestartTheHost)
{
    mHost->SetActive(false);
    RecordingHardware hardware;
    RecordingComponentHandler handler;
    // Without a handler the host is simply not told.
    EXPECT_EQ(mManager->RequestLoad(Write("Unhosted", 0.6f, 0)), PresetLoader::kStatusReady);
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, "Unhosted");

    mHost->SetOutputHWManager(&hardware);
    mHost->SetComponentHandler(&handler);
    EXPECT_EQ(mManager->RequestLoad(Write("Shown", 0.7f, 0)), PresetLoader::kStatusReady);
    EXPECT_EQ(hardware.mCalls, std::vector<std::string> { "info 0" });
    EXPECT_EQ(handler.mRestarts, std::vector<Steinberg::int32> { Steinberg::Vst::kParamValuesChanged });

    PresetData state;
    ASSERT_TRUE(ReadPresetFile(Write("Restored", 0.4f, 0).mPath, state, 0));
    EXPECT_TRUE(mManager->SetStateFromPresetData(state));
    EXPECT_EQ(hardware.mCalls, (std::vector<std::string> { "info 0", "info 0" }));
    EXPECT_EQ(handler.mRestarts.size(), 1u);

    mManager->SendToHardware("Pad");
    EXPECT_EQ(hardware.mCalls.back(), "send Pad 1");
    mHost->SetComponentHandler(nullptr);
    mHost->SetOutputHWManager(nullptr);
}

TEST_F(PresetManagerLoad, TheSoundDesignModeIsWrittenAndAFailedWriteIsReported)
{
    const std::string machine = mPlace.Folder() / "machine";
    std::filesystem::create_directories(machine + "/Orvessa");
    mManager->SetSoundDesignMode(true);
    EXPECT_TRUE(mManager->IsSoundDesignMode());
    std::ifstream written(machine + "/Orvessa/sounddesignmode.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "1");

    // A file where the maker's folder should be: the marker cannot be written.
    const std::string blocked = mPlace.Folder() / "blocked";
    std::filesystem::create_directories(blocked);
    std::ofstream(blocked + "/Orvessa") << "x";
    PresetManager other(mHost.get(), blocked);
    other.SetSoundDesignMode(false);
    EXPECT_FALSE(other.IsSoundDesignMode());
    bool reported = false;
    for (const std::string& text : Logged("error"))
        reported = reported || text.find("The sound-design mode could not be written to") != std::string::npos;
    EXPECT_TRUE(reported);
}

} // namespace

namespace {

// A controller without engine or parameters that records the values pushed to it.
class RecordingController : public IPresetController
{
public:
    int32_t GetSlotInstrumentId(int slot, int) const override { return slot == 0 ? 72 : 0; }
    Orvessa::WrapperLib::BaseParameter* FindParameter(uint32_t) override { return nullptr; }
    void PushParamValue(uint32_t id, ParamValue&& value) override { mPushed.emplace_back(id, value.GetFloat()); }
    void PrepareSlotInstrument(int, int32_t) override {}
    bool HasEngineManager() const override { return false; }
    bool HasMixer() const override { return false; }
    int32_t GetPresetTransitionKind() const override { return 0; }
    uint32_t GetEngineSlotCount() const override { return 0; }
    void SetSlotsLocked(bool, uint32_t) override {}
    void SwapSlotParameterSets(uint32_t, int32_t) override {}
    bool SendSlotParametersToEngine(uint32_t) override { return true; }
    void NotifySlotParameters(uint32_t, uint32_t) override {}
    // Mandatory parameter n of slot s is id 100 * s + n.
    std::optional<uint32_t> GetMandatoryParamId(uint32_t index, uint32_t slot) override { return 100 * slot + index; }
    std::vector<std::pair<uint32_t, float>> mPushed;
};

// The macro mapping manager, recording each call.
class RecordingMapping : public IMacroMapping
{
public:
    bool GenerateMacro(int macro, int slot) override { return Note("macro " + std::to_string(macro) + " " + std::to_string(slot)); }
    void LoadCurrentSlot(int mode) override { Note("load " + std::to_string(mode)); }
    int GetCurrentSlot() const override { return mSlot; }
    void SetCurrentSlot(int slot) override { mSlot = slot; }
    bool IsAssignMode() const override { return mAssign; }
    void SetAssignMode(bool on) override { mAssign = on; }
    bool FixMapping(int slot, int index) override
    {
        Note("fix " + std::to_string(slot) + " " + std::to_string(index));
        return mChanging == std::make_pair(slot, index);
    }
    bool Note(const std::string& call)
    {
        mCalls.push_back(call);
        return true;
    }
    std::vector<std::string> mCalls;
    int mSlot = 0;
    bool mAssign = false;
    std::pair<int, int> mChanging { -1, -1 };
};

// A SysEx bank of the programs given, or one that cannot be opened.
class FakeBank : public ISysexBankReader
{
public:
    explicit FakeBank(std::vector<std::string> names, bool opens = true) : mNames(std::move(names)), mOpens(opens) {}
    bool Open(const std::string&) override { return mOpens; }
    std::size_t GetProgramCount() const override { return mNames.size(); }
    std::string GetProgramName(std::size_t program) const override { return mNames[program]; }
    std::map<std::string, float> GetProgramValues(std::size_t program) const override
    {
        return { { "Param1", static_cast<float>(program) / 10.0f } };
    }
    std::vector<std::string> mNames;
    bool mOpens;
};

// The recording controller with the neighbours' services, each call written to one log.
class ServiceController : public RecordingController
{
public:
    uint32_t GetEngineSlotCount() const override { return mSlots; }
    IMacroMapping* GetParamMappingMgr() override { return mMapping ? &*mMapping : nullptr; }
    std::unique_ptr<ISysexBankReader> CreateSysexBankReader() override
    {
        return mBank ? std::make_unique<FakeBank>(*mBank) : nullptr;
    }
    void ShowSlotPanel(int slot) override { Note("panel " + std::to_string(slot)); }
    bool AskPresetBrowserController() override { return Note("ask"); }
    void ExportNKSInfo() override { Note("nks"); }
    void SetPreviewAudioUrl(const std::string& url) override { Note("preview " + url); }
    void HandlePresetNameText(const std::string& text) override { Note("name " + text); }
    void CollectPresetFiles(const PresetData& preset, std::vector<FileToExport>& files, int mode) override
    {
        Note("collect " + preset.mId.mName + " " + std::to_string(mode));
        files.push_back({ "/samples/a.wav", "a.wav", std::string() });
    }
    void InstallPresetFiles(PresetData& preset, std::vector<FileToImport>& files, bool flag) override
    {
        Note("install " + preset.mId.mName + " " + std::to_string(files.size()) + " " + std::to_string(flag));
    }
    bool IsAnySlotFlagged() override { return Note("flagged"); }
    bool IsControllerSwitchOn() override { return Note("switch"); }
    int GetControllerHookValue(int which) override
    {
        Note("hook " + std::to_string(which));
        return 10 * which;
    }
    void BeginPresetUndo(int slot) override { Note("begin undo " + std::to_string(slot)); }
    void EndPresetUndo() override { Note("end undo"); }
    void CancelPresetUndo() override { Note("cancel undo"); }
    bool Note(const std::string& call)
    {
        mCalls.push_back(call);
        return true;
    }
    uint32_t mSlots = 1;
    std::optional<RecordingMapping> mMapping;
    std::optional<FakeBank> mBank;
    std::vector<std::string> mCalls;
};

TEST(PresetManagerStates, PresetLoadingIsAnnouncedToTheEngineUnlessQuietOrRestoringAndItsEndIsNotified)
{
    TestSupport::TempFolder machine;
    struct Case
    {
        bool mLoading;
        bool mQuiet;
        bool mRestoring;
        std::vector<std::pair<uint32_t, float>> mPushed;
        int mEnded;
    };
    const Case cases[] = {
        { true, false, false, { { 4, 1.0f } }, 0 },
        { false, false, false, { { 4, 0.0f } }, 1 },
        { true, true, false, {}, 0 },
        { false, false, true, {}, 1 },
    };
    for (const Case& c : cases)
    {
        RecordingController controller;
        controller.mRestoringState = c.mRestoring;
        PresetManager manager(&controller, machine.Path());
        LoadingListener listener;
        manager.AddListener(&listener);
        manager.SetPresetLoading(c.mLoading, c.mQuiet);
        EXPECT_EQ(manager.IsPresetLoading(), c.mLoading);
        EXPECT_EQ(controller.mPushed, c.mPushed) << c.mLoading << c.mQuiet << c.mRestoring;
        EXPECT_EQ(listener.mEnded, c.mEnded);
    }
}

TEST(PresetManagerStates, AHostPresetMadeCurrentOnSlotZeroSetsTheModeOfSlotOne)
{
    TestSupport::TempFolder machine;
    RecordingController controller;
    PresetManager manager(&controller, machine.Path());
    PresetData host = MakePreset("Bank", "Host", 60);
    host.mChildren = { MakePreset("Bank", "Left").mId, MakePreset("Bank", "Right").mId };
    host.mChildren[0].mMode = 1;
    manager.SetCurrentPreset(host, "/presets/Host", 0);
    EXPECT_EQ(controller.mPushed, (std::vector<std::pair<uint32_t, float>> { { 105, 1.0f } }));

    host.mId.mMode = 1;
    manager.SetCurrentPreset(host, "/presets/Host", 0);
    EXPECT_EQ(controller.mPushed.back(), (std::pair<uint32_t, float> { 5, 1.0f }));
    // Back to single by removing slot 2 keeps the first part's name, and slot 1 the second's.
    EXPECT_TRUE(manager.ConvertToSingle(2));
    EXPECT_EQ(manager.GetCurrentPreset().mId.mName, "Left");
    manager.SetCurrentPreset(host, "/presets/Host", 0);
    EXPECT_TRUE(manager.ConvertToSingle(1));
    EXPECT_EQ(manager.GetCurrentPreset().mId.mName, "Right");
}

TEST(PresetManagerStates, EachPresetThatStopsBeingCurrentIsRecordedInTheUsageReport)
{
    TestSupport::TempFolder machine;
    RecordingController controller;
    PresetManager manager(&controller, machine.Path());
    manager.SetCurrentPreset(MakePreset("Bank", "First"), "/presets/First", 0);
    EXPECT_TRUE(manager.GetUsageStatistics().Report().is_null());
    manager.SetCurrentPreset(MakePreset("Bank", "Second"), "/presets/Second", 0);
    manager.SendUsageStatisticsNow("Multi", "Convert To Multi", 1);
    const nlohmann::json& events = manager.GetUsageStatistics().Report()["Events"];
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["Category"], "Preset");
    EXPECT_EQ(events[0]["Event"], "Loaded");
    EXPECT_EQ(events[0]["preset_name"], "First");
    EXPECT_EQ(events[1]["Category"], "Multi");
}

TEST(PresetManagerServices, EditingASlotZeroParameterOfASingleHostPresetMakesItMultiUnlessThePartsDoNotKeepIt)
{
    using namespace Orvessa::WrapperLib;
    using InternalParamIds::MakeParamId;
    TestSupport::TempFolder machine;
    ParameterDescriptors& descriptors = InstrumentParamDescArray::GetInstance()->AddInstrument(kHostInstrumentId);
    ParamDescriptor kept;
    kept.mName = "Tone";
    kept.mFlags = ParamFlags::kDefault;
    ParamDescriptor stateOnly = kept;
    stateOnly.mName = "View";
    stateOnly.mFlags = ParamFlags::kSavedInState;
    ParamDescriptor unmarked = kept;
    unmarked.mName = "Meter";
    unmarked.mFlags = ParamFlags::kDefault | ParamFlags::kNotSetModified;
    descriptors.AddDescriptor(ParameterDescriptors::kVst, kept, 0);
    descriptors.AddDescriptor(ParameterDescriptors::kVst, stateOnly, 1);
    descriptors.AddDescriptor(ParameterDescriptors::kVst, unmarked, 2);
    struct Case
    {
        const char* mWhat;
        int32_t mInstrument;
        int32_t mMode;
        uint32_t mParamId;
        uint32_t mSlots;
        int32_t mModeAfter;
    };
    const Case cases[] = {
        { "a part parameter", kHostInstrumentId, 0, MakeParamId(0, 0, false), 1, 1 },
        { "a parameter presets do not store", kHostInstrumentId, 0, MakeParamId(0, 1, false), 1, 0 },
        { "a parameter that marks nothing edited", kHostInstrumentId, 0, MakeParamId(0, 2, false), 1, 0 },
        { "a slot-1 parameter", kHostInstrumentId, 0, MakeParamId(1, 0, false), 1, 0 },
        { "an internal slot-0 parameter with its flag bits", kHostInstrumentId, 0, MakeParamId(0, 0, true) | 0x3F, 0, 1 },
        { "this instrument's preset", kTarsynInstrumentId, 0, MakeParamId(0, 0, false), 1, 0 },
        { "a multi preset", kHostInstrumentId, 1, MakeParamId(0, 1, false), 1, 1 },
        { "a controller without slots, with the fallback descriptor", kHostInstrumentId, 0, MakeParamId(0, 1, false), 0, 1 },
    };
    for (const Case& c : cases)
    {
        TestSupport::LogCapture log;
        ServiceController controller;
        controller.mSlots = c.mSlots;
        PresetManager manager(&controller, machine.Path());
        PresetData current = MakePreset("Bank", "Host", c.mInstrument);
        current.mId.mMode = c.mMode;
        manager.SetCurrentPreset(current, "/presets/Host", 0);
        manager.SelectEditedPreset(c.mParamId, 0, -1);
        EXPECT_EQ(manager.GetCurrentPreset().mId.mMode, c.mModeAfter) << c.mWhat;
        EXPECT_TRUE(manager.IsEdited()) << c.mWhat;
        const bool slotless = c.mSlots == 0;
        bool logged = false;
        for (const std::string& text : log.Texts("error"))
            logged = logged || text.find("out of range param id " + std::to_string(c.mParamId) + ". Deduced slot id :0") != std::string::npos;
        EXPECT_EQ(logged, slotless) << c.mWhat;
    }
    InstrumentParamDescArray::GetInstance()->RemoveInstrument(kHostInstrumentId);
}

TEST(PresetManagerServices, TheSelectedSlotAndTheMacroOperationsReachTheMappingManager)
{
    TestSupport::TempFolder machine;
    ServiceController controller;
    controller.mMapping.emplace();
    RecordingMapping& mapping = *controller.mMapping;
    PresetManager manager(&controller, machine.Path());

    mapping.mAssign = true;
    manager.SetSelectedSlot(2);
    EXPECT_EQ(manager.GetActiveSlot(), 2);
    EXPECT_EQ(mapping.mSlot, 2);
    EXPECT_TRUE(mapping.mAssign);
    manager.SetSelectedSlot(0);
    EXPECT_EQ(mapping.mSlot, 0);
    EXPECT_FALSE(mapping.mAssign);
    EXPECT_EQ(controller.mCalls, std::vector<std::string> { "panel 2" });

    EXPECT_TRUE(manager.GenerateMacro(3, 1));
    EXPECT_TRUE(manager.LoadSlotMappings(1, true));
    EXPECT_EQ(mapping.mCalls, (std::vector<std::string> { "macro 3 1", "load 2" }));

    // Slot 0's mappings are fixed for every index; a host preset's two slots first.
    struct Case
    {
        int32_t mInstrument;
        std::pair<int, int> mChanging;
        std::vector<std::string> mCalls;
        bool mChanged;
    };
    const Case cases[] = {
        { 72, { -1, -1 }, { "fix 0 0", "fix 0 1", "fix 0 2", "fix 0 3" }, false },
        { 72, { 0, 3 }, { "fix 0 0", "fix 0 1", "fix 0 2", "fix 0 3" }, true },
        { 60, { 2, 1 },
          { "fix 1 0", "fix 2 0", "fix 0 0", "fix 1 1", "fix 2 1", "fix 0 1", "fix 1 2", "fix 2 2", "fix 0 2", "fix 1 3",
            "fix 2 3", "fix 0 3" },
          true },
    };
    for (const Case& c : cases)
    {
        manager.SetCurrentPreset(MakePreset("Bank", "Any", c.mInstrument), "/presets/Any", 0);
        mapping.mCalls.clear();
        mapping.mChanging = c.mChanging;
        EXPECT_EQ(manager.FixSlotMappings(), c.mChanged) << c.mInstrument;
        EXPECT_EQ(mapping.mCalls, c.mCalls) << c.mInstrument;
    }

    // A controller without a mapping manager: nothing generated or fixed, but it exists.
    ServiceController bare;
    PresetManager plain(&bare, machine.Path());
    EXPECT_FALSE(plain.GenerateMacro(1, 0));
    EXPECT_TRUE(plain.LoadSlotMappings(0, false));
    EXPECT_FALSE(plain.FixSlotMappings());
    plain.SetSelectedSlot(0);
    EXPECT_TRUE(bare.mCalls.empty());
}

TEST(PresetManagerServices, ASysexBankBecomesNamedPresetsOfItsOwnPackInTheUserFolder)
{
    ScopedPresetPlace place;
    ServiceController controller;
    PresetManager manager(&controller, place.Folder() / "machine");
    manager.SetPresetsFolderMember(place.Root());
    manager.SetPresetBrowserController(std::make_unique<RecordingBrowser>());
    std::vector<PresetData> presets;
    EXPECT_FALSE(manager.CanImportSysexBank());
    manager.ImportSysexBank("/banks/Keys.syx", presets, "Old");
    EXPECT_TRUE(presets.empty());

    struct Case
    {
        std::vector<std::string> mPrograms;
        std::vector<std::string> mNames;
    };
    const Case cases[] = {
        { { "  Brass: 1/2 ", "Str*ings?", "\\<>|\"", "A" },
          { "01 Brass 12", "02 Strings", "03 Keys", "04 A" } },
        { { "Solo|Lead" }, { "SoloLead" } },
        { { "1", "2", "3", "4", "5", "6", "7", "8", "9", "10" },
          { "01 1", "02 2", "03 3", "04 4", "05 5", "06 6", "07 7", "08 8", "09 9", "10 10" } },
    };
    int bank = 0;
    for (const Case& c : cases)
    {
        controller.mBank.emplace(c.mPrograms);
        EXPECT_TRUE(manager.CanImportSysexBank());
        const std::string pack = "Bank" + std::to_string(++bank);
        presets.clear();
        manager.ImportSysexBank("/banks/Keys.syx", presets, pack);
        ASSERT_EQ(presets.size(), c.mNames.size());
        for (size_t i = 0; i < presets.size(); ++i)
        {
            const PresetDataId& id = presets[i].mId;
            EXPECT_EQ(id.mName, c.mNames[i]);
            EXPECT_EQ(id.mBankName, pack + "_Sysex");
            EXPECT_EQ(id.mType, "Keys");
            EXPECT_EQ(id.mSoundDesigner, "SysEx");
            EXPECT_EQ(id.mInstrumentId, 72);
            EXPECT_EQ(id.mMode, 0);
            EXPECT_TRUE(presets[i].mChildren.empty());
            EXPECT_EQ(presets[i].mParamValues, (std::map<std::string, float> { { "Param1", static_cast<float>(i) / 10.0f } }));
            EXPECT_TRUE(std::filesystem::exists(place.Root() + "/Tarsyn V4/User/" + pack + "_Sysex/" + c.mNames[i]))
                << c.mNames[i];
        }
    }

    // An empty bank adds nothing; a bank that cannot be opened is reported.
    TestSupport::LogCapture log;
    controller.mBank.emplace(std::vector<std::string> {});
    presets.clear();
    manager.ImportSysexBank("/banks/Empty.syx", presets, "Empty");
    EXPECT_TRUE(presets.empty());
    EXPECT_FALSE(std::filesystem::exists(place.Root() + "/Tarsyn V4/User/Empty_Sysex"));
    controller.mBank.emplace(std::vector<std::string> { "A" }, false);
    manager.ImportSysexBank("/banks/Broken.syx", presets, "Broken");
    EXPECT_TRUE(presets.empty());
    bool reported = false;
    for (const std::string& text : log.Texts("error"))
        reported = reported || text.find("The SysEx bank \"/banks/Broken.syx\" could not be read") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST(PresetManagerServices, TheControllerHooksAndRemovingASlotGoThroughTheController)
{
    TestSupport::TempFolder machine;
    ServiceController controller;
    PresetManager manager(&controller, machine.Path());
    PresetData preset = MakePreset("Bank", "Mine");
    std::vector<FileToExport> exported;
    std::vector<FileToImport> imported(2);
    manager.CollectPresetFiles(preset, exported, 1);
    manager.InstallPresetFiles(preset, imported, true);
    EXPECT_EQ(exported.size(), 1u);
    manager.ExportNKSInfo();
    manager.SetPreviewAudioUrl("https://example.invalid/a.ogg");
    manager.HandlePresetNameText("Pad");
    EXPECT_TRUE(manager.AskPresetBrowserController());
    EXPECT_TRUE(manager.IsAnySlotFlagged());
    EXPECT_TRUE(manager.IsControllerSwitchOn());
    EXPECT_EQ(manager.GetControllerHookValue(), 10);
    EXPECT_EQ(manager.GetControllerHookValue2(), 20);
    EXPECT_EQ(manager.GetControllerHookValue3(), 30);
    manager.CancelPresetUndo();
    EXPECT_EQ(controller.mCalls,
              (std::vector<std::string> { "collect Mine 1", "install Mine 2 1", "nks", "preview https://example.invalid/a.ogg",
                                          "name Pad", "ask", "flagged", "switch", "hook 1", "hook 2", "hook 3", "cancel undo" }));
    // A load opens the undo step for slot 0 and its end records it.
    controller.mCalls.clear();
    manager.SetPresetLoading(true, true);
    manager.SetPresetLoading(false, true);
    EXPECT_EQ(controller.mCalls, (std::vector<std::string> { "begin undo 0", "end undo" }));

    EXPECT_FALSE(manager.RemoveSlot(1));
    PresetData host = MakePreset("Bank", "Host", 60);
    host.mId.mMode = 1;
    host.mChildren = { MakePreset("Bank", "Left").mId, MakePreset("Bank", "Right").mId };
    manager.SetCurrentPreset(host, "/presets/Host", 0);
    EXPECT_TRUE(manager.RemoveSlot(2));
    EXPECT_EQ(manager.GetCurrentPreset().mChildren[1].mName, "");
    EXPECT_EQ(manager.GetCurrentPreset().mChildren[0].mName, "Left");
    host.mId.mName.clear();
    manager.SetCurrentPreset(host, "/presets/Host", 0);
    EXPECT_FALSE(manager.RemoveSlot(1));
}

// Reserved internal parameter n of slot 0 is id 900 + n; number 12 has the items given.
class ReservedController : public RecordingController
{
public:
    std::optional<uint32_t> GetReservedInternalParamId(uint32_t index, uint32_t slot) override
    {
        return slot == 0 ? std::optional<uint32_t>(900 + index) : std::nullopt;
    }
    Orvessa::WrapperLib::BaseParameter* FindParameter(uint32_t id) override { return id == 912 ? &mItemParam : nullptr; }
    std::vector<std::string> mItems;
    Orvessa::WrapperLib::InternalParam mItemParam { 912, "Item", true, &mItems, std::string(), 0.0f, nullptr };
};

TEST(PresetManagerStates, ReservedAndMandatoryParametersOfSlotZeroAreSetThroughTheController)
{
    TestSupport::TempFolder machine;
    struct Case
    {
        size_t mItems;
        float mIndex;
        float mValue;
    };
    const Case cases[] = { { 5, 2.7f, 0.5f }, { 5, 4.0f, 1.0f }, { 3, 0.0f, 0.0f }, { 1, 3.0f, 0.0f } };
    for (const Case& c : cases)
    {
        ReservedController controller;
        controller.mItems.assign(c.mItems, "item");
        PresetManager manager(&controller, machine.Path());
        manager.SetReservedInternalParam12Index(c.mIndex);
        EXPECT_EQ(controller.mPushed, (std::vector<std::pair<uint32_t, float>> { { 912, c.mValue } })) << c.mItems << " " << c.mIndex;
    }
    ReservedController controller;
    PresetManager manager(&controller, machine.Path());
    manager.SetReservedInternalParam11(0.25f);
    manager.SetMandatoryParam13(0.75f);
    manager.ResetMandatoryParam56();
    EXPECT_EQ(controller.mPushed, (std::vector<std::pair<uint32_t, float>> { { 911, 0.25f }, { 13, 0.75f }, { 56, 0.0f } }));
    // Mandatory parameter 13 has no parameter object here.
    EXPECT_EQ(manager.GetMandatoryParam13(), 0.0f);
}

TEST(PresetManagerStates, ASavedPresetLosesItsProductIdsAndTheTextAfterThem)
{
    ScopedPresetPlace place;
    RecordingController controller;
    PresetManager manager(&controller, place.Folder() / "machine");
    manager.SetPresetsFolderMember(place.Root());
    PresetData naming = MakePreset("Bank", "Saved");
    naming.mId.mStoreProductIds = { 7, 8 };
    naming.mId.mExtraText = "shop";
    naming.mChildren = { naming.mId };
    ASSERT_TRUE(manager.SavePreset(naming, 0, true));
    PresetData saved;
    ASSERT_TRUE(ReadPresetFile(place.Root() + "/Tarsyn V4/User/Bank/Saved", saved, 0));
    EXPECT_TRUE(saved.mId.mStoreProductIds.empty());
    EXPECT_TRUE(saved.mId.mExtraText.empty());
    ASSERT_EQ(saved.mChildren.size(), 1u);
    EXPECT_TRUE(saved.mChildren[0].mStoreProductIds.empty());
    EXPECT_TRUE(saved.mChildren[0].mExtraText.empty());
    EXPECT_EQ(manager.GetCurrentPreset().mId.mName, "Saved");
    // The naming preset itself is left as it was.
    EXPECT_EQ(naming.mId.mStoreProductIds, (std::vector<int32_t> { 7, 8 }));
}

TEST(PresetManagerStates, WithoutAControllerEveryQueryIsNeutral)
{
    TestSupport::TempFolder machine;
    PresetManager manager(nullptr, machine.Path());
    manager.SetControllerFlag(true);
    manager.SetPresetLoading(true, false);
    manager.SetMandatoryParam13(0.5f);
    EXPECT_FALSE(manager.GetControllerFlag());
    EXPECT_FALSE(manager.IsPresetLoadingOrRestoringState());
    EXPECT_EQ(manager.GetMandatoryParam13(), 0.0f);
    PresetData preset = MakePreset("Bank", "Any");
    EXPECT_TRUE(manager.Load(preset, {}));
    EXPECT_TRUE(manager.GetCurrentPath().empty());
    EXPECT_FALSE(manager.GenerateMacro(1, 0));
    EXPECT_FALSE(manager.LoadSlotMappings(0, true));
    EXPECT_FALSE(manager.FixSlotMappings());
    EXPECT_FALSE(manager.CanImportSysexBank());
    EXPECT_FALSE(manager.IsAnySlotFlagged());
    EXPECT_FALSE(manager.IsControllerSwitchOn());
    EXPECT_EQ(manager.GetControllerHookValue3(), 0);
    EXPECT_TRUE(manager.AskPresetBrowserController());
    EXPECT_EQ(manager.GetOutputHWManager(), nullptr);
    EXPECT_EQ(manager.GetUIBuilder(), nullptr);
    EXPECT_EQ(manager.CreateSlotUIBuilder(1), nullptr);
    EXPECT_EQ(manager.GetUndoSystem(), nullptr);
    EXPECT_FALSE(manager.RemoveSlot(1));
    std::vector<PresetData> presets;
    manager.ImportSysexBank("/banks/Keys.syx", presets, "Pack");
    EXPECT_TRUE(presets.empty());
    manager.SetSelectedSlot(1);
    EXPECT_EQ(manager.GetActiveSlot(), 1);
}

} // namespace
