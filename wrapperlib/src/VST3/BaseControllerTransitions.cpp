// Engine swaps and slot fades: the audio thread's steps around the mixer, and the message side's
// requests, waits and disposal of outgoing and standby engines.

#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInsManager.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInsMixer.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessDataManager.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace Orvessa::WrapperLib {

using LogText::Log;

namespace {

constexpr int32_t kSwapIdle = 0;
constexpr int32_t kSwapRequested = 1;
constexpr int32_t kSwapDone = 2;
constexpr int32_t kSwapRetire = 3;

constexpr int32_t kFadeIdle = 0;
constexpr int32_t kFadeRequested = 1;
constexpr int32_t kFading = 2;
constexpr int32_t kFadeSilent = 3;

constexpr auto kSwapWaitLimit = std::chrono::microseconds(499999);
constexpr int kSwapTimerMs = 10;
// Slot 0's switch for rendering the second part on its own thread.
constexpr uint32_t kPartThreadSwitchRow = 18;

void Exchange(PluginSlot& a, PluginSlot& b)
{
    PluginSlot held = std::move(a);
    a = std::move(b);
    b = std::move(held);
}

} // namespace

bool BaseController::HasEngineManager() const
{
    return mPlugInsManager != nullptr && mPlugInsManager->SlotCount() > 0
           && mPlugInsManager->CurrentSlot(0).mHandler != nullptr;
}

bool BaseController::HasMixer() const
{
    return mPlugInsMixer != nullptr;
}

int32_t BaseController::GetPresetTransitionKind() const
{
    return mPlugInsManager != nullptr ? mPlugInsManager->mTransitionKind : 0;
}

uint32_t BaseController::GetEngineSlotCount() const
{
    return mPlugInsManager != nullptr ? std::min<uint32_t>(mPlugInsManager->SlotCount(), kSlotCount) : 0;
}

bool BaseController::SlotHasEngine(uint32_t slot)
{
    if (mPlugInsManager == nullptr)
        return true;
    return slot < mPlugInsManager->SlotCount() && mPlugInsManager->CurrentSlot(slot).mHandler != nullptr;
}

void BaseController::WithMainEngineLocked(const std::function<void()>& work)
{
    if (mPlugInsManager == nullptr || mPlugInsManager->SlotCount() == 0)
    {
        work();
        return;
    }
    const ScopedSlotLock lock(mPlugInsManager->BusyLock(0));
    work();
}

// ---- audio thread --------------------------------------------------------------------------------

void BaseController::RunPreMixerTransitions()
{
    mAudioThreadRan.store(true, std::memory_order_relaxed);
    mAudioRunning.store(true, std::memory_order_relaxed);
    mEngineBusy.store(false, std::memory_order_relaxed);
    if (mPlugInsManager == nullptr)
        return;
    if (mPlugInsManager->mTransitionKind != 0)
        RunSwapRequests();
    RunFadeRequests();
}

void BaseController::RunSwapRequests()
{
    PlugInsManager& manager = *mPlugInsManager;
    SEngineTransition& t = mEngineTransition;
    const int32_t mode = manager.mTransitionKind;
    const uint32_t slots = GetEngineSlotCount();
    if (mode != PlugInsManager::kTransitionAuto)
        t.mKind = mode;
    std::fill(std::begin(t.mEngineSwapped), std::end(t.mEngineSwapped), false);

    for (uint32_t s = 0; s < slots; ++s)
    {
        if (mEngineSwapState[s].load() != kSwapRequested)
            continue;
        t.mParameterTrigger = 0;
        mEngineBusy.store(true);
        // A slot still fading out holds every swap back; its fade is hurried.
        for (uint32_t k = 0; k < kSlotCount; ++k)
        {
            if (t.mSwapState[k] != SEngineTransition::kBoth)
                continue;
            if (t.mFadePhase[k] != SEngineTransition::kFastFade)
            {
                mTransitionState[k].exchange(kFading);
                t.mParameterTrigger = 0;
                t.StartFastFade(k);
            }
            return;
        }

        const auto each = [&](auto&& visit) {
            for (uint32_t u = 0; u < slots; ++u)
                if (s == 0 ? mEngineSwapState[u].load() == kSwapRequested : u == s)
                    visit(u);
        };
        if (t.mSwapState[s] != SEngineTransition::kNormal)
        {
            // The slot still plays its outgoing engine: only the incoming one changes.
            each([&](uint32_t u) {
                Exchange(manager.CurrentSlot(u), manager.IncomingSlot(u));
                mSlotEngines[u].mEngineId = mSlotEngines[u].mPendingEngineId;
            });
        }
        else
        {
            each([&](uint32_t u) {
                SlotLock& next = manager.OutgoingBusyLock(u);
                bool taken = false;
                const bool held = next.mWord.load() == SlotLock::kAudio;
                if (!held && !next.mWaiter.load())
                {
                    int32_t expected = SlotLock::kFree;
                    taken = next.mWord.compare_exchange_strong(expected, SlotLock::kAudio);
                }
                if (held || taken)
                {
                    Exchange(manager.CurrentSlot(u), manager.OutgoingSlot(u));
                    // The new engine stays silent until the loader has sent it the preset.
                    manager.BusyLock(u).mWaiter.store(true);
                    mSlotEngines[u].mPreviousEngineId = mSlotEngines[u].mEngineId;
                    t.mEngineSwapped[u] = true;
                    OnEngineMovedOut(u);
                    if (taken)
                        next.ReleaseAudio();
                }
                Exchange(manager.CurrentSlot(u), manager.IncomingSlot(u));
                mSlotEngines[u].mEngineId = mSlotEngines[u].mPendingEngineId;
            });
        }

        if (mode == PlugInsManager::kTransitionAuto)
        {
            uint32_t before = 0;
            uint32_t after = 0;
            for (const SSlotEngines& engines : mSlotEngines)
            {
                before += engines.mPreviousEngineId != 0 ? 1 : 0;
                after += engines.mEngineId != 0 ? 1 : 0;
            }
            t.mKind = before < kSlotCount && after < kSlotCount ? SEngineTransition::kPlayBoth
                                                                 : SEngineTransition::kSwitchAtFirstNote;
        }
        for (uint32_t u = 0; u < slots; ++u)
            if (s == 0 || u == s)
            {
                mEngineSwapState[u].exchange(kSwapDone);
                t.mSwapState[u] = SEngineTransition::kOutgoingOnly;
            }
        if (t.mKind == SEngineTransition::kPlayBoth && mProcessDataManager != nullptr)
        {
            const std::array<uint64_t, 2> held = mProcessDataManager->GetHeldNoteSet(0);
            t.mOutgoingHeldNotes[0] = held[0];
            t.mOutgoingHeldNotes[1] = held[1];
            t.mOutgoingHeldCount = mProcessDataManager->GetHeldNoteCount(0);
        }
    }
}

void BaseController::RunFadeRequests()
{
    PlugInsManager& manager = *mPlugInsManager;
    SEngineTransition& t = mEngineTransition;
    const bool swapping = manager.mTransitionKind != 0;
    const uint32_t slots = GetEngineSlotCount();
    for (uint32_t s = 0; s < slots; ++s)
    {
        std::atomic<int32_t>& fade = mTransitionState[s];
        if (!swapping)
        {
            int32_t requested = kFadeRequested;
            fade.compare_exchange_strong(requested, kFading);
        }
        else if (fade.load() == kFadeRequested)
        {
            if (t.mSwapState[s] == SEngineTransition::kOutgoingOnly)
            {
                // The new engine has not played yet: it is replaced without a fade.
                for (uint32_t u = 0; u < slots; ++u)
                    if (s == 0 || u == s)
                    {
                        Exchange(manager.CurrentSlot(u), manager.IncomingSlot(u));
                        mTransitionState[u].exchange(kFadeIdle);
                    }
            }
            else
            {
                fade.exchange(kFading);
            }
        }
        const int32_t state = fade.load();
        if (state == kFading && t.mFadePhase[s] == SEngineTransition::kNoFade)
        {
            t.mParameterTrigger = 0;
            t.mFadeGain[s] = 1.0f;
            t.mFadePhase[s] = SEngineTransition::kFastFade;
        }
        else if (state == kFadeIdle)
        {
            t.mFadePhase[s] = SEngineTransition::kNoFade;
        }
    }
}

void BaseController::RunPostMixerFades(int32_t sampleCount)
{
    if (mPlugInsManager == nullptr)
        return;
    SEngineTransition& t = mEngineTransition;
    const float frames = static_cast<float>(std::max(0, sampleCount));
    const uint32_t slots = GetEngineSlotCount();
    t.mFirstSlotFadeDone = false;
    for (uint32_t s = 0; s < slots; ++s)
    {
        std::atomic<int32_t>& fade = mTransitionState[s];
        int32_t state = fade.load();
        if (state != kFading && t.mFadePhase[s] != SEngineTransition::kNoFade)
            state = kFading;
        if (state != kFading)
            continue;
        const float step = t.mFadePhase[s] == SEngineTransition::kFastFade ? t.mFastStep : t.mSlowStep;
        t.mFadeGain[s] = std::max(0.0f, t.mFadeGain[s] - step * frames);
        // Stored once, so a waiting loader never sees the slot fading again after silence.
        if (t.mFadeGain[s] != 0.0f)
        {
            fade.exchange(kFading);
            continue;
        }
        fade.exchange(kFadeSilent);
        if (t.mKind == SEngineTransition::kNone)
            continue;
        const bool slot0Requested = mEngineSwapState[0].load() == kSwapRequested;
        if (s == 0)
        {
            t.mFirstSlotFadeDone = true;
            for (uint32_t u = 0; u < slots; ++u)
            {
                t.mSwapState[u] = SEngineTransition::kNormal;
                t.mFadePhase[u] = SEngineTransition::kNoFade;
                if (!slot0Requested)
                    mEngineSwapState[u].exchange(kSwapRetire);
            }
        }
        else
        {
            t.mSwapState[s] = SEngineTransition::kNormal;
            t.mFadePhase[s] = SEngineTransition::kNoFade;
            if (!slot0Requested && mEngineSwapState[s].load() != kSwapRequested)
                mEngineSwapState[s].exchange(kSwapRetire);
        }
    }
}

// ---- message side --------------------------------------------------------------------------------

void BaseController::RequestEngineSwap(const std::array<int32_t, kSlotCount>& ids, bool useMultiTable)
{
    std::array<bool, kSlotCount> requested {};
    for (uint32_t s = 0; s < kSlotCount; ++s)
        requested[s] = mSlotEngines[s].mNeedsEngineSwap[useMultiTable ? 1 : 0];
    AwaitEngineSwaps(requested, ids, true);
}

void BaseController::RequestSlotEngineSwap(uint32_t slot, int32_t id, bool useMultiTable)
{
    if (slot >= kSlotCount)
        return;
    std::array<bool, kSlotCount> requested {};
    std::array<int32_t, kSlotCount> ids {};
    requested[slot] = mSlotEngines[slot].mNeedsEngineSwap[useMultiTable ? 1 : 0];
    ids[slot] = id;
    AwaitEngineSwaps(requested, ids, false);
}

void BaseController::AwaitEngineSwaps(const std::array<bool, kSlotCount>& requested,
                                      const std::array<int32_t, kSlotCount>& ids, bool everySlot)
{
    if (!mAudioThreadRan.load())
    {
        // No block has run: the records are the message side's to move.
        for (uint32_t s = 0; s < kSlotCount; ++s)
        {
            if (!requested[s])
                continue;
            if (mPlugInsManager != nullptr && s < mPlugInsManager->SlotCount())
            {
                Exchange(mPlugInsManager->CurrentSlot(s), mPlugInsManager->OutgoingSlot(s));
                mPlugInsManager->BusyLock(s).mWaiter.store(true);
                Exchange(mPlugInsManager->CurrentSlot(s), mPlugInsManager->IncomingSlot(s));
                // Nothing will fade it out: the outgoing engine goes at once.
                mPlugInsManager->WaitForSlotLock(s);
            }
            mSlotEngines[s].mPreviousEngineId = mSlotEngines[s].mEngineId;
            mSlotEngines[s].mEngineId = ids[s];
        }
        return;
    }

    bool any = false;
    for (uint32_t s = 0; s < kSlotCount; ++s)
    {
        if (!requested[s])
            continue;
        OnBeforeEngineSwap(s);
        mSlotEngines[s].mPendingEngineId = ids[s];
        mEngineSwapState[s].exchange(kSwapRequested);
        any = true;
    }
    if (!any)
        return;
    if (mMessageListener != nullptr)
        mMessageListener->startTimer(BaseControllerMessageListener::kEngineSwapTimer, kSwapTimerMs);

    const auto waiting = [&] {
        for (uint32_t s = 0; s < kSlotCount; ++s)
            if ((everySlot || requested[s]) && mEngineSwapState[s].load() == kSwapRequested)
                return true;
        return false;
    };
    const auto start = std::chrono::steady_clock::now();
    while (waiting() && std::chrono::steady_clock::now() - start <= kSwapWaitLimit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (waiting())
        Log("internal", CLog::kError, "Timeout before end of engine swap");
    if (!FinishEngineSwaps())
        StopSwapTimer();
}

bool BaseController::FinishEngineSwaps()
{
    bool pending = false;
    for (uint32_t s = 0; s < kSlotCount; ++s)
    {
        const int32_t state = mEngineSwapState[s].load();
        if (state == kSwapRetire)
        {
            WaitForSlotLock(s);
            mEngineSwapState[s].exchange(kSwapIdle);
        }
        else if (state != kSwapIdle)
        {
            pending = true;
        }
    }
    return pending;
}

void BaseController::WaitForSlotLock(uint32_t slot)
{
    if (mPlugInsManager != nullptr)
        mPlugInsManager->WaitForSlotLock(slot);
}

void BaseController::StopSwapTimer()
{
    if (mMessageListener != nullptr)
        mMessageListener->stopTimer(BaseControllerMessageListener::kEngineSwapTimer);
}

void BaseController::RetireStandbyEngines()
{
    if (mPlugInsManager == nullptr)
        return;
    for (uint32_t s = 0; s < mPlugInsManager->SlotCount(); ++s)
    {
        if (mPlugInsManager->IncomingSlot(s).mHandler == nullptr)
            continue;
        PluginSlot standby = std::move(mPlugInsManager->IncomingSlot(s));
        mPlugInsManager->AddToCacheOrDestroy(std::move(standby));
    }
}

void BaseController::LockSlotProcessing(bool lock, uint32_t slot)
{
    if (mPlugInsMixer == nullptr || mPlugInsManager == nullptr)
        return;
    if (slot == 0 && !lock)
    {
        const std::optional<uint32_t> id = GetMandatoryParamId(kPartThreadSwitchRow, 0u);
        const BaseParameter* param = id ? GetParamObject(*id) : nullptr;
        SetSlotGuiFlag(3, param != nullptr && param->GetValue().GetFloat() > 0.5f);
    }
    const uint32_t slots = mPlugInsManager->SlotCount();
    for (uint32_t s = slot; s < slots && (slot == 0 || s == slot); ++s)
    {
        if (lock)
            mPlugInsManager->BusyLock(s).AcquireOther();
        else
            mPlugInsManager->BusyLock(s).ReleaseOther();
    }
}

// ---- what a preset load asks -----------------------------------------------------------------------

bool BaseController::PrepareStandbyEngine(uint32_t slot)
{
    if (mPlugInsManager == nullptr || slot >= mPlugInsManager->SlotCount())
        return false;
    const int32_t processor = mPlugInsManager->GetSlotProcessorId(slot);
    if (processor < 0)
        return false;
    return mPlugInsManager->PutProcessorInstanceInSlot(mPlugInsManager->IncomingSlot(slot), processor,
                                                       mSlots[kLiveRecords][slot].mInstrumentId);
}

void BaseController::SwapEngines(int32_t instrument0, int32_t instrument1, int32_t instrument2, int32_t)
{
    const std::array<int32_t, kSlotCount> ids { instrument0, instrument1, instrument2 };
    for (uint32_t s = 0; s < kSlotCount; ++s)
        mSlotEngines[s].mNeedsEngineSwap[0] = ids[s] != 0 && PrepareStandbyEngine(s);
    RequestEngineSwap(ids, false);
    for (SSlotEngines& engines : mSlotEngines)
        engines.mNeedsEngineSwap[0] = false;
}

void BaseController::SwapSlotEngine(uint32_t slot, int32_t instrumentId, int32_t)
{
    if (slot >= kSlotCount)
        return;
    mSlotEngines[slot].mNeedsEngineSwap[0] = instrumentId != 0 && PrepareStandbyEngine(slot);
    RequestSlotEngineSwap(slot, instrumentId, false);
    mSlotEngines[slot].mNeedsEngineSwap[0] = false;
}

bool BaseController::SendSlotParametersToEngine(uint32_t slot)
{
    if (mPlugInsManager == nullptr)
        return true;
    bool sent = true;
    for (uint32_t s = slot; s < std::min(mPlugInsManager->SlotCount(), kSlotCount) && (slot == 0 || s == slot); ++s)
    {
        if (mPlugInsManager->CurrentSlot(s).mHandler == nullptr || (s != 0 && mSlots[kLiveRecords][s].mInstrumentId == 0))
            continue;
        sent = mPlugInsManager->BindParameters(s, true) && sent;
    }
    return sent;
}

} // namespace Orvessa::WrapperLib
