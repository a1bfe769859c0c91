#include "wrapperlib/src/OrvessaProcessor/ProcessDataWithBuffers.h"

#include <cstring>

namespace Orvessa::WrapperLib {

namespace {

// The host transport as it lies in the context's first 16 bytes.
struct SHostTransport
{
    int32_t offline;
    float sampleRate;
    float tempo;
    uint8_t playing;
};
static_assert(sizeof(SHostTransport) <= sizeof(Processor::ProcessContext::bundlePrivate));

SHostTransport Read(const Processor::ProcessContext& context)
{
    SHostTransport transport;
    std::memcpy(&transport, context.bundlePrivate, sizeof(transport));
    return transport;
}

} // namespace

ProcessDataWithBuffers::ProcessDataWithBuffers() : mBuffers(std::make_unique<Buffers>())
{
    Buffers& b = *mBuffers;
    b.dataIn.fill(DataPacket { Processor::kNoParameterId, 0, 0, nullptr });
    b.paramIn.fill(ParamPacket {});
    b.paramOut.fill(ParamPacket {});
    for (uint32_t bus = 0; bus < kMaxMidiOutBuses; ++bus)
    {
        b.busHeaders[bus] = Processor::ProcessEventList { 0, 0, b.busEvents[bus].data() };
        b.busPointers[bus] = &b.busHeaders[bus];
    }
    SetHostTransport(0, 44100.0f, 120.0f, false);
    SetSecondTransport(0, 44100.0f, 120.0f, false);
    mContext.midiIn = reinterpret_cast<const Processor::ProcessEvent*>(b.midiIn.data());
    mContext.paramIn = reinterpret_cast<const Processor::ParameterPacket*>(b.paramIn.data());
    mContext.dataIn = b.dataIn.data();
    mContext.paramOut = reinterpret_cast<Processor::ParameterPacket*>(b.paramOut.data());
    mContext.midiOut = reinterpret_cast<Processor::ProcessEvent*>(b.midiOut.data());
    mContext.busOutputs = b.busPointers.data();
}

ProcessDataWithBuffers::~ProcessDataWithBuffers() = default;

int32_t ProcessDataWithBuffers::Offline() const
{
    return Read(mContext).offline;
}

float ProcessDataWithBuffers::SampleRate() const
{
    return Read(mContext).sampleRate;
}

float ProcessDataWithBuffers::Tempo() const
{
    return Read(mContext).tempo;
}

bool ProcessDataWithBuffers::Playing() const
{
    return Read(mContext).playing != 0;
}

void ProcessDataWithBuffers::SetHostTransport(int32_t offline, float sampleRate, float tempo, bool playing)
{
    const SHostTransport transport { offline, sampleRate, tempo, static_cast<uint8_t>(playing ? 1 : 0) };
    std::memset(mContext.bundlePrivate, 0, sizeof(mContext.bundlePrivate));
    std::memcpy(mContext.bundlePrivate, &transport, sizeof(transport));
}

void ProcessDataWithBuffers::SetSecondTransport(int32_t offline, float sampleRate, float tempo, bool playing)
{
    mContext.transportState = offline;
    mContext.transportRate = sampleRate;
    mContext.tempo = tempo;
    mContext.playing = playing ? 1 : 0;
}

void ProcessDataWithBuffers::RestoreOwnMidiOut()
{
    mContext.midiOut = reinterpret_cast<Processor::ProcessEvent*>(mBuffers->midiOut.data());
}

void ProcessDataWithBuffers::ClearCounts()
{
    mContext.midiInCount = 0;
    mContext.midiOutCount = 0;
    mContext.paramInCount = 0;
    mContext.paramOutCount = 0;
    mContext.dataOutCount = 0;
    mContext.dataInCount = 0;
}

} // namespace Orvessa::WrapperLib
