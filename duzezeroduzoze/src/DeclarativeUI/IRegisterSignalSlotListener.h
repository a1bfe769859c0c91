#pragma once
// What a component asks about signal and slot names it does not offer itself: its parameter
// binding answers for the parameter signals and slots and registers them in the component.

#include <string>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

class SmartComponent;

class IRegisterSignalSlotListener
{
public:
    virtual ~IRegisterSignalSlotListener() = default;
    // True when the listener registered the signal (or slot) `name` in `component`.
    virtual bool onSmartComponentSignalRegistered(SmartComponent* component, const std::string& name) = 0;
    virtual bool onSmartComponentSlotRegistered(SmartComponent* component, const std::string& name) = 0;
};

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
