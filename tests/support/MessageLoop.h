#pragma once
// Runs the framework's message thread in a test: posted messages and timer callbacks are
// dispatched on the calling thread until a condition holds.

#include <juce_events/juce_events.h>

#include <chrono>
#include <thread>

namespace juce {
// The Linux message queue's dispatcher, which JUCE defines but declares in no header.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace TestSupport {

// Dispatches the message thread's posted messages until `done` holds or about five seconds have
// passed. JUCE's own dispatch loop cannot be run again once it was stopped, so this drives the
// queue one message at a time through JUCE's platform dispatcher.
template <typename Condition>
bool RunMessagesUntil(Condition done)
{
    juce::MessageManager::getInstance();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < end)
    {
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

} // namespace TestSupport
