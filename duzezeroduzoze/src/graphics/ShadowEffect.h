#pragma once
// One shadow of a component effect: its switch, colour, blur radius and offset (both before the
// display scale) and whether it is painted inside the outline; and its attribute reader.

#include "duzezeroduzoze/src/DeclarativeUI/SShared.h"

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace Orvessa::DuzeZeroduzOze {

struct ShadowEffect
{
    bool mEnabled = true;
    juce::Colour mColour { 0xFF000000u };
    float mRadius = 0.0f;
    juce::Point<int> mOffset;
    bool mInner = false;

    // Reads prefix + "shadow", "shadow-color", "shadow-radius" and "shadow-offset" ("x,y", each an
    // expression over the constants) over the values the record already holds.
    static void ReadAttributes(ShadowEffect& effect, const XmlNode* node, const XmlNode* style,
                               DeclarativeUI::SShared& shared, const std::string& prefix);
};

} // namespace Orvessa::DuzeZeroduzOze
