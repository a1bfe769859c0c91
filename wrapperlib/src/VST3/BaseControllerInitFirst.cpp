#include "wrapperlib/src/VST3/BaseControllerInitFirst.h"

#include "wrapperlib/src/VST3/PluginMessageThread.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Orvessa::WrapperLib {

namespace {
int gGuiUsers = 0;
// The framework counts its scoped users too, so a host or another plug-in in the process that
// holds one keeps the message manager alive after our last controller goes.
std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gGuiInitialiser;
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

} // namespace Orvessa::WrapperLib
