// The plug-in's preset manager over the engine hosting: presets loaded synchronously and on the
// loader worker reach the test engine, and the load sequence ends cleanly however it ends.

#include "PresetTestSupport.h"
#include "wrapperlib/OrvessaProcessor/HostingSupport.h"

#include "duzezeroduzoze/src/Preset/AsyncPresetLoader.h"
#include "duzezeroduzoze/src/Preset/EnginePresetController.h"
#include "duzezeroduzoze/src/Preset/IPresetController.h"
#include "duzezeroduzoze/src/Preset/PresetFiles.h"
#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "wrapperlib/src/Params/PresetLoaderThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace {

using namespace PresetTest;
using Orvessa::WrapperLib::ParamValue;
using Request = PresetLoader::PresetToLoadInfo;

bool Contains(const std::vector<std::string>& texts, const std::string& fragment)
{
    for (const std::string& text : texts)
        if (text.find(fragment) != std::string::npos)
            return true;
    return false;
}

bool WaitFor(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

// The stand-in controller with switches that make reaching a parameter throw, or hold the worker.
class ThrowingController : public EnginePresetController
{
public:
    using EnginePresetController::EnginePresetController;
    Orvessa::WrapperLib::BaseParameter* FindParameter(uint32_t id) override
    {
        if (mThrow)
            throw std::runtime_error("the parameter set is gone");
        while (mHold.load() && Orvessa::WrapperLib::IsPresetLoaderThread())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return EnginePresetController::FindParameter(id);
    }
    bool mThrow = false;
    // Holds the loader worker in the first step.
    std::atomic<bool> mHold { false };
};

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
        mHost = std::make_unique<ThrowingController>(*mController);
        mManager = std::make_unique<PresetManager>(mHost.get(), mPlace.Folder() / "machine");
        mHost->SetPresetManager(mManager.get());
        mManager->SetPresetBrowserController(std::make_unique<RecordingBrowser>());
        mManager->AddListener(&mListener);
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

    // A preset of this instrument whose values differ from the description's defaults (0.25).
    Request Write(const std::string& name, float param2, int32_t mode, const std::string& version = "4.3.4.6366")
    {
        PresetData preset = MakePreset("Bank", name);
        preset.mId.mInstrumentVersion = version;
        preset.mParamValues = { { "Param2", param2 }, { "Param3", 0.5f } };
        preset.mDataValues.clear();
        Request request;
        request.mPath = mPlace.Folder() / ("presets/" + name);
        request.mReadFlags = 0;
        request.mMode = mode;
        std::filesystem::create_directories(std::filesystem::path(request.mPath).parent_path());
        EXPECT_TRUE(WritePresetFile(request.mPath, preset));
        return request;
    }
    // The values the engine was given for an id since `from`.
    std::vector<float> EngineValues(uint32_t id, uint32_t from = 0)
    {
        std::vector<float> values;
        for (uint32_t i = from; i < State().setCount.load(); ++i)
            if (State().sets[i].id == id)
                values.push_back(State().sets[i].value);
        return values;
    }
    float LiveValue(uint32_t id) { return mHost->FindParameter(id)->GetValue().GetFloat(); }
    AsyncPresetLoader& Loader() { return mManager->GetAsyncLoader(); }
    bool WaitUntilIdle()
    {
        return RunMessagesUntil([this] { return !Loader().IsLoading() && !mManager->IsStep2Pending(); });
    }

    ScopedPresetPlace mPlace;
    std::unique_ptr<ThrowingController> mHost;
    std::unique_ptr<PresetManager> mManager;
    LoadingListener mListener;
};

TEST_F(PresetManagerLoad, ASynchronousLoadReachesTheEngineAndMakesThePresetCurrent)
{
    mHost->SetActive(false);
    const uint32_t before = State().setCount.load();
    EXPECT_EQ(mManager->RequestLoad(Write("Bright", 0.75f, 0)), PresetLoader::kStatusReady);

    EXPECT_EQ(EngineValues(2, before), std::vector<float> { 0.75f });
    EXPECT_EQ(EngineValues(3, before), std::vector<float> { 0.5f });
    EXPECT_EQ(LiveValue(2), 0.75f);
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, "Bright");
    EXPECT_FALSE(mManager->GetControllerFlag());
    EXPECT_FALSE(mManager->IsStep2Pending());
    EXPECT_EQ(Loader().GetCurrentRequest().mPath, mManager->GetCurrentPath());

    // The controller ends the loading state once the engine has the values.
    EXPECT_TRUE(mManager->IsPresetLoading());
    mHost->Idle();
    EXPECT_FALSE(mManager->IsPresetLoading());
    EXPECT_EQ(mListener.mEnded, 1);
}

TEST_F(PresetManagerLoad, AnAsynchronousLoadWritesOnTheWorkerAndIsMadeLiveOnTheMessageThread)
{
    WrapperTest::HostBlock block(64);
    const uint32_t before = State().setCount.load();
    const Request request = Write("Dark", 0.125f, 1);
    EXPECT_EQ(mManager->RequestLoad(request), PresetLoader::kStatusReady);
    // Step 1 fills the loading set on the worker: what is live and what the engine has stay as
    // they were until the message thread runs step 2.
    ASSERT_TRUE(WaitFor([this] { return mManager->IsStep2Pending(); }));
    EXPECT_EQ(LiveValue(2), 0.25f);
    EXPECT_TRUE(mManager->GetCurrentPath().empty());
    ASSERT_TRUE(RunMessagesUntil([this] { return mManager->GetCurrentPreset().mId.mName == "Dark"; }));
    EXPECT_FALSE(mManager->IsStep2Pending());
    EXPECT_EQ(LiveValue(2), 0.125f);

    // The audio runs, so the values travel through the rings and arrive with the next block.
    mController->Process(block.Data());
    EXPECT_EQ(EngineValues(2, before), std::vector<float> { 0.125f });
    const auto& browser = static_cast<RecordingBrowser&>(mManager->GetPresetBrowserController());
    EXPECT_EQ(browser.mLoadsFinished, std::vector<bool> { false });
}

TEST_F(PresetManagerLoad, APresetOfANewerVersionIsRefusedBeforeAnyValueIsWritten)
{
    mHost->SetActive(false);
    const uint32_t before = State().setCount.load();
    PresetData preset;
    const Request request = Write("Future", 0.9f, 0, "9.0.0");
    ASSERT_TRUE(ReadPresetFile(request.mPath, preset, 0));
    EXPECT_FALSE(mManager->Load(preset, request));
    EXPECT_EQ(LiveValue(2), 0.25f);
    EXPECT_TRUE(EngineValues(2, before).empty());
    EXPECT_TRUE(mManager->GetCurrentPath().empty());
    EXPECT_FALSE(mManager->IsStep2Pending());
}

TEST_F(PresetManagerLoad, TheControllerFlagAndTheLoadMutexAreReleasedOnEveryExit)
{
    mHost->SetActive(false);
    PresetData preset;
    const Request request = Write("Plain", 0.6f, 0);
    ASSERT_TRUE(ReadPresetFile(request.mPath, preset, 0));

    mHost->mThrow = true;
    EXPECT_THROW(mManager->Load(preset, request), std::runtime_error);
    EXPECT_FALSE(mManager->GetControllerFlag());

    PresetData unpacked = preset;
    unpacked.mId.mBankName.clear();
    mHost->mThrow = false;
    EXPECT_FALSE(mManager->Load(unpacked, request));
    EXPECT_FALSE(mManager->GetControllerFlag());

    // The mutex was let go: a later load goes through.
    EXPECT_EQ(mManager->RequestLoad(request), PresetLoader::kStatusReady);
    EXPECT_EQ(LiveValue(2), 0.6f);
}

TEST_F(PresetManagerLoad, EverySecondStepThatEndsEarlyClearsThePendingMarkAndAFailingOneFreesTheSlots)
{
    PresetData preset;
    const Request request = Write("Late", 0.3f, 1);
    ASSERT_TRUE(ReadPresetFile(request.mPath, preset, 0));

    // Superseded: the loader works on another path.
    PresetManager::HandOver stale { preset, request, 1 };
    EXPECT_TRUE(mManager->LoadStep2(stale));
    EXPECT_FALSE(mManager->IsStep2Pending());
    EXPECT_TRUE(mManager->GetCurrentPath().empty());

    // An asynchronous step 2 without a browser throws after the preset became current; the
    // slots, the mutex and the flags are all let go.
    EXPECT_EQ(mManager->RequestLoad(request), PresetLoader::kStatusReady);
    mManager->SetPresetBrowserController(nullptr);
    ASSERT_TRUE(RunMessagesUntil([this] { return mManager->GetCurrentPreset().mId.mName == "Late"; }));
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, "Late");
    EXPECT_FALSE(mManager->IsLoadingStep2());
    EXPECT_EQ(mController->Manager().BusyLock(0).mWord.load(), 0);
    EXPECT_TRUE(Contains(Logged("error"), "The preset Browser Controller hasn't been created yet"));
}

TEST_F(PresetManagerLoad, AWorkerWaitingForAPendingSecondStepMakesWayForASynchronousRequest)
{
    mHost->SetActive(false);
    // A's step 2 is posted but not run, so B's load waits on the worker for it.
    EXPECT_EQ(mManager->RequestLoad(Write("A", 0.1f, 1)), PresetLoader::kStatusReady);
    const Request b = Write("B", 0.2f, 1);
    ASSERT_TRUE(WaitFor([this] { return mManager->IsStep2Pending(); }));
    EXPECT_EQ(mManager->RequestLoad(b), PresetLoader::kStatusReady);
    ASSERT_TRUE(WaitFor([&] { return Loader().GetCurrentRequest().mPath == b.mPath; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    // The message thread now waits for the worker; the worker must stop waiting for step 2.
    const Request c = Write("C", 0.3f, 0);
    EXPECT_EQ(mManager->RequestLoad(c), PresetLoader::kStatusReady);
    ASSERT_TRUE(WaitUntilIdle());
    // A's step 2 found itself superseded; nothing is left pending and the next load goes through.
    EXPECT_FALSE(mManager->IsStep2Pending());
    EXPECT_EQ(mManager->RequestLoad(c), PresetLoader::kStatusReady);
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, "C");
    EXPECT_EQ(LiveValue(2), 0.3f);
}

TEST_F(PresetManagerLoad, SingleAndMultiConversionsAreRefusedWhileALoadRuns)
{
    mHost->mHold = true;
    EXPECT_EQ(mManager->RequestLoad(Write("Held", 0.2f, 1)), PresetLoader::kStatusReady);
    ASSERT_TRUE(WaitFor([this] { return Loader().IsLoading(); }));
    const PresetDataId before = mManager->GetCurrentPreset().mId;
    EXPECT_FALSE(mManager->ConvertToMulti());
    EXPECT_FALSE(mManager->ConvertToSingle(1));
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mMode, before.mMode);
    mHost->mHold = false;
    ASSERT_TRUE(RunMessagesUntil([this] { return mManager->GetCurrentPreset().mId.mName == "Held"; }));
    EXPECT_TRUE(mManager->ConvertToMulti());
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mMode, 1);
    const std::vector<std::string> warnings = Logged("warning");
    EXPECT_TRUE(Contains(warnings, "Cannot convert to multi during a preset load"));
    EXPECT_TRUE(Contains(warnings, "Cannot come back to single during a preset load"));
}

TEST_F(PresetManagerLoad, AHostStateRestoreLoadsAtOnceAndSupersedesAPendingSecondStep)
{
    mHost->SetActive(false);
    EXPECT_EQ(mManager->RequestLoad(Write("Queued", 0.1f, 1)), PresetLoader::kStatusReady);
    ASSERT_TRUE(WaitFor([this] { return mManager->IsStep2Pending(); }));

    PresetData state;
    ASSERT_TRUE(ReadPresetFile(Write("State", 0.4f, 0).mPath, state, 0));
    const uint32_t before = State().setCount.load();
    EXPECT_TRUE(mManager->SetStateFromPresetData(state));
    EXPECT_FALSE(mManager->IsRestoringState());
    EXPECT_EQ(EngineValues(2, before), std::vector<float> { 0.4f });
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, "State");
    // The queued load's second step finds the loader on the restore's request and ends quietly.
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, "State");
    EXPECT_EQ(LiveValue(2), 0.4f);
}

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
}

} // namespace
