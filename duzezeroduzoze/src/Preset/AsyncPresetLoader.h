#pragma once
// The product's preset loader: asynchronous requests queue in a small lock-free ring and are
// loaded on the worker "AsyncPresetLoader", the newest per slot; the status of each load reaches
// the preset toolbar on the message thread. A synchronous request has the worker drop its queue
// first and then loads on the caller's thread.

#include "duzezeroduzoze/src/Preset/PresetLoader.h"
#include "wrapperlib/src/OrvessaProcessor/SpscRing.h"
#include "wrapperlib/src/OrvessaProcessor/WorkerThread.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace Orvessa::DuzeZeroduzOze {

class PresetParamWrapper;

// What the first load step needs of the controller.
class ILoadStepHost
{
public:
    virtual ~ILoadStepHost() = default;
    virtual bool IsRestoringState() const = 0;
    // An engine manager exists, its preset transition kind is not 0 and the audio runs.
    virtual bool IsTransitionActive() const = 0;
    // Makes the slot hold the instrument (its parameter descriptions and its engine).
    virtual void PrepareSlotInstrument(int slot, int32_t instrumentId) = 0;
};

class AsyncPresetLoader : public PresetLoader, public WrapperLib::WorkerThread<AsyncPresetLoader>
{
public:
    static constexpr size_t kQueuedRequests = 10;
    static constexpr uint32_t kSlotCount = 3;
    using PendingRequests = std::array<std::optional<PresetToLoadInfo>, kSlotCount>;

    // Starts the worker; throws std::system_error when it cannot.
    explicit AsyncPresetLoader(IPresetManager& manager);
    ~AsyncPresetLoader() override;

    int RequestLoad(const PresetToLoadInfo& request) override;
    void Stop() override;
    bool IsLoading() const override { return mLoading.load(); }

    // The worker's pass over the queue.
    void Execute();

    // The first load step: writes the preset's values through the wrapper unless a newer request
    // waits for the same slot or slot 0, or the loader is stopping or asked for a synchronous
    // load. 0 written, 1 failed, 2 skipped.
    static constexpr int kStepWritten = 0;
    static constexpr int kStepFailed = 1;
    static constexpr int kStepSkipped = 2;
    using PresetLoader::LoadNow;
    int LoadNow(PresetData& preset, const PresetToLoadInfo& request, PresetParamWrapper& wrapper);
    void SetLoadStepHost(ILoadStepHost* host) { mLoadStepHost = host; }
    // Whether the first waiting request is for slot 0 or for `slot`.
    bool IsSuperseded(uint32_t slot);
    // The worker is asked to stop, or to make way for a synchronous request.
    bool IsStoppingOrYielding() const { return mStopRequest.load() || mSyncRequest.load(); }

    // A slot-0 request supersedes every pending one; a slot-1 or slot-2 request supersedes its
    // slot's; requests for other slots are dropped.
    static void CoalesceRequest(const PresetToLoadInfo& request, PendingRequests& pending);

private:
    bool HasQueuedRequests() const;
    PendingRequests TakeQueuedRequests();
    void DropQueuedRequests();
    int LoadOne(const PresetToLoadInfo& request);
    void ReportStatus(int status);
    void ShowStatus(int status);

    WrapperLib::SpscRing<PresetToLoadInfo, kQueuedRequests> mRing;
    // Requests that found the ring full, coalesced; newer than anything in the ring, and while
    // any are held further requests join them, so the newest is never lost.
    std::mutex mOverflowMutex;
    PendingRequests mOverflow;
    std::atomic<bool> mHasOverflow { false };
    std::atomic<bool> mLoading { false };
    std::atomic<bool> mSyncRequest { false };
    ILoadStepHost* mLoadStepHost = nullptr;
    // Posted status jobs hold it weakly: a job that outlives the loader does nothing.
    std::shared_ptr<AsyncPresetLoader*> mAlive;
};

} // namespace Orvessa::DuzeZeroduzOze
