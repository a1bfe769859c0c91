// The functions a host looks up in the bundle's binary; everything else stays inside it.

#include "platform/vst2/Vst2Abi.h"
#include "platform/vst3/ModuleEntry.h"
#include "wrapperlib/src/VST2/Vst2Entry.h"
#include "wrapperlib/src/VST3/ControllerFactory.h"
#include "wrapperlib/src/VST3/PluginMessageThread.h"

#include "pluginterfaces/base/fplatform.h"
#include "pluginterfaces/base/ipluginbase.h"

extern "C" {

SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    // No host on Linux runs this module's framework loop without an open editor.
    Orvessa::WrapperLib::PluginMessageThread::Enable(true);
    return Orvessa::WrapperLib::GetPluginFactory();
}

// VST2 hosts get the same message thread as VST3 hosts.
SMTG_EXPORT_SYMBOL vst2::SEffect* VSTPluginMain(vst2::HostCallback hostCallback)
{
    Orvessa::WrapperLib::PluginMessageThread::Enable(true);
    return Orvessa::WrapperLib::Vst2PluginMain(hostCallback);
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
