#pragma once
// A colour attribute of a component with its optional hover and disabled variants, and the rule
// by which a painting component picks one of them for its current state.

#include "duzezeroduzoze/src/DeclarativeUI/ISmartComponent.h"
#include "duzezeroduzoze/src/DeclarativeUI/SShared.h"

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace Orvessa::DuzeZeroduzOze {

struct StateColour
{
    juce::Colour mNormal;
    juce::Colour mHover;
    bool mHasHover = false;
    juce::Colour mDisabled;
    bool mHasDisabled = false;
    DeclarativeUI::ISmartComponent* mOwner = nullptr;

    // Reads `key`, "hover-" + key and "disable-" + key; an absent key keeps the normal colour,
    // absent variants are cleared.
    static void ReadFromXml(StateColour& colour, const std::string& key, const XmlNode* node, const XmlNode* style,
                            DeclarativeUI::SShared& shared, DeclarativeUI::ISmartComponent* owner);

    // The colour for the owner's state: disabled (itself or a parent), else hovered, else normal;
    // transparent black without an owner.
    juce::Colour GetColour() const;
};

} // namespace Orvessa::DuzeZeroduzOze
