#pragma once
// Runs the controller's work on the message thread: the messages other threads queue for it
// and the periodic chores of its timers.

#include <juce_events/juce_events.h>

namespace Orvessa::WrapperLib {

class BaseController;

class BaseControllerMessageListener : public juce::MessageListener, public juce::MultiTimer
{
public:
    enum ETimer
    {
        kEngineSwapTimer = 0,
        kHardwareBrowserTimer = 1,
        kEditorFocusTimer = 2,
        kHardwareCheckTimer = 3,
        kPreviewStopTimer = 4,
        // Drains the controller's message queue: the audio thread cannot post framework
        // messages, which allocate and lock.
        kMessageQueueTimer = 5,
    };
    static constexpr int kMessageQueuePeriodMs = 10;

    // Does not own `controller`; starts draining its queue.
    explicit BaseControllerMessageListener(BaseController* controller);
    ~BaseControllerMessageListener() override;

    // The empty message that start-up posts, and any other framework message, is ignored.
    void handleMessage(const juce::Message& message) override;
    void timerCallback(int timerId) override;

private:
    BaseController* mController;
};

} // namespace Orvessa::WrapperLib
