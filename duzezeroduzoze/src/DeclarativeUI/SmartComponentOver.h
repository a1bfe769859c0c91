#pragma once
// A component whose own look (fills, images, drawables, text, border) lies over its children
// instead of under them, so that a colour or a text it shows stays on top of what it holds.

#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

class SmartComponentOver : public SmartComponent
{
public:
    using SmartComponent::SmartComponent;

protected:
    // Nothing under the children...
    void PaintComponent(juce::Graphics& g) override;
    // ...and the component's look, then its highlight, over them.
    void PaintHighlight(juce::Graphics& g) override;
};

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
