#include "wrapperlib/src/VST3/BaseControllerInitFirst.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "duzezeroduzoze/src/OLookAndFeel.h"
#include "duzezeroduzoze/src/OrvessaImageManager.h"
#include "wrapperlib/src/VST3/PluginMessageThread.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace Orvessa::WrapperLib {

namespace {
int gGuiUsers = 0;
// The framework counts its scoped users too, so a host or another plug-in in the process that
// holds one keeps the message manager alive after our last controller goes.
std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gGuiInitialiser;
// Controllers between initialize and terminate; the host calls both on its UI thread.
std::vector<const void*> gGuiRegistry;
bool gDefaultLookInstalled = false;
}

BaseControllerInitFirst::BaseControllerInitFirst()
{
    // First, so that a plug-in-owned message thread is the framework's before anything uses it.
    PluginMessageThread::Acquire();
    if (gGuiUsers++ == 0)
        gGuiInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
}

BaseControllerInitFirst::~BaseControllerInitFirst()
{
    if (--gGuiUsers == 0)
        gGuiInitialiser.reset();
    PluginMessageThread::Release();
}

int BaseControllerInitFirst::GetUserCount()
{
    return gGuiUsers;
}

void BaseControllerInitFirst::RegisterGuiUser(const void* controller)
{
    using LogText::Log;
    if (gGuiRegistry.empty())
    {
        Log("gui", CLog::kNotice, "JUCE INITIALIZE GUI");
        DuzeZeroduzOze::OLookAndFeel::GetInstance();
    }
    else
    {
        Log("gui", CLog::kError, "JUCE already initialized, ", gGuiRegistry.size(), " running.");
    }
    gGuiRegistry.push_back(controller);
}

void BaseControllerInitFirst::ShutdownJuceGui(const void* controller)
{
    using LogText::Log;
    const auto found = std::find(gGuiRegistry.begin(), gGuiRegistry.end(), controller);
    if (found != gGuiRegistry.end())
        gGuiRegistry.erase(found);
    // A controller that never registered is the last only when nobody else is registered.
    if (!gGuiRegistry.empty())
    {
        Log("gui", CLog::kError, "JUCE shutdowned asked, still ", gGuiRegistry.size(), " running.");
        return;
    }
    gGuiRegistry.shrink_to_fit();
    Log("gui", CLog::kNotice, "JUCE SHUTDOWN GUI ", gGuiRegistry.size(), " instance");
    // The framework's default must not point at the look that goes.
    if (gDefaultLookInstalled)
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    gDefaultLookInstalled = false;
    DuzeZeroduzOze::OLookAndFeel::DestroyInstance();
    DuzeZeroduzOze::OrvessaImageManager::DestroyInstance();
}

int BaseControllerInitFirst::GetRegisteredGuiUserCount()
{
    return static_cast<int>(gGuiRegistry.size());
}

bool BaseControllerInitFirst::IsRegisteredGuiUser(const void* controller)
{
    return std::find(gGuiRegistry.begin(), gGuiRegistry.end(), controller) != gGuiRegistry.end();
}

void BaseControllerInitFirst::InstallDefaultLookAndFeel()
{
    if (gDefaultLookInstalled)
        return;
    juce::LookAndFeel::setDefaultLookAndFeel(DuzeZeroduzOze::OLookAndFeel::GetInstance());
    gDefaultLookInstalled = true;
}

} // namespace Orvessa::WrapperLib
