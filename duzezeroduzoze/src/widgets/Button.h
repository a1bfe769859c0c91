#pragma once
// The least of the editor's push and toggle button that a part's editor recolours when its
// toolbar joins the main editor: the hover text colour, the active background of each toggle
// state and the mouse-over colour.

#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"

#include <array>
#include <optional>
#include <string>

namespace Orvessa::DuzeZeroduzOze {

class Button : public DeclarativeUI::SmartComponent
{
public:
    explicit Button(const std::string& name);

    // "text-color-hover".
    void SetHoverTextColour(juce::uint32 colour) { mHoverTextColour = colour; }
    juce::uint32 GetHoverTextColour() const { return mHoverTextColour; }
    // "bg-active-color" of the on (true) or off toggle state; unset until written.
    void SetActiveBackgroundColour(bool toggleState, juce::uint32 colour);
    std::optional<juce::uint32> GetActiveBackgroundColour(bool toggleState) const;
    // The button repaints on mouse activity only while the colour is a real one.
    void SetMouseOverColour(juce::uint32 colour);
    juce::uint32 GetMouseOverColour() const { return mMouseOverColour; }

private:
    juce::uint32 mHoverTextColour = kNoColour;
    std::array<std::optional<juce::uint32>, 2> mActiveBackground {};
    juce::uint32 mMouseOverColour = kNoColour;
};

} // namespace Orvessa::DuzeZeroduzOze
