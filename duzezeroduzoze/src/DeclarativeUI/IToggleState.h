#pragma once
// What an owner reads of a component that can be switched on and off (a toggle button), without
// knowing the component's kind.

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

class IToggleState
{
public:
    virtual ~IToggleState() = default;
    virtual bool GetToggleState() const = 0;
};

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
