#include "wrapperlib/src/VST2/Vst2Entry.h"

#include "wrapperlib/src/VST2/Vst2Wrapper.h"
#include "wrapperlib/src/VST3/ControllerFactory.h"
#include "wrapperlib/src/VST3/PluginClassIds.h"

#include <exception>

namespace Orvessa::WrapperLib {

namespace {

Steinberg::Vst::Vst2ClassInfo TarsynClassInfo()
{
    Steinberg::Vst::Vst2ClassInfo info;
    info.mName = kPluginName;
    info.mVendor = kPluginVendor;
    info.mVersion = kPluginVersion;
    info.mSubCategories = kPluginSubCategories;
    kProcessorClassId.toTUID(info.mClassId);
    return info;
}

} // namespace

vst2::SEffect* Vst2PluginMain(vst2::HostCallback hostCallback)
{
    if (hostCallback == nullptr || hostCallback(nullptr, vst2::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    try
    {
        // Built as the VST3 factory builds it, on the plug-in's message thread when one runs.
        Steinberg::IPtr<Steinberg::FUnknown> plugin(CreateAudioModuleInstance(nullptr), false);
        if (!plugin)
            return nullptr;
        Steinberg::Vst::Vst2Wrapper* wrapper = Steinberg::Vst::Vst2Wrapper::create(
            plugin, TarsynClassInfo(), static_cast<int32_t>(kVst2UniqueId), hostCallback);
        return wrapper == nullptr ? nullptr : wrapper->GetEffect();
    }
    catch (const std::exception&)
    {
        // A host gets no exception through a C entry; no effect is its answer.
        return nullptr;
    }
}

} // namespace Orvessa::WrapperLib
