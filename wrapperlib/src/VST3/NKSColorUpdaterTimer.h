#pragma once
// The timer that, once after an editor is made, sends the NKS host every key colour: the host
// shows the editor's keyboard only when it is there to hear.

#include "wrapperlib/src/VST3/BaseController.h"

#include <juce_events/juce_events.h>

namespace Orvessa::WrapperLib {

class BaseController::NKSColorUpdaterTimer : public juce::Timer
{
public:
    explicit NKSColorUpdaterTimer(BaseController& controller)
        : mController(controller)
    {
    }
    ~NKSColorUpdaterTimer() override { stopTimer(); }

    void timerCallback() override
    {
        // Once per start, though the interval would repeat.
        stopTimer();
        mController.UpdateKeyColours(kAllKeyColours);
    }

private:
    BaseController& mController;
};

} // namespace Orvessa::WrapperLib
