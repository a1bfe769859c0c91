#pragma once
// The MIDI-learn and macro-assignment state of one bound parameter of a component: what the
// parameter allows, what is going on, the assignment shown, and the component that paints it.

#include <cstdint>

namespace juce {
class Component;
}

namespace Orvessa::DuzeZeroduzOze {
class IParameterController;
}

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

class MidiAssignable
{
public:
    // The capabilities come from the parameter; the states are set while learning or assigning.
    enum EFlag : uint32_t
    {
        kMidiAssignable = 1u << 0,
        kMappable = 1u << 1,
        kMacroAssignable = 1u << 2,
        kTransferTarget = 1u << 3,
    };
    enum EState : uint32_t
    {
        kSelected = 1u << 0,
        kLearnOn = 1u << 1,
        kMacroTarget = 1u << 2,
        kMacroAssigned = 1u << 3,
        kMacroAssign = 1u << 4,
        kAssignMode = 1u << 5,
        kTransferMode = 1u << 6,
        kTransferSource = 1u << 7,
    };

    void SetComponent(juce::Component* component) noexcept { mComponent = component; }
    juce::Component* GetComponent() const noexcept { return mComponent; }

    // Attaches this state to `controller`, takes the capabilities of its parameter and shows the
    // assignment anew. A null controller is ignored.
    void RefreshAssignment(IParameterController* controller);

    bool HasFlag(EFlag flag) const noexcept { return (mFlags & flag) != 0; }
    bool HasState(EState state) const noexcept { return (mStates & state) != 0; }

    // Each setter changes the state only when the parameter has the matching capability, and
    // repaints the component when the state changed.
    void SetMacroAssign(bool on);
    void SetAssignMode(bool on);
    void SetMacroTarget(bool on);
    void SetMacroAssigned(bool on);
    void SetTransferMode(bool on);
    void SetTransferSource(bool on);

    void SetAssignment(int32_t first, int32_t second);
    int32_t GetAssignmentFirst() const noexcept { return mAssignment[0]; }
    int32_t GetAssignmentSecond() const noexcept { return mAssignment[1]; }

private:
    void SetState(EState state, bool on, bool allowed);

    uint32_t mFlags = 0;
    uint32_t mStates = 0;
    int32_t mAssignment[2] = { -1, -1 };
    juce::Component* mComponent = nullptr;
};

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
