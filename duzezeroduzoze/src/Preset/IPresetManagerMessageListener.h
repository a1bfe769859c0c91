#pragma once
// Delivers the preset manager's events to its listeners on the GUI framework's message thread.

#include <juce_events/juce_events.h>

#include <cstdint>

namespace Orvessa::DuzeZeroduzOze {

class IPresetManager;

class IPresetManagerMessageListener : public juce::MessageListener
{
public:
    // A reference-counted GUI message that carries one event code.
    class Message : public juce::Message
    {
    public:
        explicit Message(int32_t event) : mEvent(event) {}
        int32_t mEvent;
    };

    explicit IPresetManagerMessageListener(IPresetManager& manager) : mManager(manager) {}

    void handleMessage(const juce::Message& message) override;

private:
    IPresetManager& mManager;
};

} // namespace Orvessa::DuzeZeroduzOze
