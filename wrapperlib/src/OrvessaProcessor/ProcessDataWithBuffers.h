#pragma once
// The per-block record of a slot: the engine interface's process context, as the engine reads
// it, followed by the owned block of arrays its lists point into.

#include "engine/interface/ProcessorInterface.h"
#include "wrapperlib/src/OrvessaProcessor/Packets.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Orvessa::WrapperLib {

struct ProcessDataWithBuffers
{
    static constexpr uint32_t kMidiCapacity = 1024;
    static constexpr uint32_t kParamInCapacity = 16384;
    static constexpr uint32_t kDataInCapacity = 4096;
    static constexpr uint32_t kParamOutCapacity = 4096;
    static constexpr uint32_t kMaxMidiOutBuses = 4;

    ProcessDataWithBuffers();
    ~ProcessDataWithBuffers();
    ProcessDataWithBuffers(const ProcessDataWithBuffers&) = delete;
    ProcessDataWithBuffers& operator=(const ProcessDataWithBuffers&) = delete;

    // The four host transport fields at the head of the context.
    int32_t Offline() const;
    float SampleRate() const;
    float Tempo() const;
    bool Playing() const;
    void SetHostTransport(int32_t offline, float sampleRate, float tempo, bool playing);
    // The copy of them that interface levels 3 and up read.
    void SetSecondTransport(int32_t offline, float sampleRate, float tempo, bool playing);

    // Typed views of the lists; counts live in the context.
    MidiPacket* MidiIn() { return mBuffers->midiIn.data(); }
    ParamPacket* ParamIn() { return mBuffers->paramIn.data(); }
    DataPacket* DataIn() { return mBuffers->dataIn.data(); }
    ParamPacket* ParamOut() { return mBuffers->paramOut.data(); }
    MidiPacket* OwnMidiOut() { return mBuffers->midiOut.data(); }
    // Where MIDI out currently points: the record's own array, or the engine's after a block.
    const MidiPacket* MidiOut() const { return reinterpret_cast<const MidiPacket*>(mContext.midiOut); }
    // Points MIDI out back at the record's own array.
    void RestoreOwnMidiOut();
    Processor::ProcessEventList& Bus(uint32_t index) { return mBuffers->busHeaders[index]; }
    Processor::ProcessEvent* BusEvents(uint32_t index) { return mBuffers->busEvents[index].data(); }

    // Clears the six list counts.
    void ClearCounts();

    // The engine's view; first, so that the record starts with it.
    Processor::ProcessContext mContext {};

private:
    struct Buffers
    {
        std::array<DataPacket, kDataInCapacity> dataIn;
        std::array<MidiPacket, kMidiCapacity> midiIn;
        std::array<MidiPacket, kMidiCapacity> midiOut;
        std::array<std::array<Processor::ProcessEvent, kMidiCapacity>, kMaxMidiOutBuses> busEvents;
        std::array<Processor::ProcessEventList, kMaxMidiOutBuses> busHeaders;
        std::array<Processor::ProcessEventList*, kMaxMidiOutBuses> busPointers;
        std::array<ParamPacket, kParamInCapacity> paramIn;
        std::array<ParamPacket, kParamOutCapacity> paramOut;
    };
    std::unique_ptr<Buffers> mBuffers;
};

} // namespace Orvessa::WrapperLib
