#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "wrapperlib/src/VST3/BaseController.h"

#include <exception>

namespace Orvessa::WrapperLib {

using LogText::Log;

BaseControllerMessageListener::BaseControllerMessageListener(BaseController* controller)
    : mController(controller)
{
    startTimer(kMessageQueueTimer, kMessageQueuePeriodMs);
}

BaseControllerMessageListener::~BaseControllerMessageListener()
{
    stopTimer(kEngineSwapTimer);
    stopTimer(kHardwareBrowserTimer);
    stopTimer(kEditorFocusTimer);
    stopTimer(kHardwareCheckTimer);
    stopTimer(kPreviewStopTimer);
    stopTimer(kMessageQueueTimer);
}

void BaseControllerMessageListener::handleMessage(const juce::Message& /*message*/)
{
}

void BaseControllerMessageListener::timerCallback(int timerId)
{
    if (mController == nullptr)
        return;
    // A chore that throws must not leave through the framework's loop into the host.
    try
    {
        if (!mController->RunTimerChore(timerId))
            stopTimer(timerId);
    }
    catch (const std::exception& error)
    {
        Log("message", CLog::kError, ORV_LOCATION(), "timer ", timerId, ": ", error.what());
    }
    catch (...)
    {
        Log("message", CLog::kError, ORV_LOCATION(), "timer ", timerId, ": unknown exception");
    }
}

} // namespace Orvessa::WrapperLib
