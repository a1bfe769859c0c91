// The VST2 entry of the plug-in module: a VST2 host's way to the product's controller.

#include "wrapperlib/src/VST2/Vst2Wrapper.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"
#include "wrapperlib/src/VST3/TarsynController.h"

#include <cstring>
#include <exception>

namespace {

constexpr int32_t kUniqueId = vst2::FourCharacters("TRZN");
constexpr char kProcessorClassId[] = "OrvsAVISTRZNProc";

Steinberg::Vst::Vst2ClassInfo TarsynClassInfo()
{
    Steinberg::Vst::Vst2ClassInfo info;
    info.mName = "Tarsyn V4";
    info.mVendor = "Orvessa";
    info.mVersion = std::string(Orvessa::WrapperLib::kTarsynInstrumentVersion);
    info.mSubCategories = "Instrument|Synth";
    static_assert(sizeof kProcessorClassId == sizeof info.mClassId + 1);
    std::memcpy(info.mClassId, kProcessorClassId, sizeof info.mClassId);
    return info;
}

} // namespace

extern "C" __attribute__((visibility("default"))) vst2::SEffect* VSTPluginMain(vst2::HostCallback hostCallback)
{
    if (hostCallback == nullptr || hostCallback(nullptr, vst2::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    try
    {
        auto* controller = new Orvessa::Tarsyn::TarsynController();
        Steinberg::IPtr<Steinberg::FUnknown> plugin(static_cast<Steinberg::Vst::IComponent*>(controller), false);
        Steinberg::Vst::Vst2Wrapper* wrapper =
            Steinberg::Vst::Vst2Wrapper::create(plugin, TarsynClassInfo(), kUniqueId, hostCallback);
        return wrapper == nullptr ? nullptr : wrapper->GetEffect();
    }
    catch (const std::exception&)
    {
        // A host gets no exception through a C entry; no effect is its answer.
        return nullptr;
    }
}
