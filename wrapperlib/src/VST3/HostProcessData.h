#pragma once
// The host side of one VST3 block for our own hosting (the render tool, tests): parameter change
// queues and event lists of fixed capacity, which the SDK declares only as interfaces.

#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <cstdint>
#include <vector>

namespace Orvessa::WrapperLib {

// The points of one parameter in a block, in offset order.
class HostParamValueQueue final : public Steinberg::Vst::IParamValueQueue
{
public:
    static constexpr int32_t kCapacity = 64;

    HostParamValueQueue();
    void Reset(Steinberg::Vst::ParamID id);

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32>(mPoints.size()); }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                           Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override;

private:
    struct Point
    {
        Steinberg::int32 offset;
        Steinberg::Vst::ParamValue value;
    };
    Steinberg::Vst::ParamID mId = 0;
    std::vector<Point> mPoints;
};

class HostParameterChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    static constexpr int32_t kCapacity = 512;

    HostParameterChanges();
    void Clear() { mUsed = 0; }
    // A point of a parameter, added to its queue.
    bool Add(Steinberg::Vst::ParamID id, int32_t offset, double value);

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::int32 PLUGIN_API getParameterCount() override { return mUsed; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;

private:
    std::vector<HostParamValueQueue> mQueues;
    int32_t mUsed = 0;
};

class HostEventList final : public Steinberg::Vst::IEventList
{
public:
    static constexpr int32_t kCapacity = 2048;

    HostEventList();
    void Clear() { mEvents.clear(); }
    // A note or a short message: note on/off and poly pressure travel as such.
    bool AddMidi(uint8_t status, uint8_t data1, uint8_t data2, int32_t offset);

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::int32 PLUGIN_API getEventCount() override { return static_cast<Steinberg::int32>(mEvents.size()); }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& event) override;
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& event) override;

private:
    std::vector<Steinberg::Vst::Event> mEvents;
};

} // namespace Orvessa::WrapperLib
