// Engine swaps and slot fades on a controller hosting the test engine library: the audio thread's
// steps before and after the mixer, driven one block at a time, and the message side's requests,
// waits, time-outs and disposal of outgoing and standby engines.

#include "ControllerTestSupport.h"
#include "wrapperlib/OrvessaProcessor/HostingSupport.h"
#include "support/LogCapture.h"

#include "wrapperlib/src/OrvessaProcessor/EngineTransition.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInsManager.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace ControllerTransitionsTest {

using namespace Orvessa;
using namespace Orvessa::WrapperLib;
using namespace Steinberg;

using T = SEngineTransition;

class SwapController : public ControllerTest::StartedController
{
public:
    using StartedController::StartedController;
    using BaseController::PrepareStandbyEngine;
    using BaseController::RunPostMixerFades;
    using BaseController::RunPreMixerTransitions;
    SEngineTransition& Transition() { return mEngineTransition; }
    PlugInsManager& Manager() { return *mPlugInsManager; }
    PlugInHandler* Current(uint32_t slot) { return mPlugInsManager->CurrentSlot(slot).mHandler.get(); }
    PlugInHandler* Outgoing(uint32_t slot) { return mPlugInsManager->OutgoingSlot(slot).mHandler.get(); }
    PlugInHandler* Standby(uint32_t slot) { return mPlugInsManager->IncomingSlot(slot).mHandler.get(); }
    bool Held(uint32_t slot) { return mPlugInsManager->BusyLock(slot).mWaiter.load(); }
};

class ControllerSwaps : public WrapperTest::Hosting
{
protected:
    ~ControllerSwaps() override
    {
        if (mSwaps != nullptr)
            mSwaps->terminate();
        mSwaps = nullptr;
    }

    // A controller over the test engine at 48 kHz; with parts, slots 1 and 2 hold engines too.
    SwapController& Make(bool parts = false)
    {
        mSwaps = owned(new SwapController("/opt/plugins/libSwapProduct.so"));
        mSwaps->SetParamXmlPath(Document(parts));
        EXPECT_EQ(mSwaps->initialize(&mHostApp), kResultOk);
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 512, 48000.0 };
        EXPECT_EQ(mSwaps->setupProcessing(setup), kResultOk);
        if (parts)
            for (uint32_t slot = 1; slot < 3; ++slot)
            {
                PlugInsManager& manager = mSwaps->Manager();
                EXPECT_TRUE(manager.PutProcessorInstanceInSlot(manager.CurrentSlot(slot), 1, kTarsynInstrumentId));
                manager.BindParameters(slot, true);
            }
        return *mSwaps;
    }
    // A fresh engine of slot 0's kind waiting in the slot's standby position.
    PlugInHandler* PrepareStandby(SwapController& c, uint32_t slot = 0)
    {
        PlugInsManager& manager = c.Manager();
        EXPECT_TRUE(manager.PutProcessorInstanceInSlot(manager.IncomingSlot(slot), manager.GetSlotProcessorId(0),
                                                       kTarsynInstrumentId));
        return c.Standby(slot);
    }
    // Engines made and not yet disposed of, those kept for reuse aside.
    int32_t LiveEngines()
    {
        mSwaps->Manager().FlushCollector();
        return State().liveProcessors.load() - static_cast<int32_t>(mSwaps->Manager().CachedCount());
    }

    Vst::HostApplication mHostApp;
    IPtr<SwapController> mSwaps;
};

TEST_F(ControllerSwaps, TheControllerHostsTheEngineAndAnEditOfAnEngineParameterReachesIt)
{
    SwapController& c = Make();
    EXPECT_TRUE(c.HasEngineManager());
    EXPECT_TRUE(c.HasMixer());
    EXPECT_EQ(c.GetEngineSlotCount(), 1u);
    const uint32_t before = State().setCount.load();
    // Slot 0's values reach a stopped engine at once through the send.
    c.SendParamToProcessor(2, ParamValue(0.75f));
    ASSERT_GT(State().setCount.load(), before);
    EXPECT_EQ(State().sets[State().setCount.load() - 1].value, 0.75f);
    // A load's send gives the engine every value of the slot again.
    const uint32_t resent = State().setCount.load();
    EXPECT_TRUE(c.SendSlotParametersToEngine(0));
    EXPECT_GE(State().setCount.load() - resent, 6u);
}

TEST_F(ControllerSwaps, FadesReachSilenceAfterFiveMillisecondsOrTwoSecondsAt48kHz)
{
    struct Case
    {
        int32_t kind;
        int32_t frames;
        bool silent;
    };
    const Case cases[] = {
        { T::kFastFade, 239, false },
        { T::kFastFade, 240, true },
        { T::kSlowFade, 95999, false },
        { T::kSlowFade, 96000, true },
    };
    SwapController& c = Make();
    for (const Case& k : cases)
    {
        const std::string what = "kind " + std::to_string(k.kind) + ", " + std::to_string(k.frames) + " frames";
        c.mTransitionState[0] = 0;
        c.Transition().mFadePhase[0] = k.kind;
        c.Transition().mFadeGain[0] = 1.0f;
        c.RunPostMixerFades(k.frames);
        EXPECT_EQ(c.mTransitionState[0].load(), k.silent ? 3 : 2) << what;
        EXPECT_EQ(c.Transition().mFadeGain[0] == 0.0f, k.silent) << what;
        // Without engine swapping the fade stays as it is until the loader lets the slot go.
        EXPECT_EQ(c.Transition().mFadePhase[0], k.kind) << what;
    }
}

TEST_F(ControllerSwaps, TheLoadersFadeRequestBecomesAShortFadeOrAnImmediateEngineExchange)
{
    struct Case
    {
        const char* what;
        int32_t swapMode;
        int32_t activity;
        int32_t fadeBefore;
        int32_t kindBefore;
        int32_t fadeAfter;
        int32_t kindAfter;
        bool exchanged;
    };
    const Case cases[] = {
        { "no swapping: a request fades", 0, T::kNormal, 1, T::kNoFade, 2, T::kFastFade, false },
        { "no swapping: an idle slot has no fade", 0, T::kNormal, 0, T::kSlowFade, 0, T::kNoFade, false },
        { "swapping, the new engine not yet heard", 1, T::kOutgoingOnly, 1, T::kNoFade, 0, T::kNoFade, true },
        { "swapping, nothing in transition", 1, T::kNormal, 1, T::kNoFade, 2, T::kFastFade, false },
    };
    SwapController& c = Make();
    for (const Case& k : cases)
    {
        PlugInHandler* current = c.Current(0);
        PlugInHandler* standby = PrepareStandby(c);
        c.Manager().mTransitionKind = k.swapMode;
        c.Transition().mSwapState[0] = k.activity;
        c.Transition().mFadePhase[0] = k.kindBefore;
        c.Transition().mFadeGain[0] = 0.5f;
        c.mTransitionState[0] = k.fadeBefore;
        c.RunPreMixerTransitions();
        EXPECT_EQ(c.mTransitionState[0].load(), k.fadeAfter) << k.what;
        EXPECT_EQ(c.Transition().mFadePhase[0], k.kindAfter) << k.what;
        if (k.kindAfter == T::kFastFade)
        {
            EXPECT_EQ(c.Transition().mFadeGain[0], 1.0f) << k.what;
        }
        EXPECT_EQ(c.Current(0), k.exchanged ? standby : current) << k.what;
        EXPECT_EQ(c.Standby(0), k.exchanged ? current : standby) << k.what;
        c.RetireStandbyEngines();
        c.Transition().mSwapState[0] = T::kNormal;
        c.mTransitionState[0] = 0;
    }
    EXPECT_EQ(LiveEngines(), 1);
}

TEST_F(ControllerSwaps, ASwapWaitsWhileAnotherSlotFadesOutAndHurriesThatFade)
{
    struct Case
    {
        int32_t kind;
        float gain;
        float gainAfter;
    };
    const Case cases[] = {
        { T::kNoFade, 0.0f, 1.0f },
        { T::kSlowFade, 0.6f, 0.6f },
        { T::kFastFade, 0.3f, 0.3f },
    };
    SwapController& c = Make(true);
    c.Manager().mTransitionKind = T::kSwitchAtFirstNote;
    PlugInHandler* current = c.Current(0);
    PrepareStandby(c);
    for (const Case& k : cases)
    {
        // A slot with a fade under way is in fade state 2 from the block that started it.
        c.mTransitionState[1] = k.kind == T::kNoFade ? 0 : 2;
        c.Transition().mSwapState[1] = T::kBoth;
        c.Transition().mFadePhase[1] = k.kind;
        c.Transition().mFadeGain[1] = k.gain;
        c.mEngineSwapState[0] = 1;
        c.RunPreMixerTransitions();
        const std::string what = "fade kind " + std::to_string(k.kind);
        EXPECT_EQ(c.mEngineSwapState[0].load(), 1) << what;
        EXPECT_EQ(c.Current(0), current) << what;
        EXPECT_EQ(c.Transition().mFadePhase[1], T::kFastFade) << what;
        EXPECT_EQ(c.Transition().mFadeGain[1], k.gainAfter) << what;
        EXPECT_EQ(c.mTransitionState[1].load(), 2) << what;
    }
    c.mEngineSwapState[0] = 0;
}

TEST_F(ControllerSwaps, ASilentSlotsSwapParksTheOldEngineUnlessAWaiterHoldsItsNextPosition)
{
    SwapController& c = Make();
    c.Manager().mTransitionKind = T::kSwitchAtFirstNote;
    for (const bool waiter : { false, true })
    {
        const std::string what = waiter ? "waiter" : "no waiter";
        PlugInHandler* old = c.Current(0);
        PlugInHandler* fresh = PrepareStandby(c);
        c.GetSlotEngines(0) = BaseController::SSlotEngines {};
        c.GetSlotEngines(0).mEngineId = 16;
        c.GetSlotEngines(0).mPendingEngineId = 17;
        c.Transition().mSwapState[0] = T::kNormal;
        c.Manager().OutgoingBusyLock(0).mWaiter = waiter;
        c.mEngineSwapState[0] = 1;
        c.RunPreMixerTransitions();

        EXPECT_EQ(c.Current(0), fresh) << what;
        EXPECT_EQ(c.Outgoing(0), waiter ? nullptr : old) << what;
        EXPECT_EQ(c.Standby(0), waiter ? old : nullptr) << what;
        EXPECT_EQ(c.Held(0), !waiter) << what;
        EXPECT_EQ(c.Transition().mEngineSwapped[0], !waiter) << what;
        EXPECT_EQ(c.GetSlotEngines(0).mPreviousEngineId, waiter ? 0 : 16) << what;
        EXPECT_EQ(c.GetSlotEngines(0).mEngineId, 17) << what;
        EXPECT_EQ(c.mEngineSwapState[0].load(), 2) << what;
        EXPECT_EQ(c.Transition().mSwapState[0], T::kOutgoingOnly) << what;

        c.Manager().OutgoingBusyLock(0).mWaiter = false;
        c.RetireStandbyEngines();
        EXPECT_EQ(c.Standby(0), nullptr) << what;
        EXPECT_EQ(LiveEngines(), waiter ? 1 : 2) << what;
        // The loader's lock ends the hold the swap left on the new engine.
        c.LockSlotProcessing(true, 0);
        EXPECT_FALSE(c.Held(0)) << what;
        c.LockSlotProcessing(false, 0);
        EXPECT_EQ(c.Manager().BusyLock(0).mWord.load(), SlotLock::kFree) << what;
        c.WaitForSlotLock(0);
        EXPECT_EQ(LiveEngines(), 1) << what;
        c.mEngineSwapState[0] = 0;
    }
}

TEST_F(ControllerSwaps, BeforeTheFirstBlockASwapIsDoneAtOnce)
{
    SwapController& c = Make();
    c.Manager().mTransitionKind = T::kSwitchAtFirstNote;
    c.GetSlotEngines(0).mEngineId = 16;
    PlugInHandler* fresh = PrepareStandby(c);
    c.GetSlotEngines(0).mNeedsEngineSwap[0] = true;
    const auto start = std::chrono::steady_clock::now();
    c.RequestEngineSwap({ 17, 0, 0 }, false);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(c.Current(0), fresh);
    EXPECT_EQ(c.Outgoing(0), nullptr);
    EXPECT_EQ(c.Standby(0), nullptr);
    EXPECT_EQ(c.GetSlotEngines(0).mPreviousEngineId, 16);
    EXPECT_EQ(c.GetSlotEngines(0).mEngineId, 17);
    EXPECT_EQ(c.mEngineSwapState[0].load(), 0);
    EXPECT_EQ(LiveEngines(), 1);
    // A slot the multi table does not flag is not swapped.
    PrepareStandby(c);
    c.RequestEngineSwap({ 18, 0, 0 }, true);
    EXPECT_EQ(c.Current(0), fresh);
}

TEST_F(ControllerSwaps, ARequestWaitsForTheAudioThreadAndTheTimerDisposesOfTheOldEngineAfterItsFade)
{
    SwapController& c = Make();
    c.Manager().mTransitionKind = T::kSwitchAtFirstNote;
    c.RunPreMixerTransitions();
    PlugInHandler* old = c.Current(0);
    PlugInHandler* fresh = PrepareStandby(c);
    c.GetSlotEngines(0).mNeedsEngineSwap[0] = true;
    std::thread requester([&c] { c.RequestEngineSwap({ 16, 0, 0 }, false); });
    while (c.mEngineSwapState[0].load() != 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    c.RunPreMixerTransitions();
    requester.join();
    EXPECT_EQ(c.Current(0), fresh);
    EXPECT_EQ(c.Outgoing(0), old);
    EXPECT_EQ(c.mEngineSwapState[0].load(), 2);

    // The mixer fades the old engine out; silence ends the swap on the audio side.
    c.Transition().mFadePhase[0] = T::kFastFade;
    c.Transition().mFadeGain[0] = 1.0f;
    c.RunPostMixerFades(240);
    EXPECT_TRUE(c.Transition().mFirstSlotFadeDone);
    EXPECT_EQ(c.Transition().mSwapState[0], T::kNormal);
    EXPECT_EQ(c.mEngineSwapState[0].load(), 3);
    EXPECT_FALSE(c.RunTimerChore(BaseControllerMessageListener::kEngineSwapTimer));
    EXPECT_EQ(c.mEngineSwapState[0].load(), 0);
    EXPECT_EQ(c.Outgoing(0), nullptr);
    EXPECT_EQ(LiveEngines(), 1);
}

TEST_F(ControllerSwaps, ASwapTheAudioThreadNeverTakesTimesOutAfterHalfASecond)
{
    TestSupport::LogCapture log { { "internal" } };
    SwapController& c = Make();
    c.Manager().mTransitionKind = T::kSwitchAtFirstNote;
    c.RunPreMixerTransitions();
    PrepareStandby(c);
    c.GetSlotEngines(0).mNeedsEngineSwap[0] = true;
    const auto start = std::chrono::steady_clock::now();
    c.RequestSlotEngineSwap(0, 16, false);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(499));
    EXPECT_LT(waited, std::chrono::seconds(3));
    const std::vector<std::string> errors = log.Texts("error");
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "Timeout before end of engine swap"), 1);
    EXPECT_EQ(c.mEngineSwapState[0].load(), 1);
    // Still pending: the timer goes on looking.
    EXPECT_TRUE(c.RunTimerChore(BaseControllerMessageListener::kEngineSwapTimer));
    c.mEngineSwapState[0] = 0;
}

TEST_F(ControllerSwaps, InAutomaticModeBothEnginesPlayOnlyWhenASlotIsEmptyBeforeAndAfterTheSwap)
{
    struct Case
    {
        std::array<int32_t, 3> before;
        std::array<int32_t, 3> after;
        int32_t mixMode;
    };
    const Case cases[] = {
        { { 16, 16, 16 }, { 16, 16, 16 }, T::kSwitchAtFirstNote },
        { { 16, 16, 0 }, { 16, 16, 0 }, T::kPlayBoth },
        { { 16, 0, 16 }, { 16, 16, 16 }, T::kSwitchAtFirstNote },
        { { 16, 16, 16 }, { 0, 16, 16 }, T::kSwitchAtFirstNote },
    };
    SwapController& c = Make(true);
    c.Manager().mTransitionKind = PlugInsManager::kTransitionAuto;
    for (const Case& k : cases)
    {
        for (uint32_t s = 0; s < 3; ++s)
        {
            c.GetSlotEngines(s).mEngineId = k.before[s];
            c.GetSlotEngines(s).mPendingEngineId = k.after[s];
            c.Transition().mSwapState[s] = T::kNormal;
            c.mEngineSwapState[s] = 1;
        }
        c.RunPreMixerTransitions();
        EXPECT_EQ(c.Transition().mKind, k.mixMode);
        for (uint32_t s = 0; s < 3; ++s)
        {
            EXPECT_EQ(c.mEngineSwapState[s].load(), 2);
            c.mEngineSwapState[s] = 3;
            c.Manager().BusyLock(s).mWaiter = false;
        }
        EXPECT_FALSE(c.FinishEngineSwaps());
    }
}

TEST_F(ControllerSwaps, LockingASlotWaitsForTheAudioSidesHold)
{
    SwapController& c = Make(true);
    SlotLock& audio = c.Manager().BusyLock(2);
    ASSERT_TRUE(audio.TryAcquireAudio());
    std::atomic<bool> locked { false };
    std::thread loader([&] {
        c.LockSlotProcessing(true, 0);
        locked = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(locked.load());
    audio.ReleaseAudio();
    loader.join();
    for (uint32_t s = 0; s < 3; ++s)
        EXPECT_EQ(c.Manager().BusyLock(s).mWord.load(), SlotLock::kOther) << s;
    c.LockSlotProcessing(false, 1);
    EXPECT_EQ(c.Manager().BusyLock(1).mWord.load(), SlotLock::kFree);
    EXPECT_EQ(c.Manager().BusyLock(2).mWord.load(), SlotLock::kOther);
    c.LockSlotProcessing(false, 0);
    for (uint32_t s = 0; s < 3; ++s)
        EXPECT_EQ(c.Manager().BusyLock(s).mWord.load(), SlotLock::kFree) << s;
}

} // namespace ControllerTransitionsTest
