#include "wrapperlib/src/OrvessaProcessor/PlugInsMixer.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/DeferredLog.h"
#include "basictools/timing/PerfLogger.h"
#include "wrapperlib/src/OrvessaProcessor/IPerformanceManager.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInHandler.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInsManager.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessDataManager.h"

#include <juce_core/juce_core.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <system_error>

#include <immintrin.h>
#include <pthread.h>
#include <sched.h>

namespace Orvessa::WrapperLib {

using Steinberg::Vst::ProcessData;

namespace {

// The statistics queue is reported full once per process.
std::atomic<bool> gStatisticsFull { false };
std::atomic<bool> gPriorityReported { false };

enum ESection : uint32_t
{
    kSectionProcess = 0,
    kSectionSlot0 = 1,
    kSectionOutgoing0 = 4,
    kSectionAudioWait = 7,
    kSectionCallback = 8,
};

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

PlugInsMixer::PlugInsMixer(PlugInsManager* plugInsManager, ProcessDataManager* processDataManager)
    : mPlugInsManager(plugInsManager)
    , mProcessDataManager(processDataManager)
    , mSilence(kMaxFrames, 0.0f)
{
    for (std::vector<float>& area : mAreas)
        area.assign(kMaxFrames, 0.0f);
    mTiming = PerfLogger::CreateSection({ "process", "slot0", "slot1", "slot2", "slot0'", "slot1'", "slot2'", "audio wait",
                                          "callback", "slot1 wait", "slot2 wait", "slot1 sleep", "slot2 sleep" },
                                        1);
    for (RenderRecord& record : mRecords)
    {
        record.mHandshake.store(0);
        record.mData->mContext.outputs = record.mOutputs;
        record.mData->mContext.inputs = record.mInputs;
        record.mData->mContext.auxInputs = record.mAux;
    }
}

PlugInsMixer::~PlugInsMixer()
{
    SetActive(false);
    PerfLogger::DestroySection(mTiming);
}

void PlugInsMixer::SetSampleRate(std::optional<int32_t> maxBlockSize, float sampleRate)
{
    CLog::GetInstance()->LogMessage("init", CLog::kNotice, "PlugInsMixer : set sample rate to ", std::to_string(sampleRate));
    mSampleRate = sampleRate;
    mPlugInsManager->SetUpProcessing(sampleRate, maxBlockSize);
    mReadBackInterval = static_cast<int32_t>(sampleRate * 0.030000001f);
    mReadBackCounter = 0;
}

// --- the part render thread --------------------------------------------------------------------------

void PlugInsMixer::WakeRecord(RenderRecord& record)
{
    while (record.mSpin.exchange(true, std::memory_order_acquire))
        _mm_pause();
    {
        const std::lock_guard<std::mutex> lock(*record.mWakeMutex);
    }
    record.mWake.notify_one();
    record.mSpin.store(false, std::memory_order_release);
}

void PlugInsMixer::PartThreadBody(PlugInsMixer* mixer, uint32_t index)
{
    RenderRecord& record = mixer->mRecords[index];
    sched_param parameters {};
    int policy = 0;
    if (pthread_getschedparam(pthread_self(), &policy, &parameters) == 0)
    {
        const int low = sched_get_priority_min(SCHED_RR);
        const int high = sched_get_priority_max(SCHED_RR);
        parameters.sched_priority = low + (high - low) * 9 / 10;
        // An ordinary user may not raise a thread's priority: the part then renders at the
        // normal one, which is said once.
        if (pthread_setschedparam(pthread_self(), SCHED_RR, &parameters) != 0 && !gPriorityReported.exchange(true))
            CLog::GetInstance()->LogMessage("process", CLog::kWarning,
                "Slot B: real-time priority refused by the system; the part renders at normal priority");
    }
    juce::Thread::setCurrentThreadName("Slot B");
    record.mHandshake.store(1, std::memory_order_release);
    while (!record.mStop.load(std::memory_order_acquire))
    {
        while (record.mSpin.exchange(true, std::memory_order_acquire))
            _mm_pause();
        while (record.mHandshake.load(std::memory_order_acquire) != 0 && !record.mStop.load(std::memory_order_acquire))
        {
            const std::shared_ptr<std::mutex> mutex = record.mWakeMutex;
            std::unique_lock<std::mutex> lock(*mutex);
            record.mSpin.store(false, std::memory_order_release);
            record.mWake.wait(lock);
            lock.unlock();
            while (record.mSpin.exchange(true, std::memory_order_acquire))
                _mm_pause();
        }
        record.mSpin.store(false, std::memory_order_release);
        if (record.mStop.load(std::memory_order_acquire))
            break;
        if (record.mActive)
        {
            const int64_t start = NowNs();
            mixer->RenderRecordNow(record);
            const double frames = record.mData->mContext.frameCount;
            record.mThreadLoad = frames > 0.0
                ? static_cast<float>(static_cast<double>((NowNs() - start) / 1000) * mixer->mSampleRate / (frames * 1000000.0))
                : 0.0f;
        }
        record.mHandshake.store(1, std::memory_order_release);
    }
    record.mHandshake.store(1, std::memory_order_release);
}

void PlugInsMixer::SetActive(bool active)
{
    const uint32_t slots = mPlugInsManager->SlotCount();
    if (active)
    {
        if (slots >= 2 && !mPartThreadRunning)
        {
            RenderRecord& record = mRecords[2];
            record.mStop.exchange(false);
            record.mHandshake.store(0);
            WakeRecord(record);
            try
            {
                mPartThread = std::thread(&PlugInsMixer::PartThreadBody, this, 2u);
            }
            catch (const std::system_error&)
            {
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "thread constructor failed");
            }
            while (record.mHandshake.load(std::memory_order_acquire) != 1)
                _mm_pause();
        }
        mPartThreadRunning = true;
        return;
    }
    if (!mPartThreadRunning)
        return;
    if (mRecords[0].mActive)
    {
        mRecords[0].mActive = false;
        mPlugInsManager->BusyLock(0).ReleaseAudio();
    }
    mRecords[0].mData->mContext.frameCount = 0;
    mPreviousFrames = 0;
    if (slots >= 2)
    {
        RenderRecord& record = mRecords[2];
        record.mStop.exchange(true);
        if (mPartThread.joinable())
        {
            record.mHandshake.store(0);
            WakeRecord(record);
            mPartThread.join();
        }
        mPartLate = false;
        for (uint32_t slot = 1; slot < std::min(slots, 3u); ++slot)
            mPlugInsManager->BusyLock(slot).ReleaseAudio();
        for (uint32_t slot = 0; slot < std::min(slots, 3u); ++slot)
            mPlugInsManager->OutgoingBusyLock(slot).ReleaseAudio();
        for (RenderRecord& r : mRecords)
            r.mActive = false;
    }
    mPartThreadRunning = false;
}

// --- one block ---------------------------------------------------------------------------------------------

bool PlugInsMixer::AcquireSlot(uint32_t slot, RenderRecord& record)
{
    SEngineTransition& t = *mTransition;
    SlotLock& lock = mPlugInsManager->BusyLock(std::min(slot, PlugInsManager::kMaxSlots - 1));
    const bool taken = slot < PlugInsManager::kMaxSlots && lock.TryAcquireAudio();
    record.mActive = taken;
    if (slot < 3)
    {
        t.mReady[slot] = taken;
        t.mBusy[slot] = false;
    }
    if (!taken)
        return false;
    record.mSlot = slot;
    record.mOutgoing = false;
    if (slot >= mPlugInsManager->SlotCount())
    {
        DeferredLog::Post("process", CLog::kError, "invalid processor slot id");
        record.mHandler = nullptr;
        record.mActive = false;
        lock.ReleaseAudio();
        return false;
    }
    record.mHandler = mPlugInsManager->CurrentSlot(slot).mHandler.get();
    record.mActive = record.mHandler != nullptr && record.mHandler->IsInitialised();
    if (!record.mActive)
    {
        lock.ReleaseAudio();
        return false;
    }
    t.mBusy[slot] = record.mHandler->PollEngineBusyState();
    return true;
}

uint32_t PlugInsMixer::AcquireRecord(RenderRecord& record, uint32_t slot, bool outgoing)
{
    SEngineTransition& t = *mTransition;
    if (!outgoing)
        return AcquireSlot(slot, record) ? PrepareRecord(record) : 0;
    record.mActive = false;
    SlotLock& lock = mPlugInsManager->OutgoingBusyLock(std::min(slot, PlugInsManager::kMaxSlots - 1));
    bool taken = slot < PlugInsManager::kMaxSlots && lock.TryAcquireAudio();
    if (taken && slot >= mPlugInsManager->SlotCount())
    {
        DeferredLog::Post("process", CLog::kError, "invalid processor slot id");
        lock.ReleaseAudio();
        taken = false;
    }
    if (taken)
    {
        record.mHandler = mPlugInsManager->OutgoingSlot(slot).mHandler.get();
        record.mSlot = slot;
        record.mOutgoing = true;
        record.mActive = record.mHandler != nullptr && record.mHandler->IsInitialised();
        if (!record.mActive)
        {
            lock.ReleaseAudio();
            taken = false;
        }
    }
    if (!taken)
    {
        // The outgoing engine cannot be heard: its transition ends.
        if (slot == 0)
        {
            t.mParameterTrigger = 0;
            t.StartFastFade(0);
        }
        else if (slot < 3 && (t.mKind == SEngineTransition::kNone || AllSlotsReady()))
        {
            t.mFadePhase[slot] = SEngineTransition::kFastFade;
            t.mFadeGain[slot] = 0.0f;
        }
        return 0;
    }
    return PrepareRecord(record);
}

bool PlugInsMixer::AllSlotsReady() const
{
    const uint32_t slots = std::min(mPlugInsManager->SlotCount(), 3u);
    if (slots == 0)
    {
        DeferredLog::Post("process", CLog::kError, "invalid processor slot id");
        return false;
    }
    for (uint32_t slot = 0; slot < slots; ++slot)
        if (!mTransition->mReady[slot])
            return false;
    return mPlugInsManager->CurrentSlot(0).mHandler != nullptr;
}

uint32_t PlugInsMixer::TransitionState(const RenderRecord& record) const
{
    const SEngineTransition& t = *mTransition;
    const uint32_t s = record.mSlot;
    if (!record.mOutgoing || t.mKind == SEngineTransition::kNone || s >= 3)
        return 0;
    const bool ready = AllSlotsReady();
    if (t.mSwapState[s] == SEngineTransition::kOutgoingOnly && !ready)
        return 0;
    if (t.mKind == SEngineTransition::kSwitchAtFirstNote)
    {
        if (!ready)
            return 0;
        return t.mFadePhase[0] == 0 && t.mFadePhase[s] == 0 ? 1 : 2;
    }
    return t.mSwapState[s] != SEngineTransition::kOutgoingOnly ? 3 : 1;
}

uint32_t PlugInsMixer::PrepareRecord(RenderRecord& record)
{
    if (!record.mActive)
        return 3;
    const SEngineTransition& t = *mTransition;
    ProcessDataWithBuffers& block = *record.mData;
    Processor::ProcessContext& context = block.mContext;
    const Processor::Info_V6& info = record.mHandler->GetInfo();
    const int32_t level = info.version;
    context.outputs = record.mOutputs;
    context.outputCount = 2;
    context.inputs = record.mInputs;
    context.inputCount = static_cast<uint32_t>(std::max(0, info.inputCount));
    context.auxInputs = record.mAux;
    context.auxInputCount = level >= 4 ? static_cast<uint32_t>(std::max(0, info.auxInputCount)) : 0;
    context.busCount = level >= 5 ? info.midiOutputBusCount : 0;
    context.frameCount = mFrames;

    const Steinberg::Vst::ProcessContext* host = mHost->processContext;
    if (host != nullptr)
    {
        using Steinberg::Vst::ProcessContext;
        const bool playing = (host->state & ProcessContext::kPlaying) != 0;
        const float tempo = (host->state & ProcessContext::kTempoValid) != 0 ? static_cast<float>(host->tempo) : 120.0f;
        const int32_t offline = mHost->processMode == Steinberg::Vst::kOffline ? 1 : 0;
        if (level >= 3)
        {
            block.SetSecondTransport(offline, static_cast<float>(host->sampleRate), tempo, playing);
            const bool positionValid = (host->state & ProcessContext::kProjectTimeMusicValid) != 0;
            context.positionBeats = playing && (!positionValid || (host->state & ProcessContext::kTempoValid) == 0)
                ? static_cast<float>(host->projectTimeSamples * tempo / (60.0 * host->sampleRate))
                : static_cast<float>(host->projectTimeMusic);
        }
        block.SetHostTransport(offline, static_cast<float>(host->sampleRate), tempo, playing);
    }
    const uint32_t state = TransitionState(record);
    if (record.mOutgoing && record.mSlot < 3 && t.mSwapState[record.mSlot] == SEngineTransition::kBoth)
    {
        block.ClearCounts();
        mProcessDataManager->SetUpAudio(mHost, &block, record.mHandler);
        if (context.busCount > ProcessDataWithBuffers::kMaxMidiOutBuses)
            DeferredLog::Post("midi", CLog::kError, "The engine requires %u slot midi outputs, but ProcessDataWithBuffers supports a maximum of %u",
                              context.busCount, ProcessDataWithBuffers::kMaxMidiOutBuses);
        for (uint32_t bus = 0; bus < std::min(context.busCount, ProcessDataWithBuffers::kMaxMidiOutBuses); ++bus)
            block.Bus(bus).count = 0;
        context.midiInCount = 0;
        context.midiOutCount = 0;
    }
    else
    {
        mProcessDataManager->SetUpOrvessaProcessData(mHost, &block, record.mSlot, record.mHandler, !record.mOutgoing);
    }
    const auto area = [this](uint32_t index) { return std::array<float*, 2> { mAreas[index * 2].data(), mAreas[index * 2 + 1].data() }; };
    const uint32_t index = static_cast<uint32_t>(&record - mRecords.data());
    if (index == 1 || index == 2 || (index == 3 && t.mSwapState[0] == SEngineTransition::kBoth))
    {
        const auto target = area(index - 1);
        record.mOutputs[0] = target[0];
        record.mOutputs[1] = target[1];
        context.outputs = record.mOutputs;
        context.outputCount = 2;
    }
    const uint32_t slots = mPlugInsManager->SlotCount();
    if ((index == 0 || index == 3) && slots >= 2)
    {
        const float* silent = mSilence.data();
        const auto a0 = area(0);
        const auto a1 = area(1);
        std::array<float*, 2> part1 = a0;
        std::array<float*, 2> part2 = a1;
        const std::array<float*, 2> none = { const_cast<float*>(silent), const_cast<float*>(silent) };
        if (t.mKind != SEngineTransition::kNone)
        {
            const int32_t s0 = t.mSwapState[0];
            const int32_t s1 = t.mSwapState[1];
            const int32_t s2 = t.mSwapState[2];
            if (s0 == SEngineTransition::kBoth)
            {
                if (s1 == SEngineTransition::kBoth)
                {
                    part1 = index == 0 ? a1 : a0;
                    part2 = none;
                }
                else if (s2 == SEngineTransition::kBoth)
                {
                    part1 = none;
                    part2 = index == 0 ? a0 : a1;
                }
                else if (s1 == SEngineTransition::kOutgoingOnly)
                {
                    part1 = index == 0 ? none : a0;
                    part2 = index == 0 ? a1 : none;
                }
                else
                {
                    part1 = index == 0 ? a0 : none;
                    part2 = index == 0 ? none : a1;
                }
            }
            else if (s1 == SEngineTransition::kBoth)
            {
                part2 = none;
            }
            else if (s2 == SEngineTransition::kBoth)
            {
                part1 = none;
            }
        }
        record.mInputs[0] = part1[0];
        record.mInputs[1] = part1[1];
        record.mInputs[2] = part2[0];
        record.mInputs[3] = part2[1];
        context.inputs = record.mInputs;
        context.inputCount = 2 * (slots - 1);
    }
    return state;
}

void PlugInsMixer::RenderRecordNow(RenderRecord& record)
{
    const uint32_t section = record.mSlot + (record.mOutgoing ? kSectionOutgoing0 : kSectionSlot0);
    mTiming->StartMeasure(section);
    const int64_t start = NowNs();
    record.mHandler->Process(*record.mData);
    const int64_t duration = NowNs() - start;
    mTiming->RecordMeasure(section, duration);
    const uint64_t samples = uint64_t { record.mHandler->GetEngineBlocksRun() } * record.mHandler->GetEngineBlockSize();
    record.mNsPerSample = samples != 0 ? duration / static_cast<int64_t>(samples) : 0;
}

void PlugInsMixer::FinishRecord(RenderRecord& record)
{
    if (record.mHandler == nullptr)
        return;
    mProcessDataManager->TearDownOrvessaProcessData(record.mData.get(), mHost, record.mSlot, record.mHandler, !record.mOutgoing);
    const SEngineTransition& t = *mTransition;
    const uint32_t s = record.mSlot;
    Processor::ProcessContext& context = record.mData->mContext;
    if ((t.mKind != SEngineTransition::kNone && !record.mOutgoing) || context.outputCount == 0 || s >= 3
        || t.mFadePhase[s] == SEngineTransition::kNoFade)
        return;
    const float step = t.mFadePhase[s] == SEngineTransition::kFastFade ? t.mFastStep : t.mSlowStep;
    const float gain = t.mFadeGain[s];
    for (uint32_t c = 0; c < context.outputCount; ++c)
    {
        float* channel = context.outputs != nullptr ? context.outputs[c] : nullptr;
        if (channel == nullptr)
            continue;
        if (gain <= 0.0f)
        {
            std::fill_n(channel, mFrames, 0.0f);
            continue;
        }
        for (uint32_t k = 0; k < mFrames; ++k)
            channel[k] *= std::clamp(gain - static_cast<float>(k) * step, 0.0f, 1.0f);
    }
}

void PlugInsMixer::ReleaseRecordLocks()
{
    for (const uint32_t index : { 1u, 2u, 3u, 0u })
    {
        RenderRecord& record = mRecords[index];
        if (index == 2 && mPartLate)
            continue;
        const uint32_t slot = std::min(record.mSlot, PlugInsManager::kMaxSlots - 1);
        (record.mOutgoing ? mPlugInsManager->OutgoingBusyLock(slot) : mPlugInsManager->BusyLock(slot)).ReleaseAudio();
    }
}

void PlugInsMixer::RenderPartOnThread(RenderRecord& record)
{
    record.mHandshake.store(0, std::memory_order_release);
    WakeRecord(record);
    mTiming->StartMeasure(kSectionAudioWait);
    const int64_t start = NowNs();
    const double limit = mPartWaitLimit.value_or(static_cast<double>(mFrames) / mSampleRate);
    const int64_t deadline = start + static_cast<int64_t>(limit * 1e9);
    // The wait is bounded by about one block's time: a part that takes longer is not heard in
    // this block, so the host's deadline holds.
    while (record.mHandshake.load(std::memory_order_acquire) != 1)
    {
        if (NowNs() > deadline)
        {
            mPartLate = true;
            mPartOverruns.fetch_add(1);
            DeferredLog::Post("process", CLog::kWarning, "Slot B: the second part did not finish in time; it is silent for this block");
            break;
        }
        _mm_pause();
    }
    mTiming->RecordMeasure(kSectionAudioWait, NowNs() - start);
}

bool PlugInsMixer::Process(ProcessData* data, SEngineTransition& t)
{
    const uint32_t n = data != nullptr ? static_cast<uint32_t>(std::max(0, data->numSamples)) : 0;
    const int64_t now = NowNs();
    if (n != mPreviousFrames && mSampleRate > 0.0f)
    {
        const int64_t budget = static_cast<int64_t>(static_cast<double>(n) * 1000000.0 / mSampleRate) * 1000;
        for (uint32_t section = 0; section <= kSectionAudioWait; ++section)
            mTiming->GetMeasure(section).referenceNs.store(budget);
    }
    if (mLastCallbackNs != 0)
        mTiming->RecordMeasure(kSectionCallback, now - mLastCallbackNs);
    mLastCallbackNs = now;
    mTiming->StartMeasure(kSectionProcess);
    if (n > kMaxFrames)
    {
        DeferredLog::Post("process", CLog::kError, "PlugInsMixer : the requested buffer period is too high : %u", n);
        return false;
    }
    mHost = data;
    mTransition = &t;
    mFrames = n;
    mPreviousFrames = n;
    // Whatever throws out of a block (a host's event or parameter list, an engine) leaves no
    // slot locked: the next block renders again.
    struct SReleaseOnThrow
    {
        PlugInsMixer& mMixer;
        int mExceptions = std::uncaught_exceptions();
        ~SReleaseOnThrow()
        {
            if (std::uncaught_exceptions() > mExceptions)
                mMixer.ReleaseRecordLocks();
        }
    } releaseOnThrow { *this };

    const bool offline = data->processMode == Steinberg::Vst::kOffline;
    if (!offline || t.mHostKind == 4)
    {
        mReadBackCounter += static_cast<int32_t>(n);
        if (mReadBackCounter > mReadBackInterval)
        {
            for (bool& due : mReadBackDue)
                due = true;
            while (mReadBackCounter > mReadBackInterval)
                mReadBackCounter -= mReadBackInterval;
        }
    }
    mPartThreadLoad = 0.0f;
    const uint32_t slots = mPlugInsManager->SlotCount();
    // The area of a part still out on its thread is its own until it returns (cleared below).
    if (slots >= 2 && n > 0)
        for (uint32_t a = 0; a < (slots - 1) * 2; ++a)
            if (!(mPartLate && (a == 2 || a == 3)))
                std::fill_n(mAreas[a].data(), n, 0.0f);

    // Slots that do not render in this block are still serviced.
    if (t.mSwapState[0] == SEngineTransition::kOutgoingOnly)
    {
        mRecords[0].mActive = false;
        PollIdleSlot(0);
    }
    else if (mRecords[0].mActive)
    {
        t.mReady[0] = true;
    }
    else
    {
        PollIdleSlot(0);
    }
    for (uint32_t s = 1; s < slots; ++s)
    {
        t.mReady[s] = true;
        if (t.mSwapState[s] == SEngineTransition::kOutgoingOnly)
            PollIdleSlot(s);
    }

    RenderRecord& r0 = mRecords[0];
    RenderRecord& r3 = mRecords[3];
    r0.mActive = false;
    if (t.mSwapState[0] != SEngineTransition::kOutgoingOnly && AcquireSlot(0, r0))
    {
        uint32_t state = PrepareRecord(r0);
        SetUpRecordMidi(r0, state);
    }
    r3.mActive = false;
    if (t.mSwapState[0] != SEngineTransition::kNormal)
    {
        uint32_t state = AcquireRecord(r3, 0, true);
        if (r3.mActive)
            SetUpRecordMidi(r3, state);
    }
    bool result = true;
    if (!r0.mActive && !r3.mActive)
    {
        mRecords[1].mActive = false;
        if (!mPartLate)
            mRecords[2].mActive = false;
        result = false;
    }
    else
    {
        if (slots >= 2)
        {
            RenderRecord& r1 = mRecords[1];
            RenderRecord& r2 = mRecords[2];
            uint32_t slot1 = 1, slot2 = 2;
            bool out1 = t.mSwapState[1] == SEngineTransition::kOutgoingOnly;
            bool out2 = t.mSwapState[2] == SEngineTransition::kOutgoingOnly;
            if (t.mSwapState[1] == SEngineTransition::kBoth)
            {
                slot2 = 1;
                out1 = true;
                out2 = false;
            }
            else if (t.mSwapState[2] == SEngineTransition::kBoth)
            {
                slot1 = 2;
                out1 = false;
                out2 = true;
            }
            // A part still out on its thread from an earlier block sits this one out.
            if (mPartLate && r2.mHandshake.load(std::memory_order_acquire) == 1)
            {
                mPartLate = false;
                mPlugInsManager->BusyLock(std::min(r2.mSlot, PlugInsManager::kMaxSlots - 1)).ReleaseAudio();
                std::fill_n(mAreas[2].data(), n, 0.0f);
                std::fill_n(mAreas[3].data(), n, 0.0f);
            }
            const bool skipR2 = mPartLate;
            uint32_t state1 = 0, state2 = 0;
            if (t.mSwapState[1] == SEngineTransition::kBoth)
            {
                if (!skipR2)
                    state2 = AcquireRecord(r2, slot2, out2);
                state1 = AcquireRecord(r1, slot1, out1);
            }
            else
            {
                state1 = AcquireRecord(r1, slot1, out1);
                if (!skipR2)
                    state2 = AcquireRecord(r2, slot2, out2);
            }
            if (r1.mActive)
            {
                SetUpRecordMidi(r1, state1);
                RenderRecordNow(r1);
                FinishRecord(r1);
            }
            if (!skipR2 && r2.mActive)
            {
                SetUpRecordMidi(r2, state2);
                if (t.mRenderThreadSwitch && mPartThreadRunning && r1.mActive && mPartThread.joinable())
                {
                    RenderPartOnThread(r2);
                    if (!mPartLate)
                    {
                        FinishRecord(r2);
                        mPartThreadLoad = std::max(mPartThreadLoad, r2.mThreadLoad);
                    }
                }
                else
                {
                    RenderRecordNow(r2);
                    FinishRecord(r2);
                }
            }
            if (mPartLate)
            {
                // Slot 0 (either engine) must not read the area the late part still writes,
                // in the block it became late and in every block until it returns.
                for (RenderRecord* reader : { &r0, &r3 })
                    for (float*& input : reader->mInputs)
                        if (input == mAreas[2].data() || input == mAreas[3].data())
                            input = mSilence.data();
            }
            if (t.mSwapState[0] != SEngineTransition::kBoth && !mPartLate)
            {
                if (t.mSwapState[1] == SEngineTransition::kBoth)
                    for (uint32_t c = 0; c < 2; ++c)
                        for (uint32_t k = 0; k < n; ++k)
                            mAreas[c][k] += mAreas[2 + c][k];
                else if (t.mSwapState[2] == SEngineTransition::kBoth)
                    for (uint32_t c = 0; c < 2; ++c)
                        for (uint32_t k = 0; k < n; ++k)
                            mAreas[2 + c][k] += mAreas[c][k];
            }
        }
        if (r0.mActive)
        {
            RenderRecordNow(r0);
            FinishRecord(r0);
        }
        if (r3.mActive)
        {
            RenderRecordNow(r3);
            FinishRecord(r3);
            if (t.mSwapState[0] == SEngineTransition::kBoth && data->numOutputs > 0 && data->outputs[0].numChannels > 0 && n > 0)
                for (int32_t c = 0; c < std::min(data->outputs[0].numChannels, 2); ++c)
                    for (uint32_t k = 0; k < n; ++k)
                        data->outputs[0].channelBuffers32[c][k] += mAreas[4 + static_cast<uint32_t>(c)][k];
        }
        for (RenderRecord* record : { &mRecords[0], &mRecords[1], &mRecords[2], &mRecords[3] })
        {
            if (record == &mRecords[2] && mPartLate)
                continue;
            if (record->mActive && !record->mOutgoing && record->mSlot < 3 && mReadBackDue[record->mSlot])
                if (mPlugInsManager->FillReadBack(record->mSlot))
                    mReadBackDue[record->mSlot] = false;
        }
        if (t.mNoteOnArrived)
        {
            for (uint32_t s = 0; s < 3; ++s)
                if (t.mSwapState[s] == SEngineTransition::kOutgoingOnly)
                    t.mSwapState[s] = SEngineTransition::kBoth;
            t.mNoteOnArrived = false;
        }
        if (t.mParameterTrigger == 1 && (t.mKind == SEngineTransition::kNone || AllSlotsReady()))
        {
            if (t.mSwapState[0] != SEngineTransition::kNormal)
            {
                t.mParameterTrigger = 0;
                t.StartFastFade(0);
            }
            else
            {
                for (uint32_t s = 1; s < slots; ++s)
                    if (t.mSwapState[s] != SEngineTransition::kNormal)
                    {
                        t.mParameterTrigger = 0;
                        t.StartFastFade(s);
                    }
            }
        }
    }
    ReleaseRecordLocks();

    const int64_t duration = NowNs() - now;
    mTiming->RecordMeasure(kSectionProcess, duration);
    const float load = n > 0 ? std::max(static_cast<float>(1e-9 * duration * mSampleRate / n), mPartThreadLoad) : mPartThreadLoad;
    mSmoothedLoad = 0.1f * load + 0.9f * mSmoothedLoad;
    mSamplesSincePublish += static_cast<float>(n);
    if (mSamplesSincePublish >= 0.5f * mSampleRate)
    {
        mSamplesSincePublish = 0.0f;
        mPublishedLoad = mSmoothedLoad;
        if (mLoadParamId != 0xFFFFFFFFu)
            mProcessDataManager->AddParameterPacketOnOutputQueue(0, mLoadParamId, 0, mSmoothedLoad);
    }
    if (mPerformanceManager != nullptr && mPerformanceManager->IsActive())
    {
        SMixerStatistics statistics;
        statistics.mProcessMs = static_cast<float>(duration * 1e-6);
        for (uint32_t i = 0; i < kRecordCount; ++i)
            statistics.mRecordMicrosecondsPerSample[i] = mRecords[i].mActive ? static_cast<float>(mRecords[i].mNsPerSample) * 0.001f : 0.0f;
        statistics.mBlockSize = static_cast<uint16_t>(n);
        statistics.mInputBusCount = static_cast<uint16_t>(std::max(0, data->numInputs));
        statistics.mSampleRate = mSampleRate;
        if (!mPerformanceManager->PushStatistics(statistics) && !gStatisticsFull.exchange(true))
            DeferredLog::Post("process", CLog::kWarning, "PlugInsMixer: Statistics queue is full.");
    }
    return result;
}

void PlugInsMixer::FlushParameters(Steinberg::Vst::IParameterChanges* changes)
{
    for (uint32_t slot = 0; slot < mPlugInsManager->SlotCount(); ++slot)
    {
        SlotLock& lock = mPlugInsManager->BusyLock(slot);
        if (!lock.TryAcquireAudio())
            continue;
        // A host list that throws must not leave the slot locked for every later block.
        const std::unique_ptr<SlotLock, void (*)(SlotLock*)> release(&lock, [](SlotLock* held) { held->ReleaseAudio(); });
        PlugInHandler* handler = mPlugInsManager->CurrentSlot(slot).mHandler.get();
        if (handler != nullptr && handler->IsInitialised())
            FlushSlotParameters(changes, slot, handler);
    }
}

int32_t PlugInsMixer::FlushSlotParameters(Steinberg::Vst::IParameterChanges* changes, uint32_t slot, PlugInHandler* handler)
{
    ProcessDataWithBuffers& record = slot == 0 ? *mRecords[0].mData : mScratch;
    if (slot != 0)
        record.ClearCounts();
    mProcessDataManager->SetUpParams(changes, &record, slot, handler);
    int32_t result = 0;
    for (uint32_t i = 0; i < record.mContext.paramInCount; ++i)
        result = handler->ApplyParameterPacket(record.ParamIn()[i]) ? 1 : (result == 1 ? 1 : 0);
    record.mContext.paramInCount = 0;
    for (uint32_t i = 0; i < record.mContext.dataInCount; ++i)
    {
        uint32_t size = static_cast<uint32_t>(record.DataIn()[i].size);
        handler->SetParameterData(record.DataIn()[i].id, record.DataIn()[i].data, &size);
    }
    // The consumed editor data goes back to the message thread to be freed.
    mProcessDataManager->TearDownOrvessaProcessData(&record, nullptr, slot, handler, false);
    return result;
}

} // namespace Orvessa::WrapperLib
