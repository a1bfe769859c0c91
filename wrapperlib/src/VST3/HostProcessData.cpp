#include "wrapperlib/src/VST3/HostProcessData.h"

namespace Orvessa::WrapperLib {

using namespace Steinberg;
using namespace Steinberg::Vst;

HostParamValueQueue::HostParamValueQueue()
{
    mPoints.reserve(kCapacity);
}

void HostParamValueQueue::Reset(ParamID id)
{
    mId = id;
    mPoints.clear();
}

tresult PLUGIN_API HostParamValueQueue::queryInterface(const TUID iid, void** object)
{
    QUERY_INTERFACE(iid, object, FUnknown::iid, IParamValueQueue)
    QUERY_INTERFACE(iid, object, IParamValueQueue::iid, IParamValueQueue)
    *object = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API HostParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
    if (index < 0 || index >= static_cast<int32>(mPoints.size()))
        return kInvalidArgument;
    sampleOffset = mPoints[static_cast<std::size_t>(index)].offset;
    value = mPoints[static_cast<std::size_t>(index)].value;
    return kResultOk;
}

tresult PLUGIN_API HostParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
    // Points stay in offset order; a point at an offset already present replaces it.
    std::size_t at = 0;
    while (at < mPoints.size() && mPoints[at].offset < sampleOffset)
        ++at;
    if (at < mPoints.size() && mPoints[at].offset == sampleOffset)
    {
        mPoints[at].value = value;
        index = static_cast<int32>(at);
        return kResultOk;
    }
    if (mPoints.size() >= static_cast<std::size_t>(kCapacity))
        return kOutOfMemory;
    mPoints.insert(mPoints.begin() + static_cast<std::ptrdiff_t>(at), Point { sampleOffset, value });
    index = static_cast<int32>(at);
    return kResultOk;
}

HostParameterChanges::HostParameterChanges() : mQueues(kCapacity)
{
}

tresult PLUGIN_API HostParameterChanges::queryInterface(const TUID iid, void** object)
{
    QUERY_INTERFACE(iid, object, FUnknown::iid, IParameterChanges)
    QUERY_INTERFACE(iid, object, IParameterChanges::iid, IParameterChanges)
    *object = nullptr;
    return kNoInterface;
}

IParamValueQueue* PLUGIN_API HostParameterChanges::getParameterData(int32 index)
{
    return index >= 0 && index < mUsed ? &mQueues[static_cast<std::size_t>(index)] : nullptr;
}

IParamValueQueue* PLUGIN_API HostParameterChanges::addParameterData(const ParamID& id, int32& index)
{
    for (int32 i = 0; i < mUsed; ++i)
    {
        if (mQueues[static_cast<std::size_t>(i)].getParameterId() == id)
        {
            index = i;
            return &mQueues[static_cast<std::size_t>(i)];
        }
    }
    if (mUsed >= kCapacity)
        return nullptr;
    index = mUsed;
    HostParamValueQueue& queue = mQueues[static_cast<std::size_t>(mUsed++)];
    queue.Reset(id);
    return &queue;
}

bool HostParameterChanges::Add(ParamID id, int32_t offset, double value)
{
    int32 index = 0;
    IParamValueQueue* queue = addParameterData(id, index);
    return queue != nullptr && queue->addPoint(offset, value, index) == kResultOk;
}

HostEventList::HostEventList()
{
    mEvents.reserve(kCapacity);
}

tresult PLUGIN_API HostEventList::queryInterface(const TUID iid, void** object)
{
    QUERY_INTERFACE(iid, object, FUnknown::iid, IEventList)
    QUERY_INTERFACE(iid, object, IEventList::iid, IEventList)
    *object = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API HostEventList::getEvent(int32 index, Event& event)
{
    if (index < 0 || index >= static_cast<int32>(mEvents.size()))
        return kInvalidArgument;
    event = mEvents[static_cast<std::size_t>(index)];
    return kResultOk;
}

tresult PLUGIN_API HostEventList::addEvent(Event& event)
{
    if (mEvents.size() >= static_cast<std::size_t>(kCapacity))
        return kOutOfMemory;
    mEvents.push_back(event);
    return kResultOk;
}

bool HostEventList::AddMidi(uint8_t status, uint8_t data1, uint8_t data2, int32_t offset)
{
    Event event {};
    event.sampleOffset = offset;
    const int16 channel = status & 0x0F;
    switch (status & 0xF0)
    {
    case 0x90:
        if (data2 != 0)
        {
            event.type = Event::kNoteOnEvent;
            event.noteOn.channel = channel;
            event.noteOn.pitch = data1;
            event.noteOn.velocity = data2 / 127.0f;
            event.noteOn.noteId = -1;
            break;
        }
        [[fallthrough]];
    case 0x80:
        event.type = Event::kNoteOffEvent;
        event.noteOff.channel = channel;
        event.noteOff.pitch = data1;
        event.noteOff.velocity = data2 / 127.0f;
        event.noteOff.noteId = -1;
        break;
    case 0xA0:
        event.type = Event::kPolyPressureEvent;
        event.polyPressure.channel = channel;
        event.polyPressure.pitch = data1;
        event.polyPressure.pressure = data2 / 127.0f;
        event.polyPressure.noteId = -1;
        break;
    default: return false;
    }
    return addEvent(event) == kResultOk;
}

} // namespace Orvessa::WrapperLib
