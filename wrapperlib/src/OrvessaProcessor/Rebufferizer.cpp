#include "wrapperlib/src/OrvessaProcessor/Rebufferizer.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/DeferredLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Orvessa::WrapperLib {

void Rebufferizer::SChannels::Resize(uint32_t count)
{
    buffers.clear();
    pointers.clear();
    for (uint32_t i = 0; i < count; ++i)
    {
        buffers.push_back(std::make_unique<float[]>(kMaxFrames));
        pointers.push_back(buffers.back().get());
    }
}

Rebufferizer::Rebufferizer() : mPending(std::make_unique<SPending[]>(kPendingCapacity))
{
}

Rebufferizer::~Rebufferizer() = default;

bool Rebufferizer::Init(const Processor::Info_V6& info, uint32_t parameterIdOffset)
{
    mInfo = info;
    const auto count = [](int32_t value) { return static_cast<uint32_t>(std::max(0, value)); };
    mInputs.Resize(count(info.inputCount));
    mAux.Resize(count(info.auxInputCount));
    mOutputs.Resize(count(info.outputCount));
    mFeedback.Resize(count(info.feedbackCount));

    Processor::ProcessContext& engine = mEngine.mContext;
    engine.inputs = mInputs.pointers.empty() ? nullptr : mInputs.pointers.data();
    engine.inputCount = static_cast<uint32_t>(mInputs.pointers.size());
    engine.auxInputs = mAux.pointers.empty() ? nullptr : mAux.pointers.data();
    engine.auxInputCount = static_cast<uint32_t>(mAux.pointers.size());
    engine.outputs = mOutputs.pointers.empty() ? nullptr : mOutputs.pointers.data();
    engine.outputCount = static_cast<uint32_t>(mOutputs.pointers.size());
    engine.feedback = mFeedback.pointers.empty() ? nullptr : mFeedback.pointers.data();
    engine.feedbackCount = static_cast<uint32_t>(mFeedback.pointers.size());
    // The engine's last render is what the host hears next: the hold record shares its outputs.
    mHold.mContext.outputs = engine.outputs;
    mHold.mContext.outputCount = engine.outputCount;
    mHold.mContext.feedback = engine.feedback;
    mHold.mContext.feedbackCount = engine.feedbackCount;

    const uint32_t buses = info.midiOutputBusCount;
    if (buses > ProcessDataWithBuffers::kMaxMidiOutBuses)
        CLog::GetInstance()->LogMessage("midi", CLog::kError, "The engine requires ", buses,
            " slot midi outputs, but ProcessDataWithBuffers supports a maximum of ", ProcessDataWithBuffers::kMaxMidiOutBuses);
    const uint32_t used = std::min(buses, ProcessDataWithBuffers::kMaxMidiOutBuses);
    for (ProcessDataWithBuffers* record : { &mEngine, &mHold })
    {
        record->mContext.busCount = used;
        for (uint32_t bus = 0; bus < used; ++bus)
            record->Bus(bus).count = 0;
    }
    mIdOffset = parameterIdOffset;
    ResetBuffers();
    mInitialised = true;
    return true;
}

void Rebufferizer::SetEngineBlockSize(uint32_t frames)
{
    mInfo.blockSize = static_cast<int32_t>(frames);
    ResetFill();
}

void Rebufferizer::SetFixedHostBlockSize(std::optional<uint32_t> frames)
{
    mFixedHostBlockSize = frames;
    if (frames)
        mFill = 0;
}

void Rebufferizer::ResetFill()
{
    mFill = 0;
    mNotedTempo = 0.0f;
    mNotedPosition = 0.0f;
    mNotedPlaying = false;
    mPendingCount = 0;
    mEngine.ClearCounts();
    mHold.ClearCounts();
}

void Rebufferizer::ResetBuffers()
{
    for (SChannels* channels : { &mOutputs, &mFeedback, &mInputs, &mAux })
        for (auto& buffer : channels->buffers)
            std::fill_n(buffer.get(), kMaxFrames, 0.0f);
    ResetFill();
}

bool Rebufferizer::FitsProcessor(const ProcessDataWithBuffers& host) const
{
    const Processor::ProcessContext& h = host.mContext;
    // Refusals are rare and come from a host's set-up fault; they are logged off this thread.
    if (h.inputCount > mInputs.pointers.size())
    {
        DeferredLog::Post("process", CLog::kError, "Data input (%u) bigger than rebufferizer init (%zu)", h.inputCount,
                          mInputs.pointers.size());
        return false;
    }
    if (h.outputCount > mOutputs.pointers.size())
    {
        DeferredLog::Post("process", CLog::kError, "Data output (%u) bigger than rebufferizer init (%zu)", h.outputCount,
                          mOutputs.pointers.size());
        return false;
    }
    if (h.feedbackCount != mFeedback.pointers.size())
    {
        DeferredLog::Post("process", CLog::kError, "Data feedback (%u) not equal to rebufferizer init (%zu)",
                          h.feedbackCount, mFeedback.pointers.size());
        return false;
    }
    return true;
}

void Rebufferizer::PrepareRecords(const ProcessDataWithBuffers& host, uint32_t level)
{
    Processor::ProcessContext& engine = mEngine.mContext;
    const uint32_t blockSize = GetEngineBlockSize();
    for (ProcessDataWithBuffers* record : { &mEngine, &mHold })
    {
        std::memcpy(record->mContext.bundlePrivate, host.mContext.bundlePrivate, sizeof(engine.bundlePrivate));
        record->mContext.frameCount = blockSize;
        if (level >= 3)
        {
            record->mContext.transportState = host.mContext.transportState;
            record->mContext.transportRate = host.mContext.transportRate;
            record->mContext.tempo = host.mContext.tempo;
            record->mContext.playing = host.mContext.playing;
        }
    }
    engine.auxInputCount = level >= 4 ? std::min<uint32_t>(static_cast<uint32_t>(mAux.pointers.size()), host.mContext.auxInputCount) : 0;
    engine.inputCount = std::min<uint32_t>(static_cast<uint32_t>(mInputs.pointers.size()), host.mContext.inputCount);
}

bool Rebufferizer::Process(ProcessDataWithBuffers& host, void* getterContext, ValueGetter getter, void* callbackArgument,
                           ProcessCallback callback)
{
    if (!mInitialised || !FitsProcessor(host))
        return false;
    const uint32_t level = static_cast<uint32_t>(std::max(0, mInfo.version));
    const uint32_t blockSize = GetEngineBlockSize();
    const uint32_t n = host.mContext.frameCount;
    if (blockSize == 0 || blockSize >= kMaxFrames || n > kMaxFrames)
        return false;
    const bool aligned = mFixedHostBlockSize && *mFixedHostBlockSize == n && n % blockSize == 0;
    PrepareRecords(host, level);
    mBlocksRun = 0;
    host.mContext.midiOutCount = 0;
    host.mContext.paramOutCount = 0;

    const float tempo = level >= 3 ? host.mContext.tempo : host.Tempo();
    const double rate = level >= 3 ? host.mContext.transportRate : host.SampleRate();
    const double quartersPerSample = level >= 3 && rate > 0.0 ? tempo / (rate * 60.0) : 0.0;
    const double startPosition = level >= 3 ? host.mContext.positionBeats : 0.0;
    const bool playing = level >= 3 ? host.mContext.playing != 0 : host.Playing();

    Processor::ProcessContext& engine = mEngine.mContext;
    uint32_t p = 0;
    uint32_t remaining = n;
    while (remaining > 0)
    {
        if (mFill == 0)
        {
            mNotedTempo = tempo;
            mNotedPlaying = playing;
            mNotedPosition = playing ? static_cast<float>(p * quartersPerSample + startPosition) : 0.0f;
        }
        const uint32_t chunk = std::min(remaining, blockSize - mFill);
        const uint32_t fillBefore = mFill;
        for (uint32_t c = 0; c < engine.inputCount; ++c)
            if (host.mContext.inputs != nullptr && host.mContext.inputs[c] != nullptr)
                std::memcpy(mInputs.pointers[c] + mFill, host.mContext.inputs[c] + p, chunk * sizeof(float));
        for (uint32_t c = 0; c < engine.auxInputCount; ++c)
            if (host.mContext.auxInputs != nullptr && host.mContext.auxInputs[c] != nullptr)
                std::memcpy(mAux.pointers[c] + mFill, host.mContext.auxInputs[c] + p, chunk * sizeof(float));
        if (engine.paramInCount == 0 || n < blockSize)
            InterpolateParams(host, p, getterContext, getter);
        MoveMidi(host, p, chunk, p + chunk == n);
        if (!aligned)
            CopyHeldOutput(host, p, chunk);
        mFill += chunk;
        if (mFill == blockSize)
        {
            engine.tempo = mNotedTempo;
            engine.playing = mNotedPlaying ? 1 : 0;
            engine.positionBeats = mNotedPosition;
            // The block began in an earlier host block: tell the engine where, in samples and beats.
            const bool startedEarlier = fillBefore != 0 && p == 0;
            engine.transportValue = startedEarlier ? fillBefore : 0;
            engine.transportValue2 = startedEarlier ? static_cast<float>(startPosition) : mNotedPosition;
            callback(callbackArgument, mEngine);
            ++mBlocksRun;
            ++mBlockCounter;
            engine.paramInCount = 0;
            engine.midiInCount = 0;
            if (aligned)
                CopyEngineOutput(host, p + chunk - blockSize, blockSize);
            else
                HoldEngineOutput();
            mFill = 0;
        }
        p += chunk;
        remaining -= chunk;
    }
    RememberValues(host);
    return true;
}

void Rebufferizer::MoveMidi(ProcessDataWithBuffers& host, uint32_t p, uint32_t chunk, bool lastChunk)
{
    Processor::ProcessContext& engine = mEngine.mContext;
    const uint32_t n = host.mContext.frameCount;
    const uint32_t available = ProcessDataWithBuffers::kMidiCapacity - engine.midiInCount;
    const uint32_t looked = std::min(available, host.mContext.midiInCount);
    const MidiPacket* in = host.MidiIn();
    for (uint32_t i = 0; i < looked && engine.midiInCount < ProcessDataWithBuffers::kMidiCapacity; ++i)
    {
        const uint32_t offset = static_cast<uint32_t>(std::max(0, in[i].mSampleOffset));
        int32_t target = -1;
        if (offset >= p && offset < p + chunk)
            target = static_cast<int32_t>(mFill + offset - p);
        else if (lastChunk && offset >= n)
            target = static_cast<int32_t>(mFill + n - 1 - p);
        if (target < 0)
            continue;
        MidiPacket packet = in[i];
        packet.mSampleOffset = target;
        mEngine.MidiIn()[engine.midiInCount++] = packet;
    }
}

float Rebufferizer::ValueAt(const ParamPacket* points, uint32_t count, uint32_t b, float previous) const
{
    float v = previous;
    double o = -1.0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const auto offset = static_cast<double>(std::max(0, points[i].mSampleOffset));
        if (offset <= b)
        {
            v = points[i].mValue;
            o = offset;
            continue;
        }
        const double w = offset;
        const float u = points[i].mValue;
        return static_cast<float>(v + (b - o) * (u - v) / (w - o));
    }
    return v;
}

Rebufferizer::SPending* Rebufferizer::FindPending(uint32_t id)
{
    for (uint32_t i = 0; i < mPendingCount; ++i)
        if (mPending[i].id == id)
            return &mPending[i];
    return nullptr;
}

void Rebufferizer::InterpolateParams(ProcessDataWithBuffers& host, uint32_t b, void* getterContext, ValueGetter getter)
{
    Processor::ProcessContext& engine = mEngine.mContext;
    const ParamPacket* points = host.ParamIn();
    const uint32_t total = host.mContext.paramInCount;
    const auto append = [&](uint32_t id, float value) {
        if (engine.paramInCount >= ProcessDataWithBuffers::kParamInCapacity)
            return;
        mEngine.ParamIn()[engine.paramInCount++] = ParamPacket { id, static_cast<int32_t>(mFill), value };
    };
    for (uint32_t start = 0; start < total;)
    {
        const uint32_t id = points[start].mId;
        uint32_t end = start + 1;
        bool allAtZero = points[start].mSampleOffset <= 0;
        while (end < total && points[end].mId == id)
            allAtZero = allAtZero && points[end++].mSampleOffset <= 0;
        const uint32_t count = end - start;
        if (allAtZero && count > 1)
        {
            // Several changes at the block's first sample (a button pressed and released): each one
            // reaches the engine block that holds that sample, in order.
            if (b == 0)
                for (uint32_t i = start; i < end; ++i)
                    append(id, points[i].mValue);
        }
        else if (points[start].mSampleOffset <= static_cast<int32_t>(b))
        {
            append(id, ValueAt(points + start, count, b, points[start].mValue));
        }
        else
        {
            // The first point lies ahead: interpolate from the value before this host block.
            const SPending* pending = FindPending(id);
            const float previous = pending != nullptr ? pending->value : getter(getterContext, id);
            append(id, ValueAt(points + start, count, b, previous));
        }
        start = end;
    }
}

void Rebufferizer::RememberValues(ProcessDataWithBuffers& host)
{
    // The value of each parameter at the block's last sample is where the next host block's
    // interpolation starts; parameters absent from this block are forgotten.
    const ParamPacket* points = host.ParamIn();
    const uint32_t total = host.mContext.paramInCount;
    const uint32_t last = host.mContext.frameCount == 0 ? 0 : host.mContext.frameCount - 1;
    uint32_t kept = 0;
    for (uint32_t start = 0; start < total && kept < kPendingCapacity;)
    {
        const uint32_t id = points[start].mId;
        uint32_t end = start + 1;
        while (end < total && points[end].mId == id)
            ++end;
        mPending[kept++] = SPending { id, ValueAt(points + start, end - start, last, points[start].mValue), mBlockCounter };
        start = end;
    }
    mPendingCount = kept;
}

void Rebufferizer::CopyHeldOutput(ProcessDataWithBuffers& host, uint32_t p, uint32_t chunk)
{
    Processor::ProcessContext& h = host.mContext;
    const uint32_t channels = std::min<uint32_t>(h.outputCount, static_cast<uint32_t>(mOutputs.pointers.size()));
    for (uint32_t c = 0; c < channels; ++c)
        if (h.outputs != nullptr && h.outputs[c] != nullptr)
            std::memcpy(h.outputs[c] + p, mOutputs.pointers[c] + mFill, chunk * sizeof(float));
    for (uint32_t c = 0; c < h.feedbackCount; ++c)
        if (h.feedback != nullptr && h.feedback[c] != nullptr)
            std::memcpy(h.feedback[c] + p, mFeedback.pointers[c] + mFill, chunk * sizeof(float));

    // Held events due within this chunk move to the host, the rest wait for later chunks.
    const auto move = [&](auto* held, uint32_t& heldCount, auto* target, uint32_t& targetCount, uint32_t capacity) {
        uint32_t kept = 0;
        for (uint32_t i = 0; i < heldCount; ++i)
        {
            auto packet = held[i];
            if (packet.mSampleOffset < static_cast<int32_t>(mFill + chunk))
            {
                if (targetCount < capacity)
                {
                    packet.mSampleOffset = static_cast<int32_t>(p) + std::max(0, packet.mSampleOffset - static_cast<int32_t>(mFill));
                    target[targetCount++] = packet;
                }
                continue;
            }
            held[kept++] = packet;
        }
        heldCount = kept;
    };
    move(mHold.OwnMidiOut(), mHold.mContext.midiOutCount, host.OwnMidiOut(), h.midiOutCount,
         ProcessDataWithBuffers::kMidiCapacity);
    move(mHold.ParamOut(), mHold.mContext.paramOutCount, host.ParamOut(), h.paramOutCount,
         ProcessDataWithBuffers::kParamOutCapacity);
}

void Rebufferizer::CopyEngineOutput(ProcessDataWithBuffers& host, uint32_t p, uint32_t count)
{
    Processor::ProcessContext& h = host.mContext;
    const uint32_t channels = std::min<uint32_t>(h.outputCount, static_cast<uint32_t>(mOutputs.pointers.size()));
    for (uint32_t c = 0; c < channels; ++c)
        if (h.outputs != nullptr && h.outputs[c] != nullptr)
            std::memcpy(h.outputs[c] + p, mOutputs.pointers[c], count * sizeof(float));
    for (uint32_t c = 0; c < h.feedbackCount; ++c)
        if (h.feedback != nullptr && h.feedback[c] != nullptr)
            std::memcpy(h.feedback[c] + p, mFeedback.pointers[c], count * sizeof(float));
    Processor::ProcessContext& engine = mEngine.mContext;
    for (uint32_t i = 0; i < engine.midiOutCount && h.midiOutCount < ProcessDataWithBuffers::kMidiCapacity; ++i)
    {
        MidiPacket packet = mEngine.MidiOut()[i];
        packet.mSampleOffset = static_cast<int32_t>(p) + std::max(0, packet.mSampleOffset);
        host.OwnMidiOut()[h.midiOutCount++] = packet;
    }
    for (uint32_t i = 0; i < engine.paramOutCount && h.paramOutCount < ProcessDataWithBuffers::kParamOutCapacity; ++i)
    {
        ParamPacket packet = mEngine.ParamOut()[i];
        packet.mSampleOffset = static_cast<int32_t>(p) + std::max(0, packet.mSampleOffset);
        host.ParamOut()[h.paramOutCount++] = packet;
    }
    engine.midiOutCount = 0;
    engine.paramOutCount = 0;
}

void Rebufferizer::HoldEngineOutput()
{
    Processor::ProcessContext& engine = mEngine.mContext;
    Processor::ProcessContext& hold = mHold.mContext;
    hold.midiOutCount = std::min(engine.midiOutCount, ProcessDataWithBuffers::kMidiCapacity);
    for (uint32_t i = 0; i < hold.midiOutCount; ++i)
        mHold.OwnMidiOut()[i] = mEngine.MidiOut()[i];
    for (uint32_t bus = 0; bus < engine.busCount && engine.busOutputs != nullptr; ++bus)
    {
        const Processor::ProcessEventList* list = engine.busOutputs[bus];
        if (list == nullptr)
            continue;
        if (bus >= hold.busCount)
        {
            DeferredLog::Post("midi", CLog::kError, "Trying to access a midi output buffer for an unknown slot");
            continue;
        }
        Processor::ProcessEventList& target = mHold.Bus(bus);
        target.count = std::min(list->count, ProcessDataWithBuffers::kMidiCapacity);
        if (list->events != nullptr && list->events != target.events)
            std::memcpy(target.events, list->events, target.count * sizeof(Processor::ProcessEvent));
    }
    hold.paramOutCount = std::min(engine.paramOutCount, ProcessDataWithBuffers::kParamOutCapacity);
    std::memcpy(mHold.ParamOut(), mEngine.ParamOut(), hold.paramOutCount * sizeof(ParamPacket));
    engine.midiOutCount = 0;
    engine.paramOutCount = 0;
}

} // namespace Orvessa::WrapperLib
