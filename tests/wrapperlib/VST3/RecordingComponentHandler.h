#pragma once
// The host's side of the edit controller as a test sees it: every gesture, edit and restart
// request, in order, as one line of text each.

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <string>
#include <vector>

namespace ControllerTest {

class RecordingComponentHandler : public Steinberg::Vst::IComponentHandler
{
public:
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override
    {
        mEvents.push_back("begin " + std::to_string(id));
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override
    {
        mEvents.push_back("perform " + std::to_string(id) + " " + std::to_string(value).substr(0, 4));
        return mRefuseEdits ? Steinberg::kResultFalse : Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override
    {
        mEvents.push_back("end " + std::to_string(id));
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override
    {
        mEvents.push_back("restart " + std::to_string(flags));
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid)
            || Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::Vst::IComponentHandler::iid))
        {
            *obj = this;
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    // Lives on the test's stack: counting would only hide a missing release.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    std::vector<std::string> mEvents;
    bool mRefuseEdits = false;
};

} // namespace ControllerTest
