// The controller's own preset manager over the test engine library: presets loaded synchronously
// and on the loader worker reach the engine the controller hosts, the load sequence ends cleanly
// however it ends, and a load while blocks run fades the slot to silence and back.

#include "ControllerTestSupport.h"
#include "duzezeroduzoze/Preset/PresetTestSupport.h"
#include "wrapperlib/OrvessaProcessor/HostingSupport.h"

#include "duzezeroduzoze/src/Preset/AsyncPresetLoader.h"
#include "duzezeroduzoze/src/Preset/PresetFiles.h"
#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInsManager.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInsMixer.h"
#include "wrapperlib/src/Params/PresetLoaderThread.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"
#include "RecordingComponentHandler.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ControllerPresetEngineTest {

using namespace PresetTest;
using namespace Orvessa::WrapperLib;
using Request = PresetLoader::PresetToLoadInfo;
using Steinberg::kResultOk;

bool Contains(const std::vector<std::string>& texts, const std::string& fragment)
{
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& text) { return text.find(fragment) != std::string::npos; });
}

bool WaitFor(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

// The controller with switches that make reaching a parameter throw or hold the worker, and one
// host block as the audio callback runs it around the mixer.
class LoadingController : public ControllerTest::StartedController
{
public:
    using StartedController::StartedController;
    BaseParameter* FindParameter(uint32_t id) override
    {
        if (mThrow)
            throw std::runtime_error("the parameter set is gone");
        while (mHold.load() && IsPresetLoaderThread())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return StartedController::FindParameter(id);
    }
    bool Block(Steinberg::Vst::ProcessData& data)
    {
        RunPreMixerTransitions();
        const bool result = mPlugInsMixer->Process(&data, mEngineTransition);
        RunPostMixerFades(data.numSamples);
        return result;
    }
    using BaseController::RunPostMixerFades;
    SEngineTransition& Transition() { return mEngineTransition; }
    bool mThrow = false;
    std::atomic<bool> mHold { false };
};

class LoadingListener : public IPresetManager::IListener
{
public:
    void OnPresetLoadingEnded() override { ++mEnded; }
    int mEnded = 0;
};

class ControllerPresetEngine : public WrapperTest::Hosting
{
protected:
    void SetUp() override
    {
        juce::MessageManager::getInstance();
        mController = Steinberg::owned(new LoadingController("/opt/plugins/libPresetEngineProduct.so"));
        mController->SetParamXmlPath(Document(false));
        ASSERT_EQ(mController->initialize(&mHostApp), kResultOk);
        Steinberg::Vst::ProcessSetup setup { Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 512, 44100.0 };
        mController->setupProcessing(setup);
        mManager = mController->GetPresetManager();
        ASSERT_NE(mManager, nullptr);
        mManager->SetPresetBrowserController(std::make_unique<PresetTest::RecordingBrowser>());
        mManager->AddListener(&mListener);
    }
    void TearDown() override
    {
        if (mController != nullptr)
        {
            mController->setActive(false);
            mController->terminate();
        }
        // Step-2 jobs left by a failed test end quietly: their manager is gone.
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
        mController = nullptr;
    }

    Request Write(const std::string& name, float param2, int32_t mode, const std::string& version = "4.3.4.6366")
    {
        return WriteEnginePreset(mPlace.Folder().Path(), name, param2, mode, version);
    }
    float LiveValue(uint32_t id) { return mController->FindParameter(id)->GetValue().GetFloat(); }
    AsyncPresetLoader& Loader() { return mManager->GetAsyncLoader(); }
    bool WaitUntilIdle()
    {
        return RunMessagesUntil([this] { return !Loader().IsLoading() && !mManager->IsStep2Pending(); });
    }

    ScopedPresetPlace mPlace;
    Steinberg::Vst::HostApplication mHostApp;
    Steinberg::IPtr<LoadingController> mController;
    PresetManager* mManager = nullptr;
    LoadingListener mListener;
};

TEST_F(ControllerPresetEngine, ASynchronousLoadReachesTheEngineAndMakesThePresetCurrent)
{
    const uint32_t before = State().setCount.load();
    EXPECT_EQ(mManager->RequestLoad(Write("Bright", 0.75f, 0)), PresetLoader::kStatusReady);

    EXPECT_EQ(EngineValues(2, before), std::vector<float> { 0.75f });
    EXPECT_EQ(EngineValues(3, before), std::vector<float> { 0.5f });
    EXPECT_EQ(LiveValue(2), 0.75f);
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, "Bright");
    EXPECT_FALSE(mManager->GetControllerFlag());
    EXPECT_FALSE(mManager->IsStep2Pending());
    EXPECT_EQ(Loader().GetCurrentRequest().mPath, mManager->GetCurrentPath());
    // The engine took the values with the hand-over: the loading state has ended.
    EXPECT_FALSE(mManager->IsPresetLoading());
    EXPECT_EQ(mListener.mEnded, 1);
    EXPECT_EQ(mController->GetPlugInsManager()->BusyLock(0).mWord.load(), SlotLock::kFree);
}

TEST_F(ControllerPresetEngine, AnAsynchronousLoadWritesOnTheWorkerAndIsMadeLiveOnTheMessageThread)
{
    mController->setActive(true);
    WrapperTest::HostBlock block(64);
    mController->Block(block.Data());
    const uint32_t before = State().setCount.load();
    const Request request = Write("Dark", 0.125f, 1);
    EXPECT_EQ(mManager->RequestLoad(request), PresetLoader::kStatusReady);
    // Step 1 fills the loading set on the worker: what is live and what the engine has stay as
    // they were until the message thread runs step 2.
    ASSERT_TRUE(WaitFor([this] { return mManager->IsStep2Pending(); }));
    EXPECT_EQ(LiveValue(2), 0.25f);
    EXPECT_TRUE(EngineValues(2, before).empty());
    EXPECT_TRUE(mManager->GetCurrentPath().empty());
    mController->mAudioRunning = false; // no block runs while the message thread waits below
    ASSERT_TRUE(RunMessagesUntil([this] { return mManager->GetCurrentPreset().mId.mName == "Dark"; }));
    EXPECT_FALSE(mManager->IsStep2Pending());
    EXPECT_EQ(LiveValue(2), 0.125f);
    EXPECT_EQ(EngineValues(2, before), std::vector<float> { 0.125f });
    const auto& browser = static_cast<PresetTest::RecordingBrowser&>(mManager->GetPresetBrowserController());
    EXPECT_EQ(browser.mLoadsFinished, std::vector<bool> { false });
}

TEST_F(ControllerPresetEngine, APresetOfANewerVersionIsRefusedBeforeAnyValueIsWritten)
{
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

TEST_F(ControllerPresetEngine, TheControllerFlagTheLoadMutexAndTheSlotLockAreReleasedOnEveryExit)
{
    PresetData preset;
    const Request request = Write("Plain", 0.6f, 0);
    ASSERT_TRUE(ReadPresetFile(request.mPath, preset, 0));

    mController->mThrow = true;
    EXPECT_THROW(mManager->Load(preset, request), std::runtime_error);
    EXPECT_FALSE(mManager->GetControllerFlag());

    PresetData unpacked = preset;
    unpacked.mId.mBankName.clear();
    mController->mThrow = false;
    EXPECT_FALSE(mManager->Load(unpacked, request));
    EXPECT_FALSE(mManager->GetControllerFlag());

    // The mutex was let go: a later load goes through.
    EXPECT_EQ(mManager->RequestLoad(request), PresetLoader::kStatusReady);
    EXPECT_EQ(LiveValue(2), 0.6f);
    EXPECT_EQ(mController->GetPlugInsManager()->BusyLock(0).mWord.load(), SlotLock::kFree);
}

TEST_F(ControllerPresetEngine, EverySecondStepThatEndsEarlyClearsThePendingMarkAndAFailingLoadFreesTheSlots)
{
    PresetData preset;
    const Request request = Write("Late", 0.3f, 1);
    ASSERT_TRUE(ReadPresetFile(request.mPath, preset, 0));

    // Superseded: the loader works on another path.
    PresetManager::HandOver stale { preset, request, 1 };
    EXPECT_TRUE(mManager->LoadStep2(stale));
    EXPECT_FALSE(mManager->IsStep2Pending());
    EXPECT_TRUE(mManager->GetCurrentPath().empty());

    // An asynchronous load without a browser fails; the slots, the mutex and the flags are all
    // let go.
    EXPECT_EQ(mManager->RequestLoad(request), PresetLoader::kStatusReady);
    mManager->SetPresetBrowserController(nullptr);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_FALSE(mManager->IsLoadingStep2());
    EXPECT_FALSE(mManager->GetControllerFlag());
    EXPECT_EQ(mController->GetPlugInsManager()->BusyLock(0).mWord.load(), SlotLock::kFree);
}

TEST_F(ControllerPresetEngine, AWorkerWaitingForAPendingSecondStepMakesWayForASynchronousRequest)
{
    // A's step 2 is posted but not run, so B's load waits on the worker for it.
    EXPECT_EQ(mManager->RequestLoad(Write("A", 0.1f, 1)), PresetLoader::kStatusReady);
    const Request b = Write("B", 0.2f, 1);
    ASSERT_TRUE(WaitFor([this] { return mManager->IsStep2Pending(); }));
    EXPECT_EQ(mManager->RequestLoad(b), PresetLoader::kStatusReady);
    ASSERT_TRUE(WaitFor([&] { return Loader().GetCurrentRequest().mPath == b.mPath; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Waiting for a pending step 2 is part of the load.
    EXPECT_TRUE(Loader().IsLoading());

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

TEST_F(ControllerPresetEngine, ALoadOnTheMessageThreadWhileASecondStepIsQueuedLoadsNothing)
{
    EXPECT_EQ(mManager->RequestLoad(Write("Queued", 0.1f, 1)), PresetLoader::kStatusReady);
    ASSERT_TRUE(WaitFor([this] { return mManager->IsStep2Pending(); }));
    PresetData other;
    const Request request = Write("Other", 0.9f, 0);
    ASSERT_TRUE(ReadPresetFile(request.mPath, other, 0));
    EXPECT_TRUE(mManager->Load(other, request));
    EXPECT_EQ(LiveValue(2), 0.25f);
    EXPECT_TRUE(mManager->GetCurrentPath().empty());
    ASSERT_TRUE(RunMessagesUntil([this] { return mManager->GetCurrentPreset().mId.mName == "Queued"; }));
    EXPECT_EQ(LiveValue(2), 0.1f);
}

TEST_F(ControllerPresetEngine, OnlyALoadWhileTheAudioRunsWaitsForAFadeAndAHostStateRestoreNeverDoes)
{
    // No block runs here, so a fade that is asked for lasts its whole limit.
    const auto limit = std::chrono::microseconds(99999);
    struct Case
    {
        const char* mWhat;
        bool mAudio;
        bool mRestore;
        bool mWaits;
    };
    const Case cases[] = {
        { "audio stopped", false, false, false },
        { "audio running", true, false, true },
        { "a host state restore while the audio runs", true, true, false },
    };
    int n = 0;
    for (const Case& c : cases)
    {
        mController->mAudioRunning = c.mAudio;
        PresetData preset;
        ++n;
        const Request request = Write("Case" + std::to_string(n), 0.1f * static_cast<float>(n), 0);
        ASSERT_TRUE(ReadPresetFile(request.mPath, preset, 0));
        const auto start = std::chrono::steady_clock::now();
        if (c.mRestore)
            EXPECT_TRUE(mManager->SetStateFromPresetData(preset)) << c.mWhat;
        else
            EXPECT_EQ(mManager->RequestLoad(request), PresetLoader::kStatusReady) << c.mWhat;
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(took >= limit, c.mWaits) << c.mWhat;
        EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, preset.mId.mName) << c.mWhat;
        EXPECT_EQ(mController->mTransitionState[0].load(), 0) << c.mWhat;
    }
}

TEST_F(ControllerPresetEngine, SingleAndMultiConversionsAreRefusedWhileALoadRuns)
{
    mController->mHold = true;
    EXPECT_EQ(mManager->RequestLoad(Write("Held", 0.2f, 1)), PresetLoader::kStatusReady);
    ASSERT_TRUE(WaitFor([this] { return Loader().IsLoading(); }));
    const PresetDataId before = mManager->GetCurrentPreset().mId;
    EXPECT_FALSE(mManager->ConvertToMulti());
    EXPECT_FALSE(mManager->ConvertToSingle(1));
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mMode, before.mMode);
    mController->mHold = false;
    ASSERT_TRUE(RunMessagesUntil([this] { return mManager->GetCurrentPreset().mId.mName == "Held"; }));
    EXPECT_TRUE(mManager->ConvertToMulti());
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mMode, 1);
    const std::vector<std::string> warnings = Logged("warning");
    EXPECT_TRUE(Contains(warnings, "Cannot convert to multi during a preset load"));
    EXPECT_TRUE(Contains(warnings, "Cannot come back to single during a preset load"));
}

TEST_F(ControllerPresetEngine, AHostStateRestoreLoadsAtOnceAndSupersedesAPendingSecondStep)
{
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

TEST_F(ControllerPresetEngine, TheSecondStepRestartsTheHostButARestoreDoesNot)
{
    ControllerTest::RecordingComponentHandler handler;
    // Without a handler the host is simply not told.
    EXPECT_EQ(mManager->RequestLoad(Write("Unhosted", 0.6f, 0)), PresetLoader::kStatusReady);
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, "Unhosted");

    mController->setComponentHandler(&handler);
    EXPECT_EQ(mManager->RequestLoad(Write("Shown", 0.7f, 0)), PresetLoader::kStatusReady);
    const auto restarts = [&handler] {
        std::vector<std::string> found;
        std::copy_if(handler.mEvents.begin(), handler.mEvents.end(), std::back_inserter(found),
                     [](const std::string& e) { return e.rfind("restart", 0) == 0; });
        return found;
    };
    const std::vector<std::string> shown { "restart " + std::to_string(Steinberg::Vst::kParamValuesChanged) };
    EXPECT_EQ(restarts(), shown);

    PresetData state;
    ASSERT_TRUE(ReadPresetFile(Write("Restored", 0.4f, 0).mPath, state, 0));
    EXPECT_TRUE(mManager->SetStateFromPresetData(state));
    EXPECT_EQ(restarts(), shown);
    mController->setComponentHandler(nullptr);
}

TEST_F(ControllerPresetEngine, ALoadWhileTheAudioRunsFadesTheSlotToSilenceAndBackWithoutWaitingForTheLimit)
{
    // A simulated audio thread runs host blocks and notes the slot's fade state around each
    // one, and whether a block that began and ended silent put out anything.
    mController->setActive(true);
    std::atomic<bool> running { true };
    std::vector<int32_t> states;
    bool soundWhileSilent = false;
    float lastPeak = 0.0f;
    std::thread audio([&] {
        WrapperTest::HostBlock block(64);
        while (running.load())
        {
            const int32_t before = mController->mTransitionState[0].load();
            mController->Block(block.Data());
            const int32_t after = mController->mTransitionState[0].load();
            float peak = 0.0f;
            for (const float sample : block.LeftFrames())
                peak = std::max(peak, std::abs(sample));
            if (before == 3 && after == 3 && peak > 0.0f)
                soundWhileSilent = true;
            if (states.empty() || states.back() != after)
                states.push_back(after);
            lastPeak = peak;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    ASSERT_TRUE(WaitFor([this] { return mController->mAudioRunning.load(); }));
    const Request request = Write("Faded", 0.8f, 1);
    EXPECT_EQ(mManager->RequestLoad(request), PresetLoader::kStatusReady);
    ASSERT_TRUE(WaitFor([this] { return mManager->IsStep2Pending(); }));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunMessagesUntil([this] { return mManager->GetCurrentPreset().mId.mName == "Faded"; }));
    const auto step2 = std::chrono::steady_clock::now() - start;
    // Back at idle, the output comes back.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    running = false;
    audio.join();

    // The audio thread took the request, faded (2) to silence (3), and the load then let go (0).
    const auto silent = std::find(states.begin(), states.end(), 3);
    ASSERT_NE(silent, states.end()) << ::testing::PrintToString(states);
    EXPECT_NE(std::find(states.begin(), silent, 2), silent);
    EXPECT_EQ(states.back(), 0);
    EXPECT_FALSE(soundWhileSilent);
    EXPECT_GT(lastPeak, 0.0f);
    EXPECT_LT(step2, std::chrono::milliseconds(90));
    EXPECT_EQ(LiveValue(2), 0.8f);
}

TEST_F(ControllerPresetEngine, ALoadWithEngineSwappingGivesThePresetToAFreshEngineAndRetiresTheOldOneAfterItsFade)
{
    PlugInsManager& manager = *mController->GetPlugInsManager();
    manager.mTransitionKind = SEngineTransition::kSwitchAtFirstNote;
    mController->setActive(true);
    PlugInHandler* old = manager.CurrentSlot(0).mHandler.get();
    std::atomic<bool> running { true };
    std::thread audio([&] {
        WrapperTest::HostBlock block(64);
        while (running.load())
        {
            mController->Block(block.Data());
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    ASSERT_TRUE(WaitFor([this] { return mController->mAudioRunning.load(); }));
    const uint32_t before = State().setCount.load();
    EXPECT_EQ(mManager->RequestLoad(Write("Swapped", 0.8f, 0)), PresetLoader::kStatusReady);
    running = false;
    audio.join();

    // The old engine still sounds from the outgoing position; the new one has the preset.
    EXPECT_NE(manager.CurrentSlot(0).mHandler.get(), old);
    EXPECT_EQ(manager.OutgoingSlot(0).mHandler.get(), old);
    EXPECT_EQ(EngineValues(2, before).back(), 0.8f);
    EXPECT_EQ(LiveValue(2), 0.8f);
    EXPECT_EQ(manager.BusyLock(0).mWord.load(), SlotLock::kFree);
    EXPECT_FALSE(manager.BusyLock(0).mWaiter.load());

    // Once the mixer has faded it out (done here unless the blocks already did), the swap's
    // timer disposes of it.
    if (mController->mEngineSwapState[0].load() == 2)
    {
        mController->Transition().StartFastFade(0);
        mController->RunPostMixerFades(4096);
    }
    EXPECT_EQ(mController->mEngineSwapState[0].load(), 3);
    EXPECT_FALSE(mController->RunTimerChore(BaseControllerMessageListener::kEngineSwapTimer));
    EXPECT_EQ(manager.OutgoingSlot(0).mHandler.get(), nullptr);
    manager.FlushCollector();
    // Disposed of, or kept for reuse.
    EXPECT_EQ(State().liveProcessors.load() - static_cast<int32_t>(manager.CachedCount()), 1);
}

} // namespace ControllerPresetEngineTest
