#pragma once
// Runs the engines of the slots for every host block: takes each slot's busy lock without ever
// waiting, prepares its record, renders it, routes the parts into the instrument's inputs and an
// outgoing engine into the output, publishes a smoothed processor load and timing statistics.
// The second part may render on the part render thread "Slot B", handed over synchronously.

#include "wrapperlib/src/OrvessaProcessor/EngineTransition.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessDataWithBuffers.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class PerfSection;

namespace Steinberg::Vst {
struct ProcessData;
class IParameterChanges;
} // namespace Steinberg::Vst

namespace Orvessa::WrapperLib {

class IPerformanceManager;
class PlugInHandler;
class PlugInsManager;
class ProcessDataManager;

class PlugInsMixer
{
public:
    static constexpr uint32_t kMaxFrames = 4096;
    static constexpr uint32_t kRecordCount = 4;

    PlugInsMixer(PlugInsManager* plugInsManager, ProcessDataManager* processDataManager);
    ~PlugInsMixer();
    PlugInsMixer(const PlugInsMixer&) = delete;
    PlugInsMixer& operator=(const PlugInsMixer&) = delete;

    void SetPerformanceManager(IPerformanceManager* manager) { mPerformanceManager = manager; }
    void SetLoadParamId(uint32_t id) { mLoadParamId = id; }
    void SetSampleRate(std::optional<int32_t> maxBlockSize, float sampleRate);
    // Starts or stops the part render thread.
    void SetActive(bool active);
    // One host block; false when it was refused or no record of slot 0 could render.
    bool Process(Steinberg::Vst::ProcessData* data, SEngineTransition& transition);
    // The host's parameter changes of a block without audio.
    void FlushParameters(Steinberg::Vst::IParameterChanges* changes);

    float GetSmoothedLoad() const { return mSmoothedLoad; }
    float GetPublishedLoad() const { return mPublishedLoad; }
    int32_t GetReadBackInterval() const { return mReadBackInterval; }
    int32_t GetReadBackCounter() const { return mReadBackCounter; }
    bool IsPartThreadRunning() const { return mPartThreadRunning; }
    // Blocks in which the part render thread did not finish in time.
    uint64_t GetPartOverruns() const { return mPartOverruns.load(); }
    // For tests: how long the part render thread may take (default: the block's own duration).
    void SetPartWaitLimitForTests(std::optional<double> seconds) { mPartWaitLimit = seconds; }

    // One render job of a block.
    struct RenderRecord
    {
        uint32_t mSlot = 0;
        bool mOutgoing = false;
        std::atomic<int32_t> mHandshake { 1 };
        std::condition_variable mWake;
        std::shared_ptr<std::mutex> mWakeMutex = std::make_shared<std::mutex>();
        std::atomic<bool> mSpin { false };
        bool mActive = false;
        std::unique_ptr<ProcessDataWithBuffers> mData = std::make_unique<ProcessDataWithBuffers>();
        PlugInHandler* mHandler = nullptr;
        int64_t mNsPerSample = 0;
        float mThreadLoad = 0.0f;
        std::atomic<bool> mStop { false };
        float* mOutputs[2] = { nullptr, nullptr };
        float* mInputs[4] = { nullptr, nullptr, nullptr, nullptr };
        float* mAux[2] = { nullptr, nullptr };
    };

private:
    bool AcquireSlot(uint32_t slot, RenderRecord& record);
    uint32_t AcquireRecord(RenderRecord& record, uint32_t slot, bool outgoing);
    uint32_t PrepareRecord(RenderRecord& record);
    uint32_t TransitionState(const RenderRecord& record) const;
    void SetUpRecordMidi(RenderRecord& record, uint32_t& state);
    void RenderRecordNow(RenderRecord& record);
    void FinishRecord(RenderRecord& record);
    void PollIdleSlot(uint32_t slot);
    int32_t FlushSlotParameters(Steinberg::Vst::IParameterChanges* changes, uint32_t slot, PlugInHandler* handler);
    void ReleaseRecordLocks();
    bool AllSlotsReady() const;
    void RenderPartOnThread(RenderRecord& record);
    void WakeRecord(RenderRecord& record);
    static void PartThreadBody(PlugInsMixer* mixer, uint32_t index);

    ProcessDataWithBuffers mScratch;
    PlugInsManager* mPlugInsManager;
    ProcessDataManager* mProcessDataManager;
    std::array<std::vector<float>, 6> mAreas; // three stereo areas
    std::vector<float> mSilence;
    float mSmoothedLoad = 0.0f;
    float mSamplesSincePublish = 0.0f;
    float mPartThreadLoad = 0.0f;
    PerfSection* mTiming = nullptr;
    IPerformanceManager* mPerformanceManager = nullptr;
    float mSampleRate = 44100.0f;
    uint32_t mLoadParamId = 0xFFFFFFFFu;
    float mPublishedLoad = 0.0f;
    int32_t mReadBackInterval = 1320;
    int32_t mReadBackCounter = 0;
    bool mReadBackDue[3] = { false, false, false };
    bool mPartThreadRunning = false;
    std::thread mPartThread;
    std::array<RenderRecord, kRecordCount> mRecords;
    uint32_t mPartStates[3] = { 0, 0, 0 };
    // Per block: the host data and transition record of the block being processed.
    Steinberg::Vst::ProcessData* mHost = nullptr;
    SEngineTransition* mTransition = nullptr;
    uint32_t mFrames = 0;
    uint32_t mPreviousFrames = 0;
    int64_t mLastCallbackNs = 0;
    // Record 2 still out on the part render thread after its time ran out.
    bool mPartLate = false;
    std::atomic<uint64_t> mPartOverruns { 0 };
    std::optional<double> mPartWaitLimit;
};

} // namespace Orvessa::WrapperLib
