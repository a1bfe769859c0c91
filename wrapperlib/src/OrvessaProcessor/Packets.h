#pragma once
// The packets the wrapper exchanges with the engine and between its threads. Each lies over the
// engine interface's record of the same size, so arrays of them are handed to the engine as such.

#include "engine/interface/ProcessorInterface.h"

#include <cstddef>
#include <cstdint>

namespace Orvessa::WrapperLib {

// One parameter value for a sample of a block.
struct ParamPacket
{
    uint32_t mId = Processor::kNoParameterId;
    int32_t mSampleOffset = 0;
    float mValue = 0.0f;
};

// One short MIDI message: byte 0 status, byte 1 first data, byte 2 second data, byte 3 zero.
struct MidiPacket
{
    uint32_t mWord = 0;
    int32_t mSampleOffset = 0;
    uint64_t mKind = Processor::kProcessEventKindMidi;

    static MidiPacket Make(uint8_t status, uint8_t data1, uint8_t data2, int32_t offset)
    {
        MidiPacket packet;
        packet.mWord = uint32_t { status } | (uint32_t { data1 } << 8) | (uint32_t { data2 } << 16);
        packet.mSampleOffset = offset;
        return packet;
    }
    static MidiPacket FromEvent(const Processor::ProcessEvent& event, int32_t offset = 0)
    {
        return Make(event.Status(), event.Data1(), event.data2, offset);
    }
    uint8_t Status() const { return static_cast<uint8_t>(mWord & 0xFF); }
    uint8_t Data1() const { return static_cast<uint8_t>((mWord >> 8) & 0xFF); }
    uint8_t Data2() const { return static_cast<uint8_t>((mWord >> 16) & 0xFF); }
    bool IsNote() const { return (Status() & 0xE0) == 0x80; }
    bool IsNoteOn() const { return (Status() & 0xF0) == 0x90 && Data2() != 0; }
    // The engine's view: the message bytes without the offset.
    Processor::ProcessEvent ToEvent() const { return Processor::ProcessEvent::Midi(Status(), Data1(), Data2()); }
};

using DataPacket = Processor::DataPacket;

// The arrays cross the interface as the engine's own records.
static_assert(sizeof(ParamPacket) == sizeof(Processor::ParameterPacket));
static_assert(offsetof(ParamPacket, mId) == offsetof(Processor::ParameterPacket, id));
static_assert(offsetof(ParamPacket, mValue) == offsetof(Processor::ParameterPacket, value));
static_assert(sizeof(MidiPacket) == sizeof(Processor::ProcessEvent));
static_assert(offsetof(MidiPacket, mKind) == offsetof(Processor::ProcessEvent, kind));

} // namespace Orvessa::WrapperLib
