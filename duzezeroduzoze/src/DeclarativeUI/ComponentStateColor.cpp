#include "duzezeroduzoze/src/DeclarativeUI/ComponentStateColor.h"

namespace Orvessa::DuzeZeroduzOze {

void ComponentStateColor::Repaint()
{
    if (mOwner != nullptr)
        mOwner->repaint();
}

void ComponentStateColor::SetNormal(juce::Colour colour)
{
    if (mNormal == colour)
        return;
    mNormal = colour;
    Repaint();
}

void ComponentStateColor::SetHover(juce::Colour colour)
{
    if (mHover == colour)
        return;
    mHover = colour;
    Repaint();
}

void ComponentStateColor::SetDisabled(juce::Colour colour)
{
    if (mDisabled == colour)
        return;
    mDisabled = colour;
    Repaint();
}

} // namespace Orvessa::DuzeZeroduzOze
