#pragma once
// The product's controller: the base controller of instrument 72.

#include "wrapperlib/src/VST3/BaseController.h"

namespace Orvessa::Tarsyn {

class TarsynController : public WrapperLib::BaseController
{
public:
    using BaseController::BaseController;
    ~TarsynController() override;

    // Host calls that belong on the message thread; when the plug-in runs its own, they wait for
    // it there. The last release deletes the controller there too, where its timers fire.
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* stream) override;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* stream) override;
    // The editor is made of framework components, which belong to the message thread.
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;
    Steinberg::uint32 PLUGIN_API release() override;
};

} // namespace Orvessa::Tarsyn
