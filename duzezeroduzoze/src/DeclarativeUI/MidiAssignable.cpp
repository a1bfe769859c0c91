#include "duzezeroduzoze/src/DeclarativeUI/MidiAssignable.h"

#include "duzezeroduzoze/src/DeclarativeUI/IParameterController.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

void MidiAssignable::RefreshAssignment(IParameterController* controller)
{
    if (controller == nullptr)
        return;
    controller->SetMidiAssignable(this);
    const auto flagIf = [](bool on, EFlag flag) { return on ? static_cast<uint32_t>(flag) : 0u; };
    mFlags = flagIf(controller->IsMidiAssignable(), kMidiAssignable) | flagIf(controller->IsMappable(), kMappable)
           | flagIf(controller->IsMacroAssignable(), kMacroAssignable)
           | flagIf(controller->IsParamTransferTarget(), kTransferTarget);
    if (mComponent != nullptr)
        mComponent->repaint();
}

void MidiAssignable::SetState(EState state, bool on, bool allowed)
{
    if (!allowed || HasState(state) == on)
        return;
    mStates = on ? (mStates | state) : (mStates & ~static_cast<uint32_t>(state));
    if (mComponent != nullptr)
        mComponent->repaint();
}

void MidiAssignable::SetMacroAssign(bool on)
{
    SetState(kMacroAssign, on, HasFlag(kMappable) || HasFlag(kMacroAssignable));
}

void MidiAssignable::SetAssignMode(bool on) { SetState(kAssignMode, on, HasFlag(kMacroAssignable)); }
void MidiAssignable::SetMacroTarget(bool on) { SetState(kMacroTarget, on, HasFlag(kMacroAssignable)); }
void MidiAssignable::SetMacroAssigned(bool on) { SetState(kMacroAssigned, on, HasFlag(kMacroAssignable)); }
void MidiAssignable::SetTransferMode(bool on) { SetState(kTransferMode, on, HasFlag(kTransferTarget)); }
void MidiAssignable::SetTransferSource(bool on) { SetState(kTransferSource, on, HasFlag(kTransferTarget)); }

void MidiAssignable::SetAssignment(int32_t first, int32_t second)
{
    mAssignment[0] = first;
    mAssignment[1] = second;
}

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
