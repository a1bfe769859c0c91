#include "duzezeroduzoze/src/Preset/AsyncPresetLoader.h"

#include "basictools/timing/CTiming.h"
#include "duzezeroduzoze/src/Preset/IPresetManager.h"
#include "duzezeroduzoze/src/Preset/PresetParamWrapper.h"
#include "duzezeroduzoze/src/Preset/PresetSlots.h"
#include "duzezeroduzoze/src/Preset/PresetLog.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetBrowserController.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"
#include "wrapperlib/src/Params/PresetLoaderThread.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <thread>

namespace Orvessa::DuzeZeroduzOze {

AsyncPresetLoader::AsyncPresetLoader(IPresetManager& manager)
    : PresetLoader(manager), mAlive(std::make_shared<AsyncPresetLoader*>(this))
{
    Start("AsyncPresetLoader");
}

AsyncPresetLoader::~AsyncPresetLoader()
{
    Stop();
    mAlive.reset();
}

void AsyncPresetLoader::Stop()
{
    WorkerThread::Stop();
}

void AsyncPresetLoader::CoalesceRequest(const PresetToLoadInfo& request, PendingRequests& pending)
{
    if (request.mSlot == 0)
        pending = {};
    if (request.mSlot < kSlotCount)
        pending[request.mSlot] = request;
}

int AsyncPresetLoader::RequestLoad(const PresetToLoadInfo& request)
{
    if (request.mMode != 0)
    {
        if (mHasOverflow.load() || !mRing.Push(request))
        {
            std::lock_guard<std::mutex> lock(mOverflowMutex);
            CoalesceRequest(request, mOverflow);
            mHasOverflow.store(true);
        }
        Wake();
        return kStatusReady;
    }
    const bool running = mThread.joinable();
    if (running)
        mSyncRequest.store(true);
    Wake();
    while (running && mSyncRequest.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return PresetLoader::RequestLoad(request);
}

bool AsyncPresetLoader::HasQueuedRequests() const
{
    return !mRing.Empty() || mHasOverflow.load();
}

AsyncPresetLoader::PendingRequests AsyncPresetLoader::TakeQueuedRequests()
{
    PendingRequests pending;
    PresetToLoadInfo request;
    // The ring first: whatever overflowed arrived after all of it.
    while (mRing.Pop(request))
        CoalesceRequest(request, pending);
    if (mHasOverflow.load())
    {
        std::lock_guard<std::mutex> lock(mOverflowMutex);
        if (mOverflow[0])
            pending = {};
        for (uint32_t slot = 0; slot < kSlotCount; ++slot)
        {
            if (mOverflow[slot])
                pending[slot] = std::move(mOverflow[slot]);
        }
        mOverflow = {};
        mHasOverflow.store(false);
    }
    return pending;
}

void AsyncPresetLoader::DropQueuedRequests()
{
    mRing.Clear();
    std::lock_guard<std::mutex> lock(mOverflowMutex);
    mOverflow = {};
    mHasOverflow.store(false);
}

void AsyncPresetLoader::Execute()
{
    WrapperLib::MarkPresetLoaderThread();
    const auto mayGoOn = [this] { return !mStopRequest.load() && !mSyncRequest.load(); };
    while (mayGoOn() && HasQueuedRequests())
    {
        const PendingRequests pending = TakeQueuedRequests();
        for (const auto& request : pending)
        {
            if (!mayGoOn() || !request)
                continue;
            mLoading.store(true);
            ReportStatus(LoadOne(*request));
            mLoading.store(false);
        }
    }
    if (mSyncRequest.load())
    {
        DropQueuedRequests();
        mSyncRequest.store(false);
    }
}

int AsyncPresetLoader::LoadOne(const PresetToLoadInfo& request)
{
    try
    {
        PresetData preset;
        const int status = InitPresetToLoad(request, preset, false);
        if (status != kStatusReady)
            return status;
        return LoadAndNotify(request, preset) ? kStatusReady : kStatusFailed;
    }
    catch (const std::exception& e)
    {
        ORV_PRESET_LOG(CLog::kError, "Loading ", QuotedPath(request.mPath), " failed: ", e.what());
    }
    return kStatusFailed;
}

void AsyncPresetLoader::ReportStatus(int status)
{
    juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || messages->isThisTheMessageThread())
    {
        ShowStatus(status);
        return;
    }
    juce::MessageManager::callAsync([alive = std::weak_ptr<AsyncPresetLoader*>(mAlive), status] {
        if (const auto loader = alive.lock())
            (*loader)->ShowStatus(status);
    });
}

void AsyncPresetLoader::ShowStatus(int status)
{
    try
    {
        if (BrowserToolbarPreset* toolbar = mManager.GetPresetBrowserController().GetToolbarBrowser())
            toolbar->ShowLoadStatus(status);
    }
    catch (const std::exception& e)
    {
        ORV_PRESET_LOG(CLog::kError, "The load status ", status, " cannot be shown: ", e.what());
    }
}

bool AsyncPresetLoader::IsSuperseded(uint32_t slot)
{
    PresetToLoadInfo waiting;
    if (!mRing.Peek(waiting))
    {
        if (!mHasOverflow.load())
            return false;
        std::lock_guard<std::mutex> lock(mOverflowMutex);
        for (const auto& pending : mOverflow)
            if (pending && (pending->mSlot == 0 || pending->mSlot == slot))
                return true;
        return false;
    }
    return waiting.mSlot == 0 || waiting.mSlot == slot;
}

int AsyncPresetLoader::LoadNow(PresetData& preset, const PresetToLoadInfo& request, PresetParamWrapper& wrapper)
{
    const auto stopping = [this] { return IsStoppingOrYielding(); };
    if (mLoadStepHost == nullptr || stopping() || IsSuperseded(request.mSlot))
        return kStepSkipped;
    CTiming timing("Load '" + preset.mId.mName + "' Step 1 " + (request.mMode == 0 ? "Sync" : "Async"), "timing",
                   CLog::kNotice);
    if (WrapperLib::IsHostInstrument(preset.mId.mInstrumentId))
    {
        const auto childInstrument = [&](uint32_t slot) {
            if (slot > preset.mChildren.size())
                CLog::GetInstance()->LogMessage(kPresetCategory, CLog::kInfo, "Cannot get instrument on slot ", slot,
                                                " - only ", preset.mChildren.size(), " slots availables");
            return GetSlotInstrumentId(preset, static_cast<int>(slot));
        };
        if (request.mSlot != 0)
        {
            mLoadStepHost->PrepareSlotInstrument(static_cast<int>(request.mSlot), childInstrument(request.mSlot));
        }
        else
        {
            if (mLoadStepHost->IsTransitionActive())
                mLoadStepHost->PrepareSlotInstrument(0, WrapperLib::kTarsynInstrumentId);
            if (!preset.mChildren.empty())
                mLoadStepHost->PrepareSlotInstrument(1, preset.mChildren[0].mInstrumentId);
            if (preset.mChildren.size() >= 2)
                mLoadStepHost->PrepareSlotInstrument(2, preset.mChildren[1].mInstrumentId);
        }
    }
    if (stopping() || IsSuperseded(request.mSlot))
        return kStepSkipped;
    const bool loaded = LoadPreset(preset, static_cast<int>(request.mSlot), wrapper, mLoadStepHost->IsRestoringState(),
                                   request.mMode);
    if (stopping() || IsSuperseded(request.mSlot))
        return kStepSkipped;
    return loaded ? kStepWritten : kStepFailed;
}

} // namespace Orvessa::DuzeZeroduzOze
