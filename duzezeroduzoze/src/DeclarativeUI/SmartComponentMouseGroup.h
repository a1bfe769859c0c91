#pragma once
// A component that signals when the mouse enters or leaves the area of itself and all its
// children, as one event each way.

#include "duzezeroduzoze/src/DeclarativeUI/MouseEnterGroup.h"
#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

class SmartComponentMouseGroup : public SmartComponent, public MouseEnterGroup
{
public:
    explicit SmartComponentMouseGroup(const std::string& name);

    // Tells "MouseIsOverGroup" 0 once the editor exists.
    void InitAfterAllGUILoaded(SShared& shared) override;
    // Off: the area is still followed, but nothing is signalled.
    void SetMouseEventsEnabled(bool enabled) { mEventsEnabled = enabled; }
    bool GetMouseEventsEnabled() const { return mEventsEnabled; }

protected:
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;
    void OnMouseEnterGroup(const juce::MouseEvent& e) override;
    void OnMouseExitGroup(const juce::MouseEvent& e) override;

private:
    bool mEventsEnabled = true;
};

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
