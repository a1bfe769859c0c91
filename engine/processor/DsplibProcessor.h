#pragma once
// The engine's implementation of the processor interface: owns one synth processor and
// translates every interface operation into calls on it (parameter ids into module parameters,
// the bundle's MIDI into the input queue, its per-block context into a block record, the synth's
// output queues into the interface's output records), and answers the two interface-level
// parameters "ToolTipUpdate" and "ToolTipText".

#include "engine/framework/BlockSpec.h"
#include "engine/framework/MidiEventQueue.h"
#include "engine/framework/ParamNameWriter.h"
#include "engine/interface/ProcessorInterface.h"
#include "engine/framework/ScopedDenormalFlush.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace Orvessa::Processor {

// Block length the engine renders at a sample rate (already clamped): about a millisecond, in
// whole groups of four samples, never below 4.
uint32_t EngineBlockSize(float clampedSampleRate) noexcept;

template <typename Synth, bool IsInstrument>
class DsplibProcessor final : public IProcessor_V9
{
public:
    static constexpr size_t kAlignment = 16;
    static constexpr uint32_t kEventCapacity = MidiEventQueue::kCapacity;
    static constexpr uint32_t kToolTipTextSize = 256;

    DsplibProcessor()
        : mInfoOwner(AttachInfo(*this))
    {
        const uint32_t busCount = mInfoV6->midiOutputBusCount;
        if (busCount != 0)
        {
            mBusQueues.resize(busCount);
            mBusEvents.resize(busCount);
        }
        mToolTipPacket.id = kNoParameterId;
        mToolTipPacket.size = 0;
        mToolTipPacket.data = nullptr;
        mSynthParameterCount = mSynth.GetParameterCount();
    }

    ~DsplibProcessor() override
    {
        // The host outlives its processors, so this is the last chance to tell it about losses.
        ReportDroppedEvents();
    }

    DsplibProcessor(const DsplibProcessor&) = delete;
    DsplibProcessor& operator=(const DsplibProcessor&) = delete;

    // The object's memory comes from a 16-byte-aligned allocation that only the deleting
    // destructor releases; a failed allocation yields null rather than throwing.
    static void* operator new(size_t size, const std::nothrow_t&) noexcept
    {
        return ::operator new(size, std::align_val_t { kAlignment }, std::nothrow);
    }
    static void operator delete(void* storage, const std::nothrow_t&) noexcept
    {
        ::operator delete(storage, std::align_val_t { kAlignment });
    }
    static void operator delete(void* storage) noexcept { ::operator delete(storage, std::align_val_t { kAlignment }); }
    static void* operator new(size_t) = delete;

    // Parameter ids past the synth's own: the write-only tool-tip request and the tool-tip text.
    uint32_t ToolTipUpdateId() const { return mSynthParameterCount; }
    uint32_t ToolTipTextId() const { return mSynthParameterCount + 1; }

    Synth& GetSynth() { return mSynth; }

    // --- interface operations ------------------------------------------------------------------

    bool SetSampleRate(float* sampleRate) override
    {
        if (sampleRate == nullptr)
            return false;
        ReportDroppedEvents();
        mSampleRateSet = true;
        const float rate = ClampSampleRate(*sampleRate);
        mPreparedBlockSize = EngineBlockSize(rate);
        // The container's SetSampleRate: adjusted settings to the children, then its own
        // preparation, reset and changed flags.
        mSynth.SetSampleRate(mPreparedBlockSize, rate);
        return true;
    }

    uint32_t GetBlockSize(float sampleRate) override { return EngineBlockSize(ClampSampleRate(sampleRate)); }

    bool Reset() override
    {
        ReportDroppedEvents();
        mSynth.Reset();
        return true;
    }

    bool GetParameterValue(uint32_t id, float& value) override
    {
        if (id < mSynthParameterCount)
        {
            value = mSynth.GetParameterValue(id);
            return value != -1.0f;
        }
        // The tool-tip request is write-only: known, but it has no value to give.
        return id == ToolTipUpdateId();
    }

    bool SetParameterValue(uint32_t id, float value) override
    {
        if (id < mSynthParameterCount)
        {
            // The synth applies the panic and preset-loading side effects itself.
            mSynth.SetParameterValue(id, value);
            return true;
        }
        if (id == ToolTipUpdateId())
        {
            if (value < static_cast<float>(GetParameterCount()))
            {
                mToolTipRequested = true;
                mToolTipText[0] = '\0';
            }
            return true;
        }
        return false;
    }

    bool GetParameterData(uint32_t id, void* buffer, uint32_t& size) override
    {
        if (id == ToolTipTextId())
            return true;
        if (id >= mSynthParameterCount)
            return false;
        const auto [dataSize, data] = mSynth.GetParameterData(id);
        const bool fits = dataSize >= 1 && dataSize <= size && buffer != nullptr && data != nullptr;
        if (fits)
            std::memcpy(buffer, data, dataSize);
        size = dataSize;
        return fits;
    }

    bool SetParameterData(uint32_t id, const void*, const uint32_t*) override
    {
        return id < mSynthParameterCount || id == ToolTipTextId();
    }

    bool GetParameterInfo(uint32_t id, ParameterInfo* info) override
    {
        if (info == nullptr || id >= GetParameterCount())
            return false;
        if (id == ToolTipUpdateId())
        {
            info->SetName("ToolTipUpdate");
            return true;
        }
        if (id == ToolTipTextId())
        {
            info->SetName("ToolTipText");
            info->kind = kParameterKindData;
            info->dataSize = kToolTipTextSize;
            return true;
        }

        char name[kParameterNameSize];
        dsp::ParamNameWriter writer(name, sizeof(name));
        mSynth.GetParameterName(id, writer);
        if (writer.neededLength == 0)
        {
            info->name[0] = '\0';
            return false;
        }
        if (writer.IsTruncated())
        {
            // Cut to the field rather than refused, so the bundle still sees the parameter.
            LogToHost("Param name too long: (" + std::to_string(writer.neededLength + 1) + " chars instead of "
                    + std::to_string(kParameterNameSize) + ") : " + std::string(name, writer.length),
                kSeverityError);
        }
        info->SetName(std::string_view(name, writer.length));
        const auto [dataSize, data] = mSynth.GetParameterData(id);
        if (dataSize != 0)
        {
            info->kind = kParameterKindData;
            info->dataSize = dataSize;
        }
        return true;
    }

    uint32_t GetProcessorVersion() override { return static_cast<uint32_t>(kInterfaceVersion); }
    uint32_t GetParameterCount() override { return mSynthParameterCount + 2; }

    bool PushMidiMessage(const ProcessEvent* event) override
    {
        if (event == nullptr)
            return false;
        // A full queue drops and counts the message; the count is reported off the audio thread.
        mMidiIn.PushPacked(event->statusAndData1, event->data2);
        return true;
    }

    bool ClearInputEvents() override
    {
        mMidiIn.Clear();
        mMidiOut.Clear();
        for (MidiEventQueue& queue : mBusQueues)
            queue.Clear();
        return true;
    }

    bool TakeOutputEvents(ParameterPacket*& packets, int32_t& count) override
    {
        return mSynth.ValuePackets().Take(packets, count);
    }

    bool TakeParameterPackets(DataPacket*& packets, int32_t& count) override
    {
        if (mToolTipRequested)
        {
            mToolTipRequested = false;
            mToolTipPacket.id = ToolTipTextId();
            mToolTipPacket.size = kToolTipTextSize;
            mToolTipPacket.data = mToolTipText;
            packets = &mToolTipPacket;
            count = 1;
            return true;
        }
        return mSynth.DataPackets().Take(packets, count);
    }

    // This engine hands its MIDI output over through the block context instead.
    bool TakeOutputMidiEvents(ProcessEvent*&, int32_t&) override { return false; }

    bool ProcessV6(void*) override { return false; }
    bool IsBusy() override { return false; }

    bool ProcessV9(ProcessContext* context) override
    {
        if (context == nullptr)
            return false;
        dsp::ScopedDenormalFlush flushDenormals;
        ProcessContext& ctx = *context;
        const uint32_t frames = ctx.frameCount;
        const uint32_t feedbackCount = std::min(ctx.feedbackCount, kMaxFeedbackChannels);
        Silence(ctx.outputs, ctx.outputCount, frames);
        Silence(ctx.feedback, feedbackCount, frames);
        if (!mSampleRateSet)
            return true;

        BlockSpec spec;
        spec.inputs = ctx.inputs;
        spec.auxInputs = ctx.auxInputs;
        spec.outputs = ctx.outputs;
        spec.feedback = ctx.feedback;
        spec.midiIn = &mMidiIn;
        spec.midiOut = &mMidiOut;
        spec.inputCount = ctx.inputCount;
        spec.auxInputCount = ctx.auxInputCount;
        spec.outputCount = ctx.outputCount;
        spec.feedbackCount = feedbackCount;
        spec.frameCount = frames;
        spec.tempo = ctx.tempo;
        spec.positionBeats = ctx.positionBeats;
        spec.playing = ctx.playing;
        spec.transportFlag = ctx.transportState == 1 ? 1 : 0;
        spec.transportValue = ctx.transportValue;
        spec.transportValueF = ctx.transportValue2;

        if (CanRender(ctx) && mSynth.PrepareBlock(spec))
        {
            mSynth.ProcessBlock(spec);
            mSynth.mJustReset = false;
            mSynth.SetDirty(false);
        }

        ctx.midiOutCount = ConvertEvents(mMidiOut, mMidiOutEvents.data());
        ctx.midiOut = mMidiOutEvents.data();

        if (ctx.busOutputs != nullptr)
        {
            const size_t busCount = std::min<size_t>(ctx.busCount, mBusQueues.size());
            for (size_t bus = 0; bus < busCount; ++bus)
            {
                ProcessEventList* list = ctx.busOutputs[bus];
                if (list == nullptr)
                    continue;
                list->count = ConvertEvents(mBusQueues[bus], mBusEvents[bus].data());
                list->events = mBusEvents[bus].data();
            }
        }
        return true;
    }

    // Tells the host how many MIDI messages, packets and notes full queues and note lists dropped
    // since the last report. Runs only where no block is being processed: sample-rate changes, resets and
    // destruction.
    void ReportDroppedEvents()
    {
        const uint64_t packets = mSynth.ValuePackets().ReportDropped() + mSynth.DataPackets().ReportDropped();
        if (packets != 0)
            LogToHost("OutputPacketManager buffer full : " + std::to_string(packets) + " packets dropped", kSeverityError);
        ReportQueueDrops(mMidiIn, mReportedMidiInDrops, "MIDI input queue full : ");
        ReportQueueDrops(mMidiOut, mReportedMidiOutDrops, "MIDI output queue full : ");
        if constexpr (requires { mSynth.TakeLostNotes(); })
        {
            const auto lost = mSynth.TakeLostNotes();
            if (lost.refused != 0)
                LogToHost("Arpeggiator key list full : " + std::to_string(lost.refused) + " keys dropped", kSeverityError);
            if (lost.trims != 0)
                LogToHost("Arpeggiator held notes full : oldest quarter dropped " + std::to_string(lost.trims) + " times",
                    kSeverityWarning);
        }
    }

private:
    static std::unique_ptr<Info_V6> AttachInfo(DsplibProcessor& self)
    {
        auto info = std::make_unique<Info_V6>();
        self.mInfoV6 = info.get();
        return info;
    }

    float ClampSampleRate(float sampleRate) const
    {
        const float low = mInfoV6->minSampleRate;
        const float high = mInfoV6->maxSampleRate;
        if (!(sampleRate >= low)) // NaN included
            return low;
        return sampleRate > high ? high : sampleRate;
    }

    // The synth renders only blocks it was prepared for, into exactly the channels it declares.
    bool CanRender(const ProcessContext& ctx) const
    {
        const uint32_t frames = ctx.frameCount;
        if (frames == 0 || frames % 4 != 0 || frames > mPreparedBlockSize)
            return false;
        if (ctx.inputCount > mSynth.mNumInputs || ctx.outputCount != mSynth.mNumOutputs)
            return false;
        if (ctx.inputCount != 0 && ctx.inputs == nullptr)
            return false;
        if (ctx.outputCount != 0 && ctx.outputs == nullptr)
            return false;
        for (uint32_t channel = 0; channel < ctx.outputCount; ++channel)
        {
            if (ctx.outputs[channel] == nullptr)
                return false;
        }
        return true;
    }

    static void Silence(float** channels, uint32_t count, uint32_t frames)
    {
        if (channels == nullptr)
            return;
        for (uint32_t channel = 0; channel < count; ++channel)
        {
            if (channels[channel] != nullptr)
                std::fill_n(channels[channel], frames, 0.0f);
        }
    }

    static uint32_t ConvertEvents(const MidiEventQueue& queue, ProcessEvent* out)
    {
        uint32_t written = 0;
        for (const MidiEventQueue::Entry& entry : queue)
        {
            if (written >= kEventCapacity)
                break;
            if (entry.kind != MidiEventQueue::kKindShortMessage)
                continue;
            ProcessEvent& event = out[written++];
            event = ProcessEvent {};
            event.statusAndData1 = entry.statusAndData1;
            event.data2 = entry.data2;
        }
        return written;
    }

    void ReportQueueDrops(const MidiEventQueue& queue, uint32_t& reported, const char* what)
    {
        const uint32_t dropped = queue.GetDroppedCount();
        if (dropped == reported)
            return;
        LogToHost(what + std::to_string(dropped - reported) + " messages dropped", kSeverityError);
        reported = dropped;
    }

    void LogToHost(const std::string& text, int32_t severity)
    {
        if (mHost != nullptr)
            mHost->LogMessage(text.c_str(), severity);
    }

    std::unique_ptr<Info_V6> mInfoOwner;
    Synth mSynth;
    MidiEventQueue mMidiIn;
    MidiEventQueue mMidiOut;
    std::vector<MidiEventQueue> mBusQueues;
    std::array<ProcessEvent, kEventCapacity> mMidiOutEvents {};
    std::vector<std::array<ProcessEvent, kEventCapacity>> mBusEvents;
    DataPacket mToolTipPacket;
    char mToolTipText[kToolTipTextSize] = {};
    bool mToolTipRequested = false;
    bool mSampleRateSet = false;
    uint32_t mPreparedBlockSize = 0;
    uint32_t mSynthParameterCount = 0;
    uint32_t mReportedMidiInDrops = 0;
    uint32_t mReportedMidiOutDrops = 0;
};

} // namespace Orvessa::Processor
