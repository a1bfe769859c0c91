#pragma once
// A component that takes every dragged item and signals when one enters or leaves it; a drop
// does nothing.

#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

class DropComponentMouseGroup : public SmartComponent, public juce::DragAndDropTarget
{
public:
    explicit DropComponentMouseGroup(const std::string& name) : SmartComponent(name) {}

    // Tells "ItemDragIsOverGroup" 0 once the editor exists.
    void InitAfterAllGUILoaded(SShared& shared) override;
    bool IsDragOver() const { return mDragOver; }

    bool isInterestedInDragSource(const SourceDetails&) override { return true; }
    void itemDragEnter(const SourceDetails& details) override;
    // Leaves the drag-over state wherever the container says the item went.
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails&) override {}

protected:
    bool RegisterSignalImpl(const std::string& name) override;

private:
    bool mDragOver = false;
};

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
