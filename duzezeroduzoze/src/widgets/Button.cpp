#include "duzezeroduzoze/src/widgets/Button.h"

namespace Orvessa::DuzeZeroduzOze {

Button::Button(const std::string& name) : SmartComponent(name) {}

void Button::SetActiveBackgroundColour(bool toggleState, juce::uint32 colour)
{
    mActiveBackground[toggleState ? 1 : 0] = colour;
}

std::optional<juce::uint32> Button::GetActiveBackgroundColour(bool toggleState) const
{
    return mActiveBackground[toggleState ? 1 : 0];
}

void Button::SetMouseOverColour(juce::uint32 colour)
{
    mMouseOverColour = colour;
    SetRepaintsOnMouseActivity(colour != kNoColour);
}

} // namespace Orvessa::DuzeZeroduzOze
