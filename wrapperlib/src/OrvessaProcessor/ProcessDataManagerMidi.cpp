// ProcessDataManager: the MIDI of one block and what goes back after the engine rendered it.

#include "wrapperlib/src/OrvessaProcessor/ProcessDataManager.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/DeferredLog.h"
#include "wrapperlib/src/OrvessaProcessor/IEngineHostController.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInHandler.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessDataWithBuffers.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstevents.h>

#include <algorithm>
#include <cstring>

namespace Orvessa::WrapperLib {

using Steinberg::Vst::Event;

namespace {

constexpr uint32_t kStateDeferFirstNote = 1;
constexpr uint32_t kStateDeferAll = 2;
constexpr uint32_t kStateNoteOffsOnly = 4;
constexpr uint64_t kMaxArenaMessage = 8192;

uint8_t Velocity(float value)
{
    return static_cast<uint8_t>(std::clamp(static_cast<int>(value * 127.0f), 0, 127));
}

} // namespace

bool ProcessDataManager::AddMidiPacket(uint32_t slot, PlugInHandler* handler, ProcessDataWithBuffers* record,
                                       const MidiPacket& packet, uint32_t* state, bool deferAllowed)
{
    SlotQueues& queues = mQueues[slot];
    if (deferAllowed && *state == kStateDeferAll)
    {
        queues.mPendingMidiQueue.Push(packet);
        return false;
    }
    const bool noteOn = packet.IsNoteOn();
    if (packet.IsNote())
    {
        HeldNotes& held = mHeldNotes[slot];
        const uint8_t note = packet.Data1() & 0x7F;
        uint64_t& word = held.mask[note / 64];
        const uint64_t bit = uint64_t { 1 } << (note % 64);
        if (noteOn && (word & bit) == 0)
        {
            word |= bit;
            ++held.count;
        }
        else if (!noteOn && (word & bit) != 0)
        {
            word &= ~bit;
            --held.count;
        }
    }
    if (slot != 0 && mController->GetSlotInstrumentId(slot) == 0 && handler == nullptr)
        return false;
    const bool noteOff = packet.IsNote() && !noteOn;
    const bool refused = (*state == kStateNoteOffsOnly && !noteOff)
        || ((*state == kStateDeferFirstNote || *state == kStateNoteOffsOnly) && noteOn);
    Processor::ProcessContext& context = record->mContext;
    if (!refused && context.midiInCount < ProcessDataWithBuffers::kMidiCapacity)
        record->MidiIn()[context.midiInCount++] = packet;
    if (deferAllowed && noteOn && *state == kStateDeferFirstNote)
    {
        queues.mPendingMidiQueue.Push(packet);
        *state = kStateDeferAll;
        return true;
    }
    return noteOn;
}

void ProcessDataManager::SetUpMidi(Steinberg::Vst::ProcessData* data, ProcessDataWithBuffers* record, uint32_t slot,
                                   PlugInHandler* handler, uint32_t* state)
{
    if (slot >= kQueueSlots)
        return;
    SlotQueues& queues = mQueues[slot];
    // The deferred notes go first; a deferring state stops them, and they wait for the next block.
    MidiPacket packet;
    std::size_t pending = queues.mPendingMidiQueue.Size();
    while (*state != kStateDeferAll && pending-- > 0 && queues.mPendingMidiQueue.Pop(packet))
        AddMidiPacket(slot, handler, record, packet, state, true);
    while (*state != kStateDeferAll && queues.mMidiInputQueue.Pop(packet))
        AddMidiPacket(slot, handler, record, packet, state, true);

    Steinberg::Vst::IEventList* events = data != nullptr ? data->inputEvents : nullptr;
    if (events == nullptr)
        return;
    const uint32_t room = ProcessDataWithBuffers::kMidiCapacity - record->mContext.midiInCount;
    int32_t count = events->getEventCount();
    if (count > static_cast<int32_t>(room))
    {
        DeferredLog::Post("process", CLog::kError, "too many midi messages in input, overflow, some message are ignored");
        count = static_cast<int32_t>(room);
    }
    // The slot's "MIDI Channel" filters the notes (0: every channel).
    int selected = 0;
    if (mMidiChannelId && slot < 3)
    {
        const std::vector<float>& mirror = mMirroredInternal[slot];
        const uint32_t index = InternalParamIds::IndexInSlot(*mMidiChannelId);
        if (index < mirror.size())
            selected = static_cast<int>(mirror[index] * 16.0f);
    }
    for (int32_t i = 0; i < count; ++i)
    {
        Event event {};
        if (events->getEvent(i, event) != Steinberg::kResultOk)
        {
            DeferredLog::Post("process", CLog::kError, "error when reading event");
            continue;
        }
        int channel = 0;
        MidiPacket converted;
        switch (event.type)
        {
        case Event::kNoteOnEvent:
            channel = event.noteOn.channel;
            converted = MidiPacket::Make(static_cast<uint8_t>(0x90 | (channel & 0x0F)), static_cast<uint8_t>(event.noteOn.pitch & 0x7F),
                                         Velocity(event.noteOn.velocity), event.sampleOffset);
            break;
        case Event::kNoteOffEvent:
            channel = event.noteOff.channel;
            converted = MidiPacket::Make(static_cast<uint8_t>(0x80 | (channel & 0x0F)), static_cast<uint8_t>(event.noteOff.pitch & 0x7F),
                                         Velocity(event.noteOff.velocity), event.sampleOffset);
            break;
        case Event::kPolyPressureEvent:
            channel = event.polyPressure.channel;
            converted = MidiPacket::Make(static_cast<uint8_t>(0xA0 | (channel & 0x0F)), static_cast<uint8_t>(event.polyPressure.pitch & 0x7F),
                                         Velocity(event.polyPressure.pressure), event.sampleOffset);
            break;
        default:
            // Controllers reach the engine as parameters; data and system events are not played.
            continue;
        }
        // Host notes may be deferred too: the first note of an engine swap must not be lost.
        if (selected == 0 || selected == channel + 1)
            AddMidiPacket(slot, handler, record, converted, state, true);
    }
}

std::optional<uint64_t> ProcessDataManager::AllocateInArena(MessageArena& arena, uint64_t size)
{
    const uint64_t w = arena.mWrite.load(std::memory_order_relaxed);
    const uint64_t r = arena.mRelease.load(std::memory_order_acquire);
    if (w >= r)
    {
        if (w <= kArenaCapacity)
        {
            arena.mWrite.store(w + size, std::memory_order_relaxed);
            return w;
        }
        if (size < r)
        {
            arena.mWrite.store(size, std::memory_order_relaxed);
            return 0;
        }
        return std::nullopt;
    }
    if (w <= kArenaCapacity && w + size < r)
    {
        arena.mWrite.store(w + size, std::memory_order_relaxed);
        return w;
    }
    return std::nullopt;
}

void ProcessDataManager::TakeEngineMessages(ProcessDataWithBuffers* record, uint32_t slot)
{
    SlotQueues& queues = mQueues[slot];
    Processor::ProcessContext& context = record->mContext;
    const uint32_t n = context.dataOutCount;
    // As many as the ring has room for; the rest of this block's messages are lost.
    const uint32_t taken = std::min<uint32_t>(n, static_cast<uint32_t>(queues.mMessageOutputQueue.Free()));
    if (taken < n)
        DeferredLog::Post("process", CLog::kError, "overflow too many output messages");
    const uint32_t instrument = mController->GetSlotInstrumentId(slot);
    for (uint32_t i = 0; i < taken; ++i)
    {
        const DataPacket& message = context.dataOut[i];
        const std::optional<uint32_t> id = GetParamIdFromEngineParam(instrument, slot, message.id);
        if (!id)
        {
            DeferredLog::Post("parameters", CLog::kError, "Audio Engine parameter not found on processor (ProcessorParamId =%u)", message.id);
            continue;
        }
        const std::optional<uint64_t> at = message.size <= kMaxArenaMessage ? AllocateInArena(queues.mArena, message.size) : std::nullopt;
        if (!at)
        {
            // No allocation on this thread: what the arena cannot take is lost, and said so
            // unless the parameter accepts losing messages.
            if (!DescriptorOf(*id).mCanLoseMessageFromProcessor)
                DeferredLog::Post("process", CLog::kError, "engine message of %llu bytes for parameter %u lost: no room",
                                  static_cast<unsigned long long>(message.size), *id);
            continue;
        }
        unsigned char* bytes = queues.mArena.mBytes.get() + *at;
        if (message.size != 0 && message.data != nullptr)
            std::memcpy(bytes, message.data, message.size);
        queues.mMessageOutputQueue.Push(OutputMessage { *id, 1, message.size, bytes });
    }
    context.dataOutCount = 0;
}

void ProcessDataManager::TakeEngineValues(ProcessDataWithBuffers* record, uint32_t slot, PlugInHandler* handler)
{
    Processor::ProcessContext& context = record->mContext;
    if (!mParamOutputOverflow[slot].load(std::memory_order_acquire))
    {
        const uint32_t instrument = mController->GetSlotInstrumentId(slot);
        for (uint32_t i = 0; i < context.paramOutCount; ++i)
        {
            const ParamPacket& packet = record->ParamOut()[i];
            const std::optional<uint32_t> id = GetParamIdFromEngineParam(instrument, slot, packet.mId);
            if (!id)
            {
                DeferredLog::Post("parameters", CLog::kError, "Audio Engine parameter not found on processor (ProcessorParamId =%u)",
                                  packet.mId);
                continue;
            }
            uint32_t steps = 0;
            if (handler != nullptr)
            {
                const ParameterInfoTable& table = handler->GetParameterInfos(0);
                const auto found = table.find(packet.mId);
                steps = found != table.end() ? static_cast<uint32_t>(found->second.flags) : 0;
            }
            const float value = PlugInHandler::ScaleIProcessorValueToParam(DescriptorOf(*id), steps, packet.mValue);
            if (!AddParameterPacketOnOutputQueue(slot, *id, packet.mSampleOffset, value))
            {
                mParamOutputOverflow[slot].store(true, std::memory_order_release);
                break;
            }
        }
    }
    context.paramOutCount = 0;
}

void ProcessDataManager::SendMidiToHost(ProcessDataWithBuffers* record, Steinberg::Vst::ProcessData* data, uint32_t slot)
{
    Steinberg::Vst::IEventList* out = data != nullptr ? data->outputEvents : nullptr;
    if (out == nullptr || !mMidiOutputEnabled || mMidiOutputMode == 0)
        return;
    if (mMidiOutputMode == 3 || (mMidiOutputMode == 1 && slot != 0) || mSourceMode[slot] == 2)
        return;
    const bool fromInput = mMidiOutputMode == 1 || mSourceMode[slot] == 0;
    const MidiPacket* packets = fromInput ? record->MidiIn() : record->MidiOut();
    const uint32_t count = fromInput ? record->mContext.midiInCount : record->mContext.midiOutCount;
    for (uint32_t i = 0; i < count && packets != nullptr; ++i)
    {
        const MidiPacket& packet = packets[i];
        const uint8_t kind = packet.Status() & 0xF0;
        int16_t channel = packet.Status() & 0x0F;
        if (slot != 0 && mChannelOverride[slot])
            channel = *mChannelOverride[slot];
        else if (mDefaultChannelOverride)
            channel = *mDefaultChannelOverride;
        Event event {};
        event.sampleOffset = packet.mSampleOffset;
        const auto legacy = [&](uint8_t controller, uint8_t value, uint8_t value2) {
            event.type = Event::kLegacyMIDICCOutEvent;
            event.midiCCOut.channel = static_cast<Steinberg::int8>(channel);
            event.midiCCOut.controlNumber = controller;
            event.midiCCOut.value = static_cast<Steinberg::int8>(value);
            event.midiCCOut.value2 = static_cast<Steinberg::int8>(value2);
        };
        if (kind == 0x90 && packet.Data2() != 0)
        {
            event.type = Event::kNoteOnEvent;
            event.noteOn.channel = channel;
            event.noteOn.pitch = packet.Data1();
            event.noteOn.velocity = packet.Data2() / 127.0f;
        }
        else if (kind == 0x80 || kind == 0x90)
        {
            event.type = Event::kNoteOffEvent;
            event.noteOff.channel = channel;
            event.noteOff.pitch = packet.Data1();
            event.noteOff.velocity = packet.Data2() / 127.0f;
        }
        else if (kind == 0xA0)
            legacy(131, packet.Data1(), packet.Data2());
        else if (kind == 0xB0)
            legacy(packet.Data1(), packet.Data2(), 0);
        else if (kind == 0xD0)
            legacy(128, packet.Data1(), 0);
        else if (kind == 0xE0)
            legacy(129, packet.Data1(), packet.Data2());
        else
            continue;
        out->addEvent(event);
    }
}

bool ProcessDataManager::TearDownOrvessaProcessData(ProcessDataWithBuffers* record, Steinberg::Vst::ProcessData* data,
                                                    uint32_t slot, PlugInHandler* handler, bool fullOutput)
{
    if (slot >= kQueueSlots)
    {
        DeferredLog::Post("process", CLog::kError, "Wrong slot id in TearDownOrvessaProcessData: %u", slot);
        return false;
    }
    const uint32_t instrument = mController->GetSlotInstrumentId(slot);
    if (InstrumentParamDescArray::GetInstance()->GetDescriptorsIfAny(instrument) == nullptr)
    {
        DeferredLog::Post("process", CLog::kError, "Wrong InstrumentId in TearDownOrvessaProcessData: %u", instrument);
        return false;
    }
    Processor::ProcessContext& context = record->mContext;
    if (fullOutput)
    {
        TakeEngineMessages(record, slot);
        TakeEngineValues(record, slot, handler);
    }
    else
    {
        context.dataOutCount = 0;
        context.paramOutCount = 0;
    }
    SlotQueues& queues = mQueues[slot];
    for (uint32_t i = 0; i < context.dataInCount; ++i)
        queues.mDataReleaseQueue.Push(record->DataIn()[i]);
    context.dataInCount = 0;

    if (fullOutput)
    {
        std::vector<std::unique_ptr<FeedbackStream>>& streams = mFeedbackStreams[slot];
        if (context.feedbackCount > streams.size())
        {
            DeferredLog::Post("param", CLog::kError, "Too many feedback streams in the engine");
        }
        else
        {
            for (uint32_t c = 0; c < context.feedbackCount && context.feedback != nullptr; ++c)
            {
                FeedbackStream& stream = *streams[c];
                const std::size_t capacity = stream.mSamples.size();
                const std::size_t write = stream.mWrite.load(std::memory_order_relaxed);
                const std::size_t read = stream.mRead.load(std::memory_order_acquire);
                const std::size_t used = write >= read ? write - read : capacity - read + write;
                const std::size_t copy = std::min<std::size_t>(capacity - 1 - used, context.frameCount);
                for (std::size_t i = 0; i < copy; ++i)
                    stream.mSamples[(write + i) % capacity] = context.feedback[c][i];
                stream.mWrite.store((write + copy) % capacity, std::memory_order_release);
            }
        }
    }
    SendMidiToHost(record, data, slot);
    return true;
}

} // namespace Orvessa::WrapperLib
