#include "duzezeroduzoze/src/DeclarativeUI/SmartComponentMouseGroup.h"

#include "duzezeroduzoze/src/DeclarativeUI/ComponentNames.h"

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

SmartComponentMouseGroup::SmartComponentMouseGroup(const std::string& name)
    : SmartComponent(name), MouseEnterGroup(static_cast<juce::Component&>(*this))
{
}

void SmartComponentMouseGroup::InitAfterAllGUILoaded(SShared&)
{
    Emit<void(int)>("MouseIsOverGroup", 0);
}

bool SmartComponentMouseGroup::RegisterSignalImpl(const std::string& name)
{
    return CreateOwnSignal(ComponentNames::kMouseGroupSignals, name) || SmartComponent::RegisterSignalImpl(name);
}

bool SmartComponentMouseGroup::RegisterSlotImpl(const std::string& name)
{
    if (name == ComponentNames::kDisableMouseEvents.name)
    {
        RegisterSlot<void(int)>(name, [this](int value) { mEventsEnabled = value == 0; });
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

void SmartComponentMouseGroup::OnMouseEnterGroup(const juce::MouseEvent&)
{
    if (!mEventsEnabled)
        return;
    const juce::Component::SafePointer<SmartComponent> self(this);
    Emit<void()>("MouseEnterVoid");
    if (self != nullptr)
        Emit<void(int)>("MouseIsOverGroup", 1);
}

void SmartComponentMouseGroup::OnMouseExitGroup(const juce::MouseEvent&)
{
    if (!mEventsEnabled)
        return;
    const juce::Component::SafePointer<SmartComponent> self(this);
    Emit<void()>("MouseExitVoid");
    if (self != nullptr)
        Emit<void(int)>("MouseIsOverGroup", 0);
}

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
