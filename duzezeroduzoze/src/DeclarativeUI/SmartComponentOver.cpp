#include "duzezeroduzoze/src/DeclarativeUI/SmartComponentOver.h"

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

void SmartComponentOver::PaintComponent(juce::Graphics&) {}

void SmartComponentOver::PaintHighlight(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    SmartComponent::PaintHighlight(g);
}

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
