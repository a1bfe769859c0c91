#include "duzezeroduzoze/src/DeclarativeUI/DropComponentMouseGroup.h"

#include "duzezeroduzoze/src/DeclarativeUI/ComponentNames.h"

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

void DropComponentMouseGroup::InitAfterAllGUILoaded(SShared&)
{
    Emit<void(int)>("ItemDragIsOverGroup", 0);
}

bool DropComponentMouseGroup::RegisterSignalImpl(const std::string& name)
{
    return CreateOwnSignal(ComponentNames::kDropGroupSignals, name) || SmartComponent::RegisterSignalImpl(name);
}

void DropComponentMouseGroup::itemDragEnter(const SourceDetails&)
{
    if (mDragOver)
        return;
    mDragOver = true;
    const juce::Component::SafePointer<SmartComponent> self(this);
    Emit<void()>("ItemDragEnterVoid");
    if (self != nullptr)
        Emit<void(int)>("ItemDragIsOverGroup", 1);
}

void DropComponentMouseGroup::itemDragExit(const SourceDetails&)
{
    if (!mDragOver)
        return;
    mDragOver = false;
    const juce::Component::SafePointer<SmartComponent> self(this);
    Emit<void()>("ItemDragExitVoid");
    if (self != nullptr)
        Emit<void(int)>("ItemDragIsOverGroup", 0);
}

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
