#include "wrapperlib/src/VST3/ControllerFactory.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "platform/vst3/PluginFactory.h"
#include "wrapperlib/src/VST3/PluginClassIds.h"
#include "wrapperlib/src/VST3/PluginCompatibility.h"
#include "wrapperlib/src/VST3/TarsynController.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <mutex>

namespace Orvessa::WrapperLib {

using namespace Steinberg;
using LogText::Log;

namespace {

constexpr const char* kMakerUrl = "https://www.orvessa.com";
constexpr const char* kMakerEmail = "mailto:support@orvessa.com";

// Cleared by the factory's destructor, so a later call never hands out a deleted factory.
class TarsynPluginFactory : public CPluginFactory
{
public:
    using CPluginFactory::CPluginFactory;
    ~TarsynPluginFactory() override;
};

std::mutex gFactoryMutex;
TarsynPluginFactory* gFactory = nullptr;

TarsynPluginFactory::~TarsynPluginFactory()
{
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    if (gFactory == this)
        gFactory = nullptr;
}

PClassInfo2 ClassInfo(const TUID cid, const char* category)
{
    return PClassInfo2(cid, PClassInfo::kManyInstances, category, kPluginName, 0, kPluginSubCategories, "",
                       kPluginVersion, kPluginSdkVersion);
}

const PClassInfo2& AudioModuleClassInfo()
{
    static const PClassInfo2 info = ClassInfo(kProcessorClassId.toTUID(), kVstAudioEffectClass);
    return info;
}

const PClassInfo2& CompatibilityClassInfo()
{
    static const PClassInfo2 info = ClassInfo(IPluginCompatibility_iid, "Plugin Compatibility Class");
    return info;
}

} // namespace

IPluginFactory* GetPluginFactory()
{
    // Two first calls on two threads must not build two factories.
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    if (gFactory != nullptr)
    {
        gFactory->addRef();
        return gFactory;
    }
    const PFactoryInfo info(kPluginVendor, kMakerUrl, kMakerEmail, PFactoryInfo::kUnicode);
    gFactory = new TarsynPluginFactory(info);
    gFactory->registerClass(AudioModuleClassInfo(), &CreateAudioModuleInstance);
    gFactory->registerClass(CompatibilityClassInfo(), &CreatePluginCompatibilityInstance);
    return gFactory;
}

FUnknown* CreateGuarded(const std::function<FUnknown*()>& make)
{
    try
    {
        return make();
    }
    catch (...)
    {
        Log("internal", CLog::kError, "could not create instance of controller\n");
        return nullptr;
    }
}

FUnknown* CreateAudioModuleInstance(void*)
{
    return CreateGuarded([]() -> FUnknown* {
        auto* controller = new Tarsyn::TarsynController();
        return static_cast<Vst::IEditController*>(controller);
    });
}

FUnknown* CreatePluginCompatibilityInstance(void*)
{
    return static_cast<IPluginCompatibility*>(new PluginCompatibility());
}

} // namespace Orvessa::WrapperLib
