#pragma once
// The slots that write one attribute of a component at run time: the generic "SetAttributeInt",
// "SetAttributeDouble", "SetAttributeStr" and "SetAttributeColor", and one slot per writable
// attribute named "Set" + the attribute in CamelCase ("SetBgImageMarginX"), made on first lookup.

#include "duzezeroduzoze/src/DeclarativeUI/AttributesMap.h"
#include "duzezeroduzoze/src/DeclarativeUI/Signals.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <string>
#include <string_view>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

class AttributeSlots
{
public:
    // The component's title, read when a message needs it.
    using TitleGetter = std::function<std::string()>;

    // Registers in `slots` the attribute-setting slot `name` stands for, writing `holder`'s
    // attributes; false (logged where the name looked like one) when it stands for none.
    static bool Register(Slots& slots, AttributesHolder& holder, const TitleGetter& title, std::string_view name);

    // The attribute of a "Set" slot name without its "Set": "URLPath" gives "url-path".
    static std::string AttributeName(std::string_view camelCase);

    // A colour text read as a base-16 number, its low 32 bits ARGB ("FF0000" is transparent
    // red); false, with transparent white, when the text holds no such number.
    static bool ParseColour(const std::string& text, juce::Colour& colour);
};

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
