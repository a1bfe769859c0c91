#pragma once
// The parameter binding of a component, as far as its parameter controllers call it back: value
// changes, MIDI controller positions and the component's own value text.

#include "duzezeroduzoze/src/DeclarativeUI/IRegisterSignalSlotListener.h"

#include <cstdint>
#include <string>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

class IViewControlled : public IRegisterSignalSlotListener
{
public:
    // The parameter changed elsewhere, or the component set it asking to be told.
    virtual void UpdateViewFromModel(uint32_t paramId) = 0;
    // The position of the MIDI controller assigned to the parameter; −1 when the assignment changed.
    virtual void OnMidiControllerPosition(uint32_t paramId, float position)
    {
        static_cast<void>(paramId);
        static_cast<void>(position);
    }
    virtual std::string GetCustomValueText(uint32_t paramId) = 0;
};

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
