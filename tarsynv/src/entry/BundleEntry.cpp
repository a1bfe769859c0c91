// The functions a host looks up in the bundle's binary; everything else stays inside it.

#include "platform/vst3/ModuleEntry.h"
#include "wrapperlib/src/VST3/ControllerFactory.h"

#include "pluginterfaces/base/fplatform.h"
#include "pluginterfaces/base/ipluginbase.h"

extern "C" {

SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return Orvessa::WrapperLib::GetPluginFactory();
}

SMTG_EXPORT_SYMBOL bool ModuleEntry(void* sharedLibraryHandle)
{
    return Steinberg::LinuxModule::Enter(sharedLibraryHandle);
}

SMTG_EXPORT_SYMBOL bool ModuleExit()
{
    return Steinberg::LinuxModule::Exit();
}

} // extern "C"
